#pragma once

#include "base/numbers.h"
#include "base/texts.h"

namespace qv {

// What the level file is: a ROM image, which a change never lengthens, or a level dump, which
// must start with its signature.
enum class LevelFileKind { romImage, dump };

// The level a road chose for the level editor: the file it lies in and where its record
// starts there.
struct LevelLocation {
  // The ROM image or level dump, named as the user typed it.
  Text levelFileName;
  // 1-based position of the level record's first byte (record offset 0) in that file.
  Real recordBase = 0;
  LevelFileKind kind = LevelFileKind::romImage;
};

}  // namespace qv

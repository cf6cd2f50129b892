#pragma once

#include "base/texts.h"
#include "files/byte_file.h"
#include "level/header_fields.h"
#include "steps/level_location.h"
#include "steps/run_context.h"

namespace qv {

// Asks the four change questions and runs the editor of each field answered with "y", on the
// level file its holder holds open.
void askHeaderChanges(RunContext& run, const LevelLocation& level, ByteFile& levelFile);
// Asks for the field's new value, changes the field to it and says whether the bytes read back
// hold the typed number exactly: "success!" with rising tones, or "failed - inserted" and the
// value the field holds with falling ones.
void editHeaderField(RunContext& run, const LevelLocation& level, ByteFile& levelFile,
                     const HeaderField& field, const Text& prompt);

}  // namespace qv

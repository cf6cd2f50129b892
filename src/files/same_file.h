#pragma once

#include "base/texts.h"
#include "platform/file_system.h"

namespace qv {

// The name with the case of its letters folded: each upper-case ASCII letter, and each
// upper-case Latin letter of the PC characters (Ç, Ä, Å, É, Æ, Ö, Ü, Ñ), as its lower case.
Text foldedCase(const Text& name);

// Whether two names may lead to one file: they lead to one now (the same identity), or they
// lie in one directory (the same identity) and their last names are equal once their case is
// folded. A file system that ignores case (FAT, exFAT, most of Windows' and macOS's) takes two
// such spellings as one name, and some of them give each spelling an identity of its own; on
// one that heeds case they are two files, which the caller is then as wary of.
bool mayNameOneFile(platform::FileSystem& fileSystem, const Text& first, const Text& second);

}  // namespace qv

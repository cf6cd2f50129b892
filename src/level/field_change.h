#pragma once

#include "files/byte_file.h"
#include "level/header_fields.h"
#include "steps/level_location.h"
#include "steps/run_context.h"

namespace qv {

// Changes a header field of the level record to its new bytes and reads them back, so that
// the field holds its old value or its new one, never a mix of both:
// 1. A value whose bytes did not all fit (fits false) is not written: only step 7 is done.
// 2. The level file's exclusive lock is taken for the change and its read-back, and no signal
//    ends the run between a write and its undo; when another run keeps the file, nothing is
//    written.
// 3. The field must lie where the record is, as the file stands under the lock (so that a
//    file another program cut short at a prompt counts): a change never lengthens a ROM
//    image, so bytes that would lie past its end are refused with badRecordNumber; a dump must
//    still start with its signature (one of the signature alone grows). Otherwise nothing is
//    written.
// 4. The bytes the field holds are read first; without them nothing is written.
// 5. Everything printed so far is written out: output that cannot be written ends the run
//    before the change.
// 6. The new bytes go in with one write, then onto the disk. A failure of either is reported,
//    once. A file that may only be read refuses every write and stays as it was, so the
//    read-back shows what it holds; after any other failure the bytes that went in are put
//    back (a failed undo is reported too).
// 7. Each byte is read back into bytes, the low one first; a failed read is reported and
//    leaves that byte as it was.
// Returns whether the bytes read back can prove the field stored: the change went as far as
// a file lets it and every byte was read back.
bool changeHeaderField(RunContext& run, const LevelLocation& level, ByteFile& levelFile,
                       const HeaderField& field, bool fits, FieldBytes& bytes);

}  // namespace qv

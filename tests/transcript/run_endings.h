#pragma once

// Every way a piped run ends, as a table a script can rely on: the exit status, the first line
// on the standard error (up to and including "error code N:" where a code is reported), and
// whether the files are as they were. Run on Linux by transcript/ and, the same table, on
// Windows under Wine by wine/.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/workspace.h"

namespace qv::test {

struct RunEnding {
  const char* what;
  std::string answers;
  int exitStatus;
  // The start of the standard error; empty: nothing is written there.
  std::string errorStart;
  // Whether every file of the workspace is as it was before the run.
  bool filesUnchanged = true;
  // Changes to the workspace, made after its files are written.
  std::function<void(Workspace&)> prepare = {};
};

inline std::vector<RunEnding> runEndings() {
  namespace fs = std::filesystem;
  return {
      {"a level viewed", "r\n\n1\nn\nn\nn\nn\n", 0, ""},
      {"a value changed", "r\n\n2\ny\n600\nn\nn\nn\n", 0, "", false},
      {"answers with a UTF-8 byte-order mark", "\xEF\xBB\xBFr\n\n1\nn\nn\nn\nn\n", 0, ""},
      {"a level not located, then one that is", "r\n\n98\n1\nn\nn\nn\nn\n", 0, "", true,
       [](Workspace& ws) {
         ws.levelOffsets[97] = "0";
         ws.writeFiles();
       }},
      {"an answer that is no number, asked again", "r\n\nabc\n1\nn\nn\nn\nn\n", 0, ""},
      {"a level exported", "c\nquorvane.nes\nlevel\n4\n", 0, "", false},
      {"a value out of range", "r\n\n1\ny\n70000\nn\nn\nn\n", 1, "qvedit: error code 5:"},
      {"a fraction, stored rounded", "r\n\n1\nn\ny\n2.4\nn\nn\n", 1,
       "qvedit: quorvane.nes: failed - inserted 2\n", false},
      {"a ROM image that is not there", "r\nnone.nes\n1\n", 1, "qvedit: none.nes: error code 53:"},
      {"a ROM image that is a directory", "r\nsub\n1\n", 1, "qvedit: sub: error code 75:", true,
       [](Workspace& ws) { fs::create_directory(ws.dir.path() / "sub"); }},
      {"a ROM image that is a data file", "r\nlevels.dat\n1\n", 1,
       "qvedit: levels.dat: error code 75: one of the data files"},
      {"an export whose dump would be the ROM image under another spelling", "c\nx1.ono\nX\n1\n", 1,
       "qvedit: X1.ono: error code 75: the ROM image or a data file", true,
       [](Workspace& ws) { ws.dir.write("x1.ono", ws.dir.read("quorvane.nes")); }},
      {"no object table", "r\n", 1, "qvedit: qvobj2.dat: error code 53:", true,
       [](Workspace& ws) { fs::remove(ws.dir.path() / "qvobj2.dat"); }},
      {"no level index", "r\n", 1, "qvedit: levels.dat: error code 53:", true,
       [](Workspace& ws) { fs::remove(ws.dir.path() / "levels.dat"); }},
      {"a level index that ends early", "r\n\n1\nn\nn\nn\nn\n", 1,
       "qvedit: levels.dat: error code 62:", true,
       [](Workspace& ws) { ws.dir.write("levels.dat", "1\r\n2\r\n"); }},
      {"a name that is no dump", "o\nquorvane.nes\n", 1,
       "qvedit: quorvane.nes: Not a level dump!\n"},
      {"an export into a folder that is not there", "c\nquorvane.nes\nnodir/x\n4\n", 1,
       "qvedit: nodir/x4.ono: error code 76:"},
      // One mistyped digit in the level index puts level 1's record far past the image's end:
      // the header reads as zeros, and the change is refused rather than growing the image.
      {"a record past the end of the ROM image", "r\n\n1\ny\n600\nn\nn\nn\n", 1,
       "qvedit: quorvane.nes: error code 63: Bad record number\n", true,
       [](Workspace& ws) {
         ws.levelOffsets[0] = "2651200";
         ws.writeFiles();
       }},
      // A dump of the signature alone (what an export from a missing image once left) holds no
      // record yet: a change makes it grow, as it always did.
      {"a dump of the signature alone", "o\nsig.ono\ny\n7\nn\nn\nn\n", 0, "", false,
       [](Workspace& ws) { ws.dir.write("sig.ono", "ZUNK LEVEL DUMP!"); }},
      {"a level index with a UTF-8 byte-order mark", "r\n\n1\nn\nn\nn\nn\n", 0, "", true,
       [](Workspace& ws) { ws.dir.write("levels.dat", "\xEF\xBB\xBF" + ws.levelIndexBytes()); }},
      {"an object table in UTF-16", "r\n\n1\nn\nn\nn\nn\n", 1,
       "qvedit: qvobj2.dat: error code 75: UTF-16: save it as UTF-8 or ASCII\n", true,
       [](Workspace& ws) {
         std::string utf16 = "\xFF\xFE";
         for (const char byte : ws.objectTableBytes()) {
           utf16 += byte;
           utf16 += '\0';
         }
         ws.dir.write("qvobj2.dat", utf16);
       }},
      {"the answers run out", "r\n\n1\n", 255,
       "qvedit: error code 62: Input past end of file at prompt \"change time\"\n"},
      // The last line ends in a CR alone: "y" without it asks for the value, which is not there.
      {"a last line that ends in CR alone", "r\n\n1\nn\nn\nn\ny\r", 255,
       "qvedit: error code 62: Input past end of file at prompt \"new y start\"\n"},
      {"a line of 256 characters", "r\n\n1\ny\n" + std::string(253, '0') + "777\nn\nn\nn\n", 255,
       "qvedit: standard input: a line longer than 255 characters, at prompt \"time\"\n"},
      {"answers in UTF-16", std::string("\xFF\xFEr\0\n\0\n\0", 8), 255,
       "qvedit: standard input: UTF-16: save it as UTF-8 or ASCII, at prompt \"[r]om, [o]pen "
       "indv, or [c]reate indv]\"\n"},
  };
}

// The workspace's files written, then changed as the ending asks.
inline void writeFilesFor(Workspace& ws, const RunEnding& ending) {
  ws.writeFiles();
  if (ending.prepare) {
    ending.prepare(ws);
  }
}

}  // namespace qv::test

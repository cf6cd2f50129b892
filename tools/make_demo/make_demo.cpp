// Writes the demo workspace: a ROM image of its own bytes with a dozen levels, and the two data
// files qvedit reads, "qvobj2.dat" (the objects) and "levels.dat" (where each level lies).
//
//   qvedit-demo [--force] DIRECTORY   creates DIRECTORY if need be and writes the three files
//                                     in it; a directory that holds anything is left alone
//                                     unless --force says to overwrite the three there
//
// Everything here is made up for the demo: the objects, their looks and the levels.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if QVEDIT_DEMO_ON_WINDOWS
#include <windows.h>
#endif

namespace {

using Bytes = std::string;

// One object as the drawings, the object file and the map bytes need it. The object's place in
// kObjects sets its map byte, so a new one belongs at the end: putting it in the middle would
// renumber all that follow. Each mapChar must be used once, because objectOf stops at the first
// match.
struct DemoObject {
  char mapChar;  // how the level drawings below write this object
  std::string_view name;
  int foreground;
  int background;
  std::string_view glyph;  // two bytes, shown through the console's PC character set
};

// Object k of this list is map byte value k + 1; value 0 is never loaded and draws as two
// blanks on black, which the drawings use for the void outside the rooms (' ').
constexpr std::array<DemoObject, 61> kObjects{{
    {'.', "floor", 8, 0, "\xFA "},
    {'#', "wall", 7, 0, "\xDB\xDB"},
    {'X', "rock", 8, 0, "\xDB\xDB"},
    {'B', "brick wall", 12, 4, "\xB2\xB2"},
    {'S', "stone block", 8, 7, "\xB1\xB1"},
    {':', "rubble", 6, 0, "\xB0\xB0"},
    {'s', "sand", 14, 6, "\xB0\xB0"},
    {'~', "water", 9, 1, "\xF7\xF7"},
    {'W', "deep water", 1, 0, "\xB2\xB2"},
    {',', "grass", 10, 2, ",,"},
    {'T', "tree", 2, 0, "\x06\x06"},
    {'f', "flower bed", 13, 2, "\x05\x05"},
    {'*', "crystal", 11, 0, "\x04 "},
    {'r', "red crystal", 12, 0, "\x04 "},
    {'g', "green crystal", 10, 0, "\x04 "},
    {'C', "crystal cluster", 15, 3, "\x04\x04"},
    {'@', "player", 14, 0, "\x01 "},
    {'E', "exit", 15, 2, "\xAE\xAF"},
    {'1', "red door", 0, 4, "\xB3\xB3"},
    {'2', "blue door", 0, 1, "\xB3\xB3"},
    {'3', "green door", 0, 2, "\xB3\xB3"},
    {'4', "yellow door", 0, 6, "\xB3\xB3"},
    {'5', "red key", 12, 0, "o\xC4"},
    {'6', "blue key", 9, 0, "o\xC4"},
    {'7', "green key", 10, 0, "o\xC4"},
    {'8', "yellow key", 14, 0, "o\xC4"},
    {'-', "rail, across", 3, 0, "\xC4\xC4"},
    {'|', "rail, down", 3, 0, "\xB3 "},
    {'[', "rail, top left", 3, 0, "\xDA\xC4"},
    {']', "rail, top right", 3, 0, "\xBF "},
    {'{', "rail, bottom left", 3, 0, "\xC0\xC4"},
    {'}', "rail, bottom right", 3, 0, "\xD9 "},
    {'+', "rail, crossing", 3, 0, "\xC5\xC4"},
    {'=', "force field, across", 5, 0, "\xCD\xCD"},
    {'I', "force field, down", 5, 0, "\xBA "},
    {'q', "force field, top left", 5, 0, "\xC9\xCD"},
    {'p', "force field, top right", 5, 0, "\xBB "},
    {'d', "force field, bottom left", 5, 0, "\xC8\xCD"},
    {'b', "force field, bottom right", 5, 0, "\xBC "},
    {'L', "lava", 4, 6, "\xB1\xB1"},
    {'F', "fire", 14, 4, "\x1E\x1E"},
    {'^', "spikes", 15, 0, "\x1E\x1E"},
    {'M', "monster", 13, 0, "\x02 "},
    {'v', "bat", 5, 0, "\xE8 "},
    {'o', "bomb", 8, 0, "\x0F "},
    {'>', "conveyor, right", 11, 0, "\x10\x10"},
    {'<', "conveyor, left", 11, 0, "\x11\x11"},
    {'A', "conveyor, up", 11, 0, "\x18\x18"},
    {'V', "conveyor, down", 11, 0, "\x19\x19"},
    {'O', "teleporter", 13, 5, "\xE9\xE9"},
    {'/', "switch", 14, 0, "\xA9\xAA"},
    {'H', "bridge", 6, 1, "\xCD\xCD"},
    {'i', "ice", 15, 3, "\xB0\xB0"},
    {'m', "mud", 6, 0, "\xB1\xB1"},
    {'P', "pillar", 15, 0, "\xDE\xDD"},
    {'t', "torch", 14, 0, "\xAD "},
    {'c', "chest", 14, 6, "\xF0\xF0"},
    {'h', "heart", 12, 0, "\x03 "},
    {'z', "hourglass", 14, 1, "\xE8\xE8"},
    {'K', "wall, breakable", 7, 0, "\xDB\xDB"},
    {'x', "signpost", 15, 6, "\xD2 "},
}};

constexpr int kMapRows = 11;
constexpr int kMapColumns = 30;
// A record is 16 bytes of header, 11 * 30 = 330 map bytes and one closing byte: 347. A change to
// the map's size has to be carried over to this number and to the fixed index 346 in placeLevel.
constexpr std::size_t kRecordLength = 347;

// A level as it is drawn, before any check. The type fixes the number of rows but not their width;
// a row left out would be an empty view, which placeLevel refuses because it is not 30 cells wide.
struct DemoLevel {
  int timeLimit;
  int crystalRequirement;
  char signChar;  // the cell drawn alone before the map: the level's crystal
  std::array<std::string_view, kMapRows> rows;
};

constexpr std::array<DemoLevel, 12> kLevels{{
    {300,
     5,
     '*',
     {"##############################", "#,,,,,TT,,,,,#.......*.......#",
      "#,@,,,,,,,,,,#..[------]..*..#", "#,,,,*,,~~~,,1..|......|.....#",
      "#,,,,,,~~~~~,#..{------}.....#", "#,5,,,,,~~~,,#######2#########",
      "#####.#####..#...............#", "#.....#...#..#..*....P....*..#",
      "#..*..#.6.#..#...............#", "#.....#......#t.....*......E.#",
      "##############################"}},
    {450,
     8,
     '*',
     {"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", "X@...:::....XXX.....*.....XXXX",
      "X.XX.:*:.XX.....XX.XXXXX..X.EX", "X.XX.:::.XX..*..XX.X.*.X..X..X",
      "X....XXXXXX.XXXXXX.X...X.....X", "XX*..X....*.X......XX3XX..r..X",
      "XXXX.X.XXXXXX.XXXX........XXXX", "X....X.X*.....X..X.XXXXXXXXXXX",
      "X.XXXX.XXXXXX.X7.X.....^^^...X", "X...........*.X..X..*..^^^.*.X",
      "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"}},
    {240,
     3,
     '*',
     {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "W~~~~~~~~~~~~~~~~~~~~~~~~~~~~W",
      "W~sssss~~~~~~~~~~~~~~~sssss~~W", "W~s@..sHHHHHHHHHHHHHHHs.*.s~~W",
      "W~s.*.s~~~~~~~~~~~~~~~s...s~~W", "W~sssss~~~~~~~,,,~~~~~ss.ss~~W",
      "W~~~~~~~~~~~~,,*,,~~~~~~H~~~~W", "W~~~*~~~~~~~~~,,,~~~~~~sHs~~~W",
      "W~~HHHHHHHHHHHHHHHHHHHHHHHs~~W", "W~~~~~~~~~~~~~~~~~~~~~~sEss~~W",
      "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"}},
    {600,
     6,
     'g',
     {"BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", "B@.......B.......K......g...EB",
      "B.BBBBBB.B.BBBBB.B.BBBBBBBBB.B", "B.B..g.B.B.B...B.B.B......BB.B",
      "B.B....B...B.g.B...B.BBBB..B.B", "B.BBB8BBBBBB...BBBBB.B.gB..B.B",
      "B......B.....o.....B.B..4..B.B", "BBBBBB.B.BBBBBBBBB.B.BBBB..B.B",
      "B....B.B.B.g.....B.B.......B.B", "B..g.....B.......K...BBBBBBB.B",
      "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"}},
    {180,
     6,
     '*',
     {"SSSSSSSSSSSSSSSSSSSSSSSSSSSSSS", "S@....LLLLLL........LLLLLL..*S",
      "S.....LLFLLL..*.....LLLFLL...S", "S..*..LLLLLL........LLLLLL...S",
      "S.........mmmmmmmmmm.........S", "S.^^^^....m...*....m....^^^^.S",
      "S.........mmmmmmmmmm.........S", "S..*..LLLLLL........LLLLLL...S",
      "S.....LLLFLL...h....LLFLLL.*.S", "S.....LLLLLL........LLLLLL..ES",
      "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSS"}},
    {360,
     5,
     '*',
     {"##############################", "#@.>>>>>>>>>>>>>>>>>>>>>>>V..#",
      "#..A..................*...V..#", "#..A.<<<<<<<<<<<<<<<<<<<..V..#",
      "#..A.V................A...V..#", "#.*A.V..*.....O.......A.*.V..#",
      "#..A.V................A...V..#", "#..A.>>>>>>>>>>>>>>>>>A...V..#",
      "#..A.................*....V..#", "#..A<<<<<<<<<<<<<<<<<<<<<<<.E#",
      "##############################"}},
    {500,
     6,
     '*',
     {"q============================p", "I@iiiiiiiiiiiiiiiiiiiiiiiiiiiI",
      "Ii==========p.q===========iiiI", "IiIiiiii*iiiI.Iiii*iiiiiiIiiiI",
      "IiIiiPiiiiiiI.IiiiiiiPiiiIiiiI", "IiIiiiiiiiiid=biiiiiiiiiiIi*iI",
      "IiIiiii*iiiiiiiiiiiii*iiiIiiiI", "Iid=====================biiiiI",
      "Iiiiiiiiiiiiiiiiiiiiiiiiiii.EI", "Iiiii*iiiiiiiiiiiiiiiiii*iiiiI",
      "d============================b"}},
    {420,
     5,
     'r',
     {"XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", "X@.....X.....M......X....r...X",
      "X......X............X........X", "X..r...X...XXXXXX...X...M....X",
      "X......1...X.cc.X...XXXX3XXXXX", "XXXX.XXX...X.r..X............X",
      "X..........XXXXXX....v.......X", "X..M....5..........XXXXXXXX..X",
      "X.......XXXXXXX.7..X..r...X..X", "X....r..X.....X....X......X.EX",
      "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"}},
    {720,
     5,
     '*',
     {"TTTTTTTTTTTTTTTTTTTTTTTTTTTTTT", "T@,,,,T,,,,,,,,T,,,,,,,,,,,,fT",
      "T,TTT,T,TTTTTT,T,TTTTTTTTTT,,T", "T,T*,,T,,,,,,T,T,T,,,,,,,*T,,T",
      "T,T,TTTTTTTT,T,,,T,TTTTTT,T,,T", "T,T,,,,,,,,T,TTTTT,T,,fT,,T,,T",
      "T,TTTTTTTT,T,,,,,,,T,*,T,TT,,T", "T,,,,,,,,T,TTTTTTTTT,TTT,T,,,T",
      "TTTTTT,T,T,,,,,,,,*,,,,,,T,,,T", "T*ff,,,T,,,,TTTTTTTTTTTTTT,,ET",
      "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTT"}},
    {390,
     7,
     '*',
     {"##############################", "#@...#..O.#......#.O..#..*...#",
      "#....#....#..*...#....#......#", "#.O..#....#......#....#...O..#",
      "##.###########/###########.###", "#....*....#..C...#.....*.....#",
      "##.###########z###########.###", "#.O..#....#......#....#...O..#",
      "#....#..*.#......#..*.#......#", "#....#...O#.....E#O...#.*....#",
      "##############################"}},
    {270,
     6,
     'g',
     {"BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", "B@..o...o...o...o...o...o...gB",
      "B.o...o...o...o...o...o...o..B", "B...g...o...o...o...g...o...oB",
      "Bo...o...o...o...o...o...o...B", "B..o...o...g...o...o...o...o.B",
      "B....o...o...o...o...o...o...B", "B.o...g...o...o...o...o...g..B",
      "B...o...o...o...o...o...o....B", "Bo....o...o...g...o...o...o.EB",
      "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB"}},
    {1500,
     8,
     'C',
     {"##############################", "#@.5t......KKKKKK......t.....#",
      "#..........K*CC*K............#", "#...PP.....K*CC*K.....PP.....#",
      "#..........KKKKKK............#", "##1#####2######3#####4####K###",
      "#.6..#..7...#..8..#.....#....#", "#....#......#.....#.....#..h.#",
      "#.c..#..c...#..c..#..c..#..z.#", "#....#......#.....#.....#..E.#",
      "##############################"}},
}};

// Offsets in the image count from the start of the file, so they include these 16 bytes: the first
// record offset, 0x6010, lies 0x6000 bytes into the program part.
constexpr std::size_t kHeaderLength = 16;
constexpr std::size_t kProgramLength = 4 * 16384;
constexpr std::size_t kFirstRecordOffset = 0x6010;
// 0x180 is 384, which leaves 37 bytes of filler between one 347-byte record and the next slot. It
// must not drop below kRecordLength, or neighbouring levels would overwrite each other.
constexpr std::size_t kRecordSpacing = 0x180;
// The index has a line for each of 98 levels, though kLevels fills just the first twelve.
constexpr int kLevelIndexLength = 98;

// The map byte of a drawing character: the object's slot, or -1 for a character of no object.
int objectOf(char mapChar) {
  if (mapChar == ' ') {
    return 0;
  }
  // Slots count from 1 because 0 is taken by the blank: '.' comes first and gives 1, '*' is
  // thirteenth and gives 13, and 'x', the last, gives 61. The values stay well within the one byte
  // that a map cell has.
  for (std::size_t k = 0; k < kObjects.size(); ++k) {
    if (kObjects[k].mapChar == mapChar) {
      return static_cast<int>(k) + 1;
    }
  }
  return -1;
}

// Decides what counts towards a level's crystal requirement. A cluster counts as one, like a
// single crystal. A new kind of crystal in kObjects has to be added here too, or placeLevel will
// count too few and may refuse a level that can be finished.
bool isCrystal(char mapChar) {
  return mapChar == '*' || mapChar == 'r' || mapChar == 'g' || mapChar == 'C';
}

// A text item that would lose blanks, end early or split without quotes gets them; a quoted
// item ends at the next double quote, so no item may hold one.
bool writeTextItem(Bytes& out, std::string_view text) {
  // All characters are checked before anything is appended, so a refused item leaves out as it
  // was.
  for (char c : text) {
    if (c == '"' || c == '\x1A' || c == '\r' || c == '\n' || c == '\0') {
      return false;
    }
  }
  // The name "rail, across" needs quotes for its comma, the floor's glyph for its closing blank,
  // and the grass glyph because it is two commas. "wall" goes out bare.
  const bool needsQuotes = text.empty() || text.find(',') != std::string_view::npos ||
                           text.front() == ' ' || text.front() == '\t' || text.back() == ' ';
  if (needsQuotes) {
    out += '"';
  }
  out += text;
  if (needsQuotes) {
    out += '"';
  }
  return true;
}

// The contents of the three files, held in memory until all of them have been built without a
// fault. buildWorkspace appends to the two data files, so it has to start from an empty Workspace.
struct Workspace {
  Bytes romImage;
  Bytes objectFile;
  Bytes levelIndexFile;
};

// Our own filler bytes for the parts of the image that hold no level.
class Filler {
 public:
  // A 32-bit xorshift step, of which the top byte is handed out. The state is unsigned, so the
  // left shifts simply drop their high bits.
  std::uint8_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<std::uint8_t>(state_ >> 24);
  }

 private:
  // The start value is fixed, so each run gives the same image. It must not be zero: shifts and
  // exclusive ors of zero stay zero, and the filler would be all zero bytes.
  std::uint32_t state_ = 0x51564544;
};

// Checks one level drawing and puts its record into the image; false with a reason on a fault.
bool placeLevel(const DemoLevel& level, int levelNumber, std::size_t offset, Bytes& image,
                std::string& fault) {
  const std::string where = "level " + std::to_string(levelNumber);
  // -1 means that no '@' has been met yet. This tells a missing start from one in column 0, and
  // lets the loop notice a second.
  int startX = -1;
  int startY = -1;
  int crystals = 0;
  Bytes map;
  for (int y = 0; y < kMapRows; ++y) {
    const std::string_view row = level.rows[static_cast<std::size_t>(y)];
    if (row.size() != static_cast<std::size_t>(kMapColumns)) {
      fault = where + ", row " + std::to_string(y) + ": not 30 cells wide";
      return false;
    }
    for (int x = 0; x < kMapColumns; ++x) {
      const char cell = row[static_cast<std::size_t>(x)];
      const int object = objectOf(cell);
      if (object < 0) {
        fault = where + ": no object drawn as '" + std::string(1, cell) + "'";
        return false;
      }
      if (cell == '@') {
        if (startX >= 0) {
          fault = where + ": more than one start position";
          return false;
        }
        startX = x;
        startY = y;
      }
      crystals += isCrystal(cell) ? 1 : 0;
      // Cells are appended row by row from the left, so the cell at x, y becomes map byte y * 30 +
      // x. The player's own cell is stored as an object like the rest, besides giving the start
      // position.
      map += static_cast<char>(object);
    }
  }
  if (startX < 0) {
    fault = where + ": no start position";
    return false;
  }
  // The time limit has two bytes in the record, hence the bound of 65535. Level 1 passes the
  // crystal check with 7 drawn and 5 required.
  if (level.crystalRequirement > crystals || level.timeLimit < 0 || level.timeLimit > 65535) {
    fault = where + ": more crystals required than there are, or a bad time limit";
    return false;
  }
  // Starts as zeros, so bytes 8 to 14, which are not set below, stay zero. For level 1 the first
  // eight bytes come out as 44, 1, 5, 2, 2, 1, 30, 11: the time 300 is 1 * 256 + 44, low byte
  // first, and '@' stands at column 2 of row 2, both counted from 0.
  Bytes record(kRecordLength, '\0');
  record[0] = static_cast<char>(level.timeLimit % 256);
  record[1] = static_cast<char>(level.timeLimit / 256);
  record[2] = static_cast<char>(level.crystalRequirement);
  record[3] = static_cast<char>(startX);
  record[4] = static_cast<char>(startY);
  record[5] = static_cast<char>(levelNumber);
  record[6] = static_cast<char>(kMapColumns);
  record[7] = static_cast<char>(kMapRows);
  record[15] = static_cast<char>(objectOf(level.signChar));
  // The map has 330 bytes by now, since each row was checked, so it replaces bytes 16 to 345
  // exactly and the record keeps its length.
  record.replace(16, map.size(), map);
  record[346] = '\xFF';
  // Equal lengths are exchanged, so the image does not grow and the offsets of other levels stay
  // true. The filler must be in place already: replace throws if the offset lies past the end.
  image.replace(offset, record.size(), record);
  return true;
}

// Fills all three parts, or returns false with the reason in fault. After a false the workspace
// may be half built and must not be written out.
bool buildWorkspace(Workspace& workspace, std::string& fault) {
  Bytes& image = workspace.romImage;
  image = Bytes("NES\x1A", 4);
  // Byte 4 of the header counts the 16 KB program banks, here 4. It is derived from kProgramLength
  // so that the two cannot disagree; the remaining header bytes are zero.
  image += static_cast<char>(kProgramLength / 16384);
  image.resize(kHeaderLength, '\0');
  Filler filler;
  for (std::size_t k = 0; k < kProgramLength; ++k) {
    image += static_cast<char>(filler.next());
  }

  // Zeroed, so the levels after the twelfth keep offset 0.
  std::array<std::size_t, kLevelIndexLength> offsets{};
  for (std::size_t k = 0; k < kLevels.size(); ++k) {
    const int levelNumber = static_cast<int>(k) + 1;
    // Spread the records over the image out of order, as nothing says they come sorted.
    const std::size_t slot = (k + 1) * 5 % 13;
    // As 5 and 13 share no factor, levels 1 to 12 get twelve different slots from 1 to 12: 5, 10,
    // 2, 7 and so on. Level 1 lands at 24592 + 5 * 384 = 26512. The highest slot ends at byte
    // 29547, far inside the 65552-byte image. A thirteenth level would get slot 0, and a
    // fourteenth would fall on level 1.
    offsets[k] = kFirstRecordOffset + slot * kRecordSpacing;
    if (!placeLevel(kLevels[k], levelNumber, offsets[k], image, fault)) {
      return false;
    }
  }

  for (const DemoObject& object : kObjects) {
    Bytes& out = workspace.objectFile;
    // The glyph's length is tested first, so a wrong one stops the build before its name is
    // written. A finished line reads name, foreground, background, glyph, with the objects in slot
    // order, since the line itself carries no slot number.
    if (object.glyph.size() != 2 || !writeTextItem(out, object.name)) {
      fault = "object " + std::string(object.name) + ": bad name or glyph";
      return false;
    }
    out += ',' + std::to_string(object.foreground) + ',' + std::to_string(object.background) + ',';
    if (!writeTextItem(out, object.glyph)) {
      fault = "object " + std::string(object.name) + ": glyph cannot be written as an item";
      return false;
    }
    out += "\r\n";
  }
  for (std::size_t offset : offsets) {
    workspace.levelIndexFile += std::to_string(offset) + "\r\n";
  }
  return true;
}

bool writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

#if QVEDIT_DEMO_ON_WINDOWS
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

constexpr const char* kUsage =
    "usage: qvedit-demo [--force] DIRECTORY\n"
    "Writes a made-up demo workspace for qvedit into DIRECTORY (created if need be): the ROM\n"
    "image quorvane.nes with twelve levels and the data files qvobj2.dat and levels.dat.\n"
    "A DIRECTORY that is not empty is refused unless --force is given; then those three\n"
    "files in it are overwritten and nothing else is touched.\n"
    "  --force    write into a directory that is not empty\n"
    "  -h, --help show this text and end\n"
    "  --version  show the version and end\n"
#if QVEDIT_DEMO_ON_WINDOWS
    "The manual: qvedit-demo.html, beside qvedit-demo.exe.\n";
#else
    "The manual page: qvedit-demo(1).\n";
#endif

// --help, -h, and on Windows /? (a path elsewhere).
bool asksForHelp(std::string_view argument) {
  return argument == "--help" || argument == "-h" || (kOnWindows && argument == "/?");
}

// The name as a POSIX shell takes it: as it is when it holds nothing the shell would read,
// else in single quotes.
std::string forShell(const std::string& name) {
  const bool plain = !name.empty() && name.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_./+-,:@%") == std::string::npos;
  if (plain) {
    return name;
  }
  std::string quoted = "'";
  for (const char c : name) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// The name in PowerShell's single quotes, in which only a quote is doubled.
std::string forPowerShell(const std::string& name) {
  std::string quoted = "'";
  for (const char c : name) {
    quoted += c == '\'' ? std::string("''") : std::string(1, c);
  }
  return quoted + "'";
}

// This program's own file, beside which qvedit.exe lies: on Windows the system says; elsewhere
// the hint does not need it.
std::filesystem::path ownPath(const char* invokedAs) {
#if QVEDIT_DEMO_ON_WINDOWS
  std::wstring name(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
  if (length > 0 && length < name.size()) {
    name.resize(length);
    return name;
  }
#endif
  return invokedAs == nullptr ? "" : invokedAs;
}

// How to start qvedit in the workspace. On Windows qvedit.exe is named by its full path
// (it lies beside this program, seldom on the PATH), the folder in quotes (a profile folder
// may hold a blank) and changed to with /d (it may be on another drive); Windows PowerShell
// 5.1 has no &&, so its line stands beside cmd's.
std::string startHint(const std::filesystem::path& dir, const std::filesystem::path& self) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::absolute(dir, error);
  if (!kOnWindows) {
    return "To try qvedit on it:\n  cd " + forShell(dir.string()) + " && qvedit\n";
  }
  std::filesystem::path shown = error ? dir : folder;
  const std::string where = shown.make_preferred().string();
  std::filesystem::path program = self.parent_path() / "qvedit.exe";
  const std::string qvedit = program.make_preferred().string();
  return "To try qvedit on it, in cmd:\n  cd /d \"" + where + "\" && \"" + qvedit +
         "\"\nor in PowerShell:\n  Set-Location -LiteralPath " + forPowerShell(where) + "; & " +
         forPowerShell(qvedit) + "\n";
}

// What a valid command line asks for. readArguments hands one back only with a directory that is
// not empty text.
struct Request {
  std::filesystem::path dir;
  bool force = false;
};

// Reads the arguments; an answer for the user (help, version, a mistake) ends the run with its
// status, otherwise the request comes back.
std::optional<Request> readArguments(int argc, char** argv, int& status) {
  Request request;
  bool named = false;
  bool optionsEnded = false;
  for (int k = 1; k < argc; ++k) {
    const std::string_view argument = argv[k];
    if (!optionsEnded && asksForHelp(argument)) {
      std::fputs(kUsage, stdout);
      status = std::fflush(stdout) == 0 ? 0 : 1;
      return std::nullopt;
    }
    if (!optionsEnded && argument == "--version") {
      std::fputs("qvedit-demo " QVEDIT_VERSION "\n", stdout);
      status = std::fflush(stdout) == 0 ? 0 : 1;
      return std::nullopt;
    }
    if (!optionsEnded && argument == "--force") {
      request.force = true;
    } else if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
      std::fprintf(stderr, "qvedit-demo: unknown option %s\n%s", argv[k], kUsage);
      status = 2;
      return std::nullopt;
    } else if (named) {
      std::fprintf(stderr, "qvedit-demo: one DIRECTORY only\n%s", kUsage);
      status = 2;
      return std::nullopt;
    } else {
      request.dir = argument;
      named = true;
    }
  }
  if (!named || request.dir.empty()) {
    std::fputs(kUsage, stderr);
    status = 2;
    return std::nullopt;
  }
  return request;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  const std::optional<Request> request = readArguments(argc, argv, status);
  if (!request) {
    return status;
  }
  Workspace workspace;
  std::string fault;
  if (!buildWorkspace(workspace, fault)) {
    std::fprintf(stderr, "qvedit-demo: %s\n", fault.c_str());
    return 1;
  }
  const std::filesystem::path& dir = request->dir;
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) {
    std::fprintf(stderr, "qvedit-demo: %s: %s\n", dir.string().c_str(), error.message().c_str());
    return 1;
  }
  // Someone's files may be there: a ROM image of the same name must not be overwritten by a
  // slip of the hand.
  const bool empty = std::filesystem::is_empty(dir, error);
  if (error) {
    std::fprintf(stderr, "qvedit-demo: %s: %s\n", dir.string().c_str(), error.message().c_str());
    return 1;
  }
  if (!empty && !request->force) {
    std::fprintf(stderr,
                 "qvedit-demo: %s is not empty; --force overwrites quorvane.nes, qvobj2.dat "
                 "and levels.dat there\n",
                 dir.string().c_str());
    return 1;
  }
  const std::array<std::pair<const char*, const Bytes*>, 3> files{{
      {"quorvane.nes", &workspace.romImage},
      {"qvobj2.dat", &workspace.objectFile},
      {"levels.dat", &workspace.levelIndexFile},
  }};
  for (const auto& [name, bytes] : files) {
    if (!writeFile(dir / name, *bytes)) {
      std::fprintf(stderr, "qvedit-demo: cannot write %s\n", (dir / name).string().c_str());
      return 1;
    }
  }
  std::printf(
      "Wrote the demo workspace into %s: quorvane.nes, qvobj2.dat and levels.dat.\n"
      "%s"
      "then answer r, an empty answer (the ROM image quorvane.nes), 1 (the level) and n\n"
      "four times, each answer ending with Enter: level 1 is drawn. Levels 1 to 12 are there.\n",
      dir.string().c_str(), startHint(dir, ownPath(argv[0])).c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

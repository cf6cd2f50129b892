#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qv::test {

inline constexpr const char* kObjectTableName = "qvobj2.dat";
inline constexpr const char* kLevelIndexName = "levels.dat";
inline constexpr const char* kDefaultRomName = "quorvane.nes";

inline constexpr int kObjectRecords = 61;        // slots 1..61 of the object table
inline constexpr int kIndexedLevels = 98;        // levels 1..98 of the level index
inline constexpr std::size_t kRecordSize = 347;  // record offsets 0..346
inline constexpr int kMapRows = 11;
inline constexpr int kMapColumns = 30;

// One record of the object table file: the four items' texts, written as they stand, so a
// test can put anything there ("2.5", "1E39", "12abc"). A glyph is written in double quotes
// unless it holds one itself.
struct ObjectLine {
  std::string name;
  std::string foreground;
  std::string background;
  std::string glyph;
};

// 61 records of our own: slot k is named "obj<k>", has foreground k % 16, background
// (k / 16) % 8 and the glyph of letter 'A' + (k - 1) % 26 and digit (k - 1) / 26 ("A0" for
// slot 1, "B0" for 2, "A1" for 27), so every slot draws differently.
std::vector<ObjectLine> standardObjects();
// The object table file: one record per line, each line ended by CR LF.
std::string objectTableFile(const std::vector<ObjectLine>& records);

// The level index file: one number per line, each ended by CR LF.
std::string levelIndexFile(const std::vector<std::string>& numbers);

// A ROM image of our own bytes: a 16-byte file header ("QVEDIT TEST ROM" and 0x1A), then the
// records of levels 1..98 one after the other (level k at offset 16 + (k - 1) * 347), then 16
// filler bytes. Each record starts out with the standard pattern:
//   time limit 300 + k (low byte first), crystal requirement k % 10, start x k % 30,
//   start y k % 11, offsets 5..14 0xE0 + offset, offset 15 slot 1 + k % 61, map cell (r, c)
//   slot 1 + (k + 30 r + c) % 61, offset 346 0xEE.
class RomImage {
 public:
  RomImage();

  // The 0-based offset of the level's record in the image, as the level index gives it.
  static std::size_t offsetOf(int level);
  // The 98 numbers of a level index matching this layout, as texts.
  static std::vector<std::string> levelOffsets();

  std::uint8_t recordByte(int level, std::size_t recordOffset) const;
  void setRecordByte(int level, std::size_t recordOffset, std::uint8_t value);
  // Record offsets 0, 1, ... from the given bytes (the header is offsets 0..4).
  void setHeader(int level, std::initializer_list<std::uint8_t> bytes);
  // The map cell in row 0..10, column 0..29 (record offset 16 + 30 row + column).
  void setMapCell(int level, int row, int column, std::uint8_t object);

  std::string& bytes() { return bytes_; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// A working directory for a run of qvedit: the temporary directory and the three files it
// reads, changed as a test needs and then written with writeFiles().
//
//   Workspace ws;
//   ws.rom.setHeader(3, {0x2C, 0x01, 0x07, 0x03, 0x09});
//   ws.writeFiles();
struct Workspace {
  TempDir dir;
  RomImage rom;
  std::vector<ObjectLine> objects = standardObjects();
  std::vector<std::string> levelOffsets = RomImage::levelOffsets();

  // Writes "qvobj2.dat", "levels.dat" and the ROM image as "quorvane.nes".
  void writeFiles() const;
  // The three files' contents as they would be written.
  std::string objectTableBytes() const { return objectTableFile(objects); }
  std::string levelIndexBytes() const { return levelIndexFile(levelOffsets); }
};

}  // namespace qv::test

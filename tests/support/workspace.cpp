/*
 * Builds the three data files of a test run in memory and writes them to the temporary directory.
 * The object table and the level index are made from lists of texts, the ROM image from a fixed
 * pattern that depends on level and position, so a misplaced read tends to show. Record access
 * goes through positionOf, which checks level and offset before bytes_ is touched. Tests change
 * the parts first and call writeFiles afterwards.
 */
#include "support/workspace.h"

#include <stdexcept>

namespace qv::test {
namespace {

constexpr std::size_t kFileHeaderSize = 16;
constexpr std::size_t kTrailerSize = 16;
constexpr std::size_t kMapOffset = 16;

std::string itemText(const std::string& text) {
  return text.find('"') == std::string::npos ? "\"" + text + "\"" : text;
}

void checkLevel(int level) {
  if (level < 1 || level > kIndexedLevels) {
    throw std::out_of_range("the test ROM image holds levels 1..98 only");
  }
}

// Turns a level and an offset in its record into an index in the image: level 3, offset 0 is 16 +
// 2 * 347 = 710. Throws for a place outside the record, which would otherwise hit a neighbouring
// one.
std::size_t positionOf(int level, std::size_t recordOffset) {
  checkLevel(level);
  if (recordOffset >= kRecordSize) {
    throw std::out_of_range("record offsets are 0..346");
  }
  return RomImage::offsetOf(level) + recordOffset;
}

}  // namespace

std::vector<ObjectLine> standardObjects() {
  std::vector<ObjectLine> records;
  for (int slot = 1; slot <= kObjectRecords; ++slot) {
    // Letter and digit together stay distinct over the 61 slots: slot 61 has 60 % 26 = 8 and 60 /
    // 26 = 2, so "I2".
    const std::string glyph{static_cast<char>('A' + (slot - 1) % 26),
                            static_cast<char>('0' + (slot - 1) / 26)};
    records.push_back({"obj" + std::to_string(slot), std::to_string(slot % 16),
                       std::to_string((slot / 16) % 8), glyph});
  }
  return records;
}

std::string objectTableFile(const std::vector<ObjectLine>& records) {
  std::string file;
  for (const ObjectLine& record : records) {
    file += record.name + "," + record.foreground + "," + record.background + "," +
            itemText(record.glyph) + "\r\n";
  }
  return file;
}

std::string levelIndexFile(const std::vector<std::string>& numbers) {
  std::string file;
  for (const std::string& number : numbers) {
    file += number + "\r\n";
  }
  return file;
}

RomImage::RomImage() {
  bytes_ = "QVEDIT TEST ROM\x1a";
  // The loop below overwrites the records completely, so this filler is left just in the 16 bytes
  // after the last one.
  bytes_.resize(kFileHeaderSize + kIndexedLevels * kRecordSize + kTrailerSize, '\xF5');
  for (int level = 1; level <= kIndexedLevels; ++level) {
    const auto k = static_cast<unsigned>(level);
    // Limits run from 301 to 398 and need two bytes: level 98 has 398, stored as 142 and 1.
    const unsigned timeLimit = 300 + k;
    setHeader(level, {static_cast<std::uint8_t>(timeLimit % 256),
                      static_cast<std::uint8_t>(timeLimit / 256), static_cast<std::uint8_t>(k % 10),
                      static_cast<std::uint8_t>(k % 30), static_cast<std::uint8_t>(k % 11)});
    for (std::size_t offset = 5; offset < 15; ++offset) {
      setRecordByte(level, offset, static_cast<std::uint8_t>(0xE0 + offset));
    }
    setRecordByte(level, 15, static_cast<std::uint8_t>(1 + k % kObjectRecords));
    for (int row = 0; row < kMapRows; ++row) {
      for (int column = 0; column < kMapColumns; ++column) {
        // The remainder plus 1 stays within slots 1..61. Level 3, row 10, column 29 gives 3 + 300
        // + 29 = 332, remainder 27, slot 28.
        const auto cell = static_cast<unsigned>(level + kMapColumns * row + column);
        setMapCell(level, row, column, static_cast<std::uint8_t>(1 + cell % kObjectRecords));
      }
    }
    setRecordByte(level, kRecordSize - 1, 0xEE);
  }
}

std::size_t RomImage::offsetOf(int level) {
  checkLevel(level);
  return kFileHeaderSize + static_cast<std::size_t>(level - 1) * kRecordSize;
}

std::vector<std::string> RomImage::levelOffsets() {
  std::vector<std::string> numbers;
  for (int level = 1; level <= kIndexedLevels; ++level) {
    numbers.push_back(std::to_string(offsetOf(level)));
  }
  return numbers;
}

std::uint8_t RomImage::recordByte(int level, std::size_t recordOffset) const {
  return static_cast<std::uint8_t>(bytes_[positionOf(level, recordOffset)]);
}

void RomImage::setRecordByte(int level, std::size_t recordOffset, std::uint8_t value) {
  bytes_[positionOf(level, recordOffset)] = static_cast<char>(value);
}

void RomImage::setHeader(int level, std::initializer_list<std::uint8_t> bytes) {
  std::size_t offset = 0;
  for (std::uint8_t value : bytes) {
    setRecordByte(level, offset++, value);
  }
}

void RomImage::setMapCell(int level, int row, int column, std::uint8_t object) {
  // The offset check in positionOf is not enough here: row 0, column 30 would pass it and land on
  // row 1, column 0.
  if (row < 0 || row >= kMapRows || column < 0 || column >= kMapColumns) {
    throw std::out_of_range("map cells are rows 0..10, columns 0..29");
  }
  setRecordByte(level, kMapOffset + static_cast<std::size_t>(kMapColumns * row + column), object);
}

// Takes the members as they are now; a later change to them needs another call to reach the files.
void Workspace::writeFiles() const {
  dir.write(kObjectTableName, objectTableBytes());
  dir.write(kLevelIndexName, levelIndexBytes());
  dir.write(kDefaultRomName, rom.bytes());
}

}  // namespace qv::test

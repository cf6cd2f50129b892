#pragma once

#include <string_view>

namespace qv {

// The layout of a level record, the same in a ROM image and in a level dump: offsets count
// from 0, and offset k lies at the 1-based position recordBase + k of the level file. Nothing
// in a record is validated.
inline constexpr int kRecordLength = 347;
inline constexpr int kTimeLimitLow = 0;
inline constexpr int kTimeLimitHigh = 1;
inline constexpr int kCrystalRequirement = 2;
inline constexpr int kStartX = 3;
inline constexpr int kStartY = 4;
// Drawn as a cell of its own ahead of the map, otherwise not interpreted.
inline constexpr int kMapLead = 15;
// The map: 11 rows of 30 cells, row after row; each byte is an object table slot.
inline constexpr int kMapFirst = 16;
inline constexpr int kMapColumns = 30;
inline constexpr int kMapRows = 11;
inline constexpr int kMapLast = kMapFirst + kMapColumns * kMapRows - 1;

// A level dump: the signature, then the whole record, so that record offset k lies at
// position kDumpRecordBase + k of the dump.
inline constexpr std::string_view kDumpSignature = "ZUNK LEVEL DUMP!";
inline constexpr int kDumpRecordBase = static_cast<int>(kDumpSignature.size()) + 1;

}  // namespace qv

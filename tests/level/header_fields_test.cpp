#include "level/header_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "steps/error_trap.h"
#include "support/fake_console.h"

namespace qv {
namespace {

using test::FakeConsole;

// Every value a field holds becomes its bytes, low byte first as the record stores them, and
// comes back from them unchanged.
TEST(HeaderFields, EveryValueBecomesItsBytesAndBack) {
  FakeConsole console;
  ErrorTrap trap(console);
  for (const HeaderField& field :
       {kTimeLimitField, kCrystalRequirementField, kStartXField, kStartYField}) {
    const int values = field.width == 2 ? 65536 : 256;
    for (int value = 0; value < values; value += 1) {
      FieldBytes bytes;
      ASSERT_TRUE(splitIntoBytes(trap, field, static_cast<Real>(value), bytes)) << value;
      const Text stored = recordTextOf(field, bytes);
      ASSERT_EQ(static_cast<std::size_t>(field.width), stored.size());
      ASSERT_EQ(static_cast<char>(value & 0xff), stored[0]) << value;
      const Outcome<Real> back = valueOf(field, bytes);
      ASSERT_TRUE(back.ok());
      ASSERT_EQ(static_cast<Real>(value), back.value);
    }
  }
  EXPECT_EQ("", console.transcript());
}

// A value outside its field is reported once, at the high byte when that does not fit, and
// the bytes after the first that does not fit are not made.
TEST(HeaderFields, AValueOutsideTheFieldIsReportedOnceAndMakesNoFurtherByte) {
  const struct {
    const HeaderField* field;
    Real value;
    Failure failure;
    int bytesMade;  // from the high byte down
  } kCases[] = {
      {&kTimeLimitField, 65536, Failure::illegalFunctionCall, 0},
      {&kTimeLimitField, -1, Failure::illegalFunctionCall, 0},
      // the high byte fits, the low part rounds to 256
      {&kTimeLimitField, 511.7F, Failure::illegalFunctionCall, 1},
      {&kTimeLimitField, 8388608, Failure::overflow, 0},
      {&kStartXField, 256, Failure::illegalFunctionCall, 0},
      {&kStartYField, 40000, Failure::overflow, 0},
  };
  for (const auto& c : kCases) {
    FakeConsole console;
    ErrorTrap trap(console);
    FieldBytes bytes;
    EXPECT_FALSE(splitIntoBytes(trap, *c.field, c.value, bytes)) << c.value;
    EXPECT_EQ("UNEXPECTED ERROR\nERROR CODE " + std::to_string(codeOf(c.failure)) + " \n",
              console.transcript())
        << c.value;
    int made = 0;
    for (const Text& byte : bytes) {
      made += byte.empty() ? 0 : 1;
    }
    EXPECT_EQ(c.bytesMade, made) << c.value;
  }
}

// A value is made from the low byte up; a byte that is missing fails it, as a byte the field
// does not have does.
TEST(HeaderFields, AValueIsMadeFromTheLowByteUp) {
  EXPECT_EQ(300, withByte(kTimeLimitField, 1, "\x01", 44).value);
  EXPECT_EQ(44, withByte(kTimeLimitField, 0, ",", 1000).value);
  EXPECT_EQ(Failure::illegalFunctionCall, withByte(kTimeLimitField, 1, "", 44).failure);
  EXPECT_EQ(Failure::illegalFunctionCall, withByte(kStartXField, 1, "\x01", 0).failure);
  EXPECT_EQ(Failure::illegalFunctionCall, valueOf(kTimeLimitField, FieldBytes{"", "\x01"}).failure);
  EXPECT_EQ(Failure::illegalFunctionCall, valueOf(kTimeLimitField, FieldBytes{",", ""}).failure);
}

}  // namespace
}  // namespace qv

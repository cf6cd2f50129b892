/*
 * Tests how numbers are written as text, read from text and rounded to whole numbers. Tables
 * shared as tab-separated files are read into rows keyed by column name, and each outcome is
 * turned into the string the tables use, so one comparison covers both a value and a failure.
 * Singles are compared by their bits in hex, with both zeros written alike. Further tests add
 * cases chosen at rounding and range limits, very long inputs, and generated numbers checked
 * against strtod.
 */
#include "base/numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "base/number_syntax.h"

namespace qv {
namespace {

// One row of a shared vector table, by column name.
using VectorRow = std::map<std::string, std::string>;

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, '\t')) {
    fields.push_back(field);
  }
  // getline reports no field behind a final tab, so the empty one is added here: "a\t" gives "a"
  // and "". An empty line gives no fields at all.
  if (!line.empty() && line.back() == '\t') {
    fields.emplace_back();
  }
  return fields;
}

// The first line names the columns. The checks do not stop the test, so an unreadable file fails
// both of them and returns no rows.
std::vector<VectorRow> readVectors(const std::string& name) {
  const std::string path = std::string(QVEDIT_VECTORS_DIR) + "/" + name;
  std::ifstream file(path);
  EXPECT_TRUE(file.is_open()) << "cannot read " << path;
  std::string line;
  std::getline(file, line);
  const std::vector<std::string> columns = splitTabs(line);
  std::vector<VectorRow> rows;
  while (std::getline(file, line)) {
    if (line.empty()) {
      continue;
    }
    const std::vector<std::string> fields = splitTabs(line);
    VectorRow row;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // A row with too few fields gets empty strings for the rest, so at() finds every column the
      // heading names and throws only for one it lacks.
      row[columns[i]] = i < fields.size() ? fields[i] : "";
    }
    rows.push_back(row);
  }
  EXPECT_FALSE(rows.empty()) << path;
  return rows;
}

// The text of a JSON string literal (the answers hold only ASCII).
std::string jsonString(const std::string& literal) {
  std::string text;
  // The bounds leave out the quotes at both ends of the literal.
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    if (literal[i] != '\\') {
      text += literal[i];
      continue;
    }
    const char escaped = literal[++i];
    switch (escaped) {
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case 't':
        text += '\t';
        break;
      case 'b':
        text += '\b';
        break;
      case 'f':
        text += '\f';
        break;
      case 'u':
        text += static_cast<char>(std::stoi(literal.substr(i + 1, 4), nullptr, 16));
        i += 4;
        break;
      default:
        text += escaped;
    }
  }
  return text;
}

Real singleOfHex(const std::string& hex) {
  // stoul is needed because patterns with the sign bit set, such as FF7FFFFF, lie beyond a 32-bit
  // int, where stoi would throw.
  return std::bit_cast<Real>(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
}

std::string hexOf(Real value) {
  // Eight hex digits and the closing zero.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", std::bit_cast<std::uint32_t>(value));
  return hex;
}

// What the prompt gives, written as the vector tables write it.
std::string answerResult(const NumberAnswer& answer) {
  switch (answer.syntax) {
    case AnswerSyntax::broken:
      return "REDO";
    case AnswerSyntax::overflow:
      return "OVERFLOW";
    case AnswerSyntax::value:
      break;
  }
  // A negative zero has the bits 80000000; comparing with 0 first gives both zeros the same text.
  return answer.value == 0 ? "00000000" : hexOf(answer.value);
}

std::string textResult(const Outcome<Real>& number) {
  // Overflow has a word of its own in the tables, so it is picked out before the other failures,
  // which are written with their code.
  if (number.failure == Failure::overflow) {
    return "OVERFLOW";
  }
  if (!number.ok()) {
    return "failure " + std::to_string(codeOf(number.failure));
  }
  return number.value == 0 ? "00000000" : hexOf(number.value);
}

template <class Whole>
std::string wholeResult(const Outcome<Whole>& whole) {
  if (whole.failure == Failure::overflow) {
    return "OVERFLOW";
  }
  return whole.ok() ? std::to_string(whole.value)
                    : "failure " + std::to_string(codeOf(whole.failure));
}

TEST(NumberFormat, MatchesSharedVectors) {
  for (const VectorRow& row : readVectors("number-format.tsv")) {
    // A number that is not negative has a blank in the place of the minus sign.
    const std::string expected = (row.at("sign") == "-" ? "-" : " ") + row.at("digits");
    EXPECT_EQ(expected, numberToText(singleOfHex(row.at("float32_hex"))))
        << row.at("float32_hex") << " (" << row.at("value_decimal") << "): " << row.at("why");
  }
}

TEST(NumberFormat, RoundsTheExactValueNotAShortForm) {
  EXPECT_EQ(" 1.007813", numberToText(1.0078125f));  // %.7g gives 1.007812
  // 12345665 is held exactly and lies midway between 1.234566E+07 and 1.234567E+07. The tie goes
  // away from zero; rounding it to the even digit would end in 6.
  EXPECT_EQ(" 1.234567E+07", numberToText(12345665.0f));
  // Stored as 1.00008845329..., whose shortest form 1.0000885 would round up.
  EXPECT_EQ(" 1.000088", numberToText(parseNumberAnswer("1.0000885").value));
  // A value worked out as a double is formatted from its own exact value,
  // 1.00000149999999998762...
  EXPECT_EQ(" 1.000001", numberToText(1.0000015));
  EXPECT_EQ(" .1", numberToText(0.1));
}

TEST(NumberFormat, DoublesBeyondTheSingleRange) {
  EXPECT_EQ(" 1E+300", numberToText(1e300));
  // 5e-324 reads as the smallest double above zero, about 4.940656E-324, so five times it is
  // 2.470328E-323 and not 2.5E-323.
  EXPECT_EQ("-2.470328E-323", numberToText(-5e-324 * 5));
  EXPECT_EQ(" 1.797693E+308", numberToText(DBL_MAX));
}

TEST(NumberSyntax, AnswersMatchSharedVectors) {
  for (const VectorRow& row : readVectors("number-syntax.tsv")) {
    const std::string answer = jsonString(row.at("answer"));
    EXPECT_EQ(row.at("result"), answerResult(parseNumberAnswer(answer)))
        << row.at("answer") << ": " << row.at("why");
  }
}

TEST(NumberSyntax, TextToNumberMatchesSharedVectors) {
  for (const VectorRow& row : readVectors("number-syntax.tsv")) {
    // Rows with this column empty are checked at the prompt only.
    if (row.at("text_to_number").empty()) {
      continue;
    }
    const std::string text = jsonString(row.at("answer"));
    EXPECT_EQ(row.at("text_to_number"), textResult(textToNumber(text)))
        << row.at("answer") << ": " << row.at("why");
  }
}

struct SyntaxCase {
  const char* text;
  std::string answer;        // hex, REDO or OVERFLOW
  std::string textToNumber;  // hex or OVERFLOW
};

// Each text goes through both readers because they differ on what follows a number: for "5!" the
// prompt asks again, while textToNumber takes the 5 and ignores the rest. With nothing usable in
// front, as in "&H10", it gives 0.
void expectSyntax(const std::vector<SyntaxCase>& cases) {
  for (const SyntaxCase& c : cases) {
    EXPECT_EQ(c.answer, answerResult(parseNumberAnswer(c.text))) << '"' << c.text << '"';
    EXPECT_EQ(c.textToNumber, textResult(textToNumber(c.text))) << '"' << c.text << '"';
  }
}

TEST(NumberSyntax, NotationsLeftOpenAreDecided) {
  expectSyntax({
      // An exponent letter without digits is exponent 0.
      {"1E", "3F800000", "3F800000"},
      {"1E+", "3F800000", "3F800000"},
      {"1d -", "3F800000", "3F800000"},
      // An exponent without digits before it gives 0.
      {"E5", "00000000", "00000000"},
      {".E5", "00000000", "00000000"},
      {"-e", "00000000", "00000000"},
      // Type marks and other bases are not numbers here.
      {"5!", "REDO", "40A00000"},
      {"5#", "REDO", "40A00000"},
      {"5%", "REDO", "40A00000"},
      {"&H10", "REDO", "00000000"},
      {"&O17", "REDO", "00000000"},
      {"0x10", "REDO", "00000000"},
  });
}

// Reading rounds twice, and the result can differ from rounding once. The text just above
// 300.0000152587890625 would go up to 43960001 if taken straight to a single. Its nearest double
// is the midpoint itself, though, and that tie goes to the even single, 43960000.
TEST(NumberSyntax, DecimalThenDoubleThenSingle) {
  expectSyntax({
      {"6.5000001", "40D00000", "40D00000"},
      {"6.99999999", "40E00000", "40E00000"},
      // The double 300.0000152587890625 is an exact midpoint between two singles.
      {"300.00001525878906250001", "43960000", "43960000"},
      // Above the largest single but nearer to it than to the point of infinity.
      {"3.4028235E38", "7F7FFFFF", "7F7FFFFF"},
      {"-340282356779733623858607532500980858880", "FF7FFFFF", "FF7FFFFF"},
      // The midpoint itself rounds to infinity, and so does the decimal just below it,
      // whose nearest double is the midpoint.
      {"340282356779733661637539395458142568448", "OVERFLOW", "OVERFLOW"},
      {"340282356779733661637539395458142568447", "OVERFLOW", "OVERFLOW"},
  });
}

// Short numbers take a quicker way to the nearest double; it must land where the correctly
// rounded conversion of the whole text lands, for every length and power of ten it covers.
TEST(NumberSyntax, ShortNumbersReadAsTheCorrectlyRoundedDouble) {
  // The fixed start value makes every run test the same numbers. The shift drops the low bits,
  // which repeat after short periods in a generator of this kind.
  std::uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 11;
  };
  for (int trial = 0; trial < 20000; ++trial) {
    const int digits = 1 + static_cast<int>(next() % 17);
    std::string text = next() % 2 == 0 ? "-" : "";
    for (int d = 0; d < digits; ++d) {
      text += static_cast<char>('0' + next() % 10);
    }
    const int point = static_cast<int>(next() % static_cast<std::uint64_t>(digits + 1));
    // The point is counted from the right end, so the sign stays in front: "-123" becomes "-.123"
    // for 3 and "-123." for 0.
    text.insert(text.size() - static_cast<std::size_t>(point), ".");
    text += "E" + std::to_string(static_cast<int>(next() % 61) - 30);
    const float expected = static_cast<float>(std::strtod(text.c_str(), nullptr));
    const Outcome<Real> read = textToNumber(text);
    // Up to 17 digits with an exponent up to 30 reach nearly 1E47, far above the largest single,
    // so some trials must overflow.
    if (std::isinf(expected)) {
      EXPECT_EQ(Failure::overflow, read.failure) << text;
      continue;
    }
    ASSERT_TRUE(read.ok()) << text;
    // Comparing bits tells the two zeros apart. The expected zero is made positive, so a text such
    // as "-0.E5" must read as plain 0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(expected == 0 ? 0.0F : expected),
              std::bit_cast<std::uint32_t>(read.value))
        << text;
  }
}

TEST(NumberSyntax, LongAnswersReadEveryDigit) {
  const std::string zeros(100000, '0');
  EXPECT_EQ(1.0f, parseNumberAnswer("1" + zeros + "E-100000").value);
  EXPECT_EQ(1.0f, parseNumberAnswer("." + zeros + "1E100001").value);
  EXPECT_EQ(0.0f, parseNumberAnswer(zeros + "." + zeros).value);
  // A tie between two doubles that only a digit far behind breaks; it decides the single.
  const std::string doubleTie = "1.00000005960464488641292746251565404236316680908203125";
  // The text lies midway between the doubles 1 + 2^-24 and 1 + 2^-24 + 2^-52. The tie goes to the
  // lower, even one, which is itself midway between two singles and falls to 1. The far digit
  // selects the upper double, which lies past that midpoint and gives 3F800001.
  EXPECT_EQ("3F800000", answerResult(parseNumberAnswer(doubleTie)));
  EXPECT_EQ("3F800001", answerResult(parseNumberAnswer(doubleTie + std::string(1000, '0') + "1")));

  EXPECT_EQ(AnswerSyntax::overflow, parseNumberAnswer(std::string(1000000, '9')).syntax);
  EXPECT_EQ(AnswerSyntax::broken, parseNumberAnswer(std::string(1000000, '.')).syntax);
  // An exponent of a thousand digits fits no integer type, but its sign and the digits before it
  // still decide: overflow, 0 for a negative exponent, and 0 whenever the digits are zero.
  EXPECT_EQ(AnswerSyntax::overflow, parseNumberAnswer("1E" + std::string(1000, '9')).syntax);
  EXPECT_EQ(0.0f, parseNumberAnswer("1E-" + std::string(1000, '9')).value);
  EXPECT_EQ(0.0f, parseNumberAnswer("0E" + std::string(1000, '9')).value);
}

TEST(NumberSyntax, TextToNumberLooksAt128Characters) {
  const std::string blanks = " \t\n ";
  // 1 + 123 + 4 characters make exactly 128, and the value is 1E123 x 1E-88 = 1E35. The four
  // blanks in front are not counted, or the exponent would be cut off.
  const std::string seen128 = "1" + std::string(123, '0') + "E-88";
  EXPECT_EQ(parseNumberAnswer("1E35").value, textToNumber(blanks + seen128).value);
  // One character longer, the last digit of the exponent is cut off: 1E123 x 1E-8.
  EXPECT_EQ(Failure::overflow, textToNumber(blanks + "0" + seen128).failure);
  // Blanks inside the number count among the 128.
  EXPECT_EQ(parseNumberAnswer("1E-5").value,
            textToNumber("1" + std::string(124, ' ') + "E-5").value);
  // With one blank more the 5 is the 129th character. What remains ends in "E-", an exponent
  // without digits, which counts as 0.
  EXPECT_EQ(1.0f, textToNumber("1" + std::string(125, ' ') + "E-5").value);
  EXPECT_EQ(Failure::overflow, textToNumber("1E39 and more").failure);
}

struct WholeCase {
  double value;
  std::string whole16;
  std::string whole32;
};

TEST(WholeNumbers, MatchSharedVectors) {
  for (const VectorRow& row : readVectors("whole16.tsv")) {
    const Real value = singleOfHex(row.at("float32_hex"));
    const std::string what = row.at("float32_hex") + " (" + row.at("value_decimal") + "): ";
    EXPECT_EQ(row.at("whole16"), wholeResult(toWhole16(value))) << what << row.at("why");
    EXPECT_EQ(row.at("whole32"), wholeResult(toWhole32(value))) << what << row.at("why");
  }
}

// Halves go to the even neighbour, and the range is checked after rounding: -32768.5 becomes
// -32768 and fits 16 bits, while 32767.5 becomes 32768 and fits only 32. 0.5000000000000001 must
// give 1; narrowed to a single first, it would be 0.5 and give 0.
TEST(WholeNumbers, DoublesAndValuesWithoutANumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<WholeCase> cases = {
      {nan, "OVERFLOW", "OVERFLOW"},
      {inf, "OVERFLOW", "OVERFLOW"},
      {-inf, "OVERFLOW", "OVERFLOW"},
      {0.5000000000000001, "1", "1"},
      {-32768.5, "-32768", "-32768"},
      {32767.5, "OVERFLOW", "32768"},
      {2147483646.5, "OVERFLOW", "2147483646"},
      {2147483647.5, "OVERFLOW", "OVERFLOW"},
      {-2147483648.5, "OVERFLOW", "-2147483648"},
      {-2147483649.0, "OVERFLOW", "OVERFLOW"},
      {1e300, "OVERFLOW", "OVERFLOW"},
  };
  for (const WholeCase& c : cases) {
    EXPECT_EQ(c.whole16, wholeResult(toWhole16(c.value))) << c.value;
    EXPECT_EQ(c.whole32, wholeResult(toWhole32(c.value))) << c.value;
  }
}

TEST(WholeNumbers, FloorOf) {
  EXPECT_EQ(2.0, floorOf(2.7));
  // Cutting off the fraction would give 0 here; the floor goes down to -1.
  EXPECT_EQ(-1.0, floorOf(-0.5));
  EXPECT_EQ(4.0, floorOf(4));
}

}  // namespace
}  // namespace qv

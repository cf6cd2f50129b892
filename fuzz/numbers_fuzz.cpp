// The number syntax of answers and of texts, the number format and the whole-number
// conversions, on arbitrary bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/number_format.h"
#include "base/number_syntax.h"
#include "base/numbers.h"
#include "fuzz_check.h"

namespace {

// How many bytes textToNumber looks at behind the leading blanks.
constexpr std::size_t kTextToNumberLength = 128;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A number turned into text and read back keeps its 7 significant digits: it differs by at
// most half a unit of the seventh digit and the rounding to single precision. (Reading the
// text again need not give the same real: 7 digits do not single out every real.)
void checkFormatRoundTrip(float value) {
  if (!std::isfinite(value)) {
    return;
  }
  const std::string text = qv::numberToText(value);
  QV_FUZZ_CHECK(!text.empty() && (text[0] == ' ' || text[0] == '-'));
  const qv::NumberAnswer answer = qv::parseNumberAnswer(text);
  QV_FUZZ_CHECK(answer.syntax == qv::AnswerSyntax::value);
  const qv::Outcome<qv::Real> again = qv::textToNumber(text);
  QV_FUZZ_CHECK(again.ok());
  QV_FUZZ_CHECK(again.value == answer.value);
  const double error = std::fabs(static_cast<double>(again.value) - value);
  QV_FUZZ_CHECK(error <= 6e-7 * std::fabs(value) + 1e-45);
}

// The conversions answer every double, NaN and infinities included, without undefined
// behaviour; a result they give lies in range and is the nearest whole number.
void checkConversions(double value) {
  const qv::Outcome<int> whole16 = qv::toWhole16(value);
  if (whole16.ok()) {
    QV_FUZZ_CHECK(whole16.value >= -32768 && whole16.value <= 32767);
    QV_FUZZ_CHECK(std::fabs(value - whole16.value) <= 0.5);
  } else {
    QV_FUZZ_CHECK(whole16.failure == qv::Failure::overflow);
  }
  const qv::Outcome<std::int32_t> whole32 = qv::toWhole32(value);
  if (whole32.ok()) {
    QV_FUZZ_CHECK(std::fabs(value - whole32.value) <= 0.5);
  } else {
    QV_FUZZ_CHECK(whole32.failure == qv::Failure::overflow);
  }
  if (whole16.ok()) {
    QV_FUZZ_CHECK(whole32.ok() && whole32.value == whole16.value);
  }
  (void)qv::floorOf(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  const qv::NumberAnswer answer = qv::parseNumberAnswer(line);
  const qv::Outcome<qv::Real> number = qv::textToNumber(line);
  if (answer.syntax == qv::AnswerSyntax::value) {
    QV_FUZZ_CHECK(std::isfinite(answer.value));
    checkFormatRoundTrip(answer.value);
    checkConversions(answer.value);
    // A whole line that holds the syntax is also read whole by textToNumber, as long as it
    // is short enough to be looked at whole.
    std::size_t start = 0;
    while (start < line.size() && isBlank(line[start])) {
      ++start;
    }
    if (line.size() - start <= kTextToNumberLength) {
      QV_FUZZ_CHECK(number.ok() && number.value == answer.value);
    }
  } else {
    QV_FUZZ_CHECK(answer.value == 0);
  }
  if (number.ok()) {
    QV_FUZZ_CHECK(std::isfinite(number.value));
    checkFormatRoundTrip(number.value);
  } else {
    QV_FUZZ_CHECK(number.failure == qv::Failure::overflow);
  }

  // The raw bytes as numbers: every bit pattern, NaN and infinities included.
  if (size >= sizeof(double)) {
    double raw = 0;
    std::memcpy(&raw, data, sizeof raw);
    checkConversions(raw);
    qv::numberToText(raw);
  }
  if (size >= sizeof(float)) {
    float raw = 0;
    std::memcpy(&raw, data + size - sizeof raw, sizeof raw);
    checkFormatRoundTrip(raw);
    checkConversions(raw);
  }
  return 0;
}

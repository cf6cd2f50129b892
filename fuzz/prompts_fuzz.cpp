// The text syntax of answers, piped answers, and prompts on the screen model shown through the
// terminal renderer, on arbitrary lines. Checked: what a text answer gives back lies in the line
// as typed and keeps the syntax's promises; quoting any text without a quote gives it back
// unchanged; a piped answer is its line in PC characters, less a carriage return before the
// line feed, a line longer than 255 characters is refused and ends the answers, a UTF-8 mark at
// the start is skipped and a UTF-16 one refuses all, however the input comes in pieces, and its
// name for the
// file system leads back to it and holds no byte below 128 that the answer lacks; the screen's
// cursor stays on the screen; the bytes for the terminal hold no control byte beyond the
// renderer's own sequences, whatever the answers and prompts hold.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "console/prompts.h"
#include "console/screen_model.h"
#include "fuzz_check.h"
#include "support/console_fakes.h"
#include "terminal/terminal_renderer.h"
#include "terminal_stream.h"
#include "transcript/piped_answers.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void checkTextSyntax(std::string_view line) {
  const std::optional<qv::Text> answer = qv::readTextAnswer(line);
  std::size_t start = 0;
  while (start < line.size() && isBlank(line[start])) {
    ++start;
  }
  const std::string_view rest = line.substr(start);
  const bool quoted = !rest.empty() && rest.front() == '"';
  if (!answer) {
    // Only an unquoted comma, or something other than blanks behind the closing quote.
    QV_FUZZ_CHECK(quoted || rest.find(',') != std::string_view::npos);
    return;
  }
  QV_FUZZ_CHECK(rest.find(*answer) != std::string_view::npos);
  if (quoted) {
    QV_FUZZ_CHECK(answer->find('"') == qv::Text::npos);
  } else {
    QV_FUZZ_CHECK(answer->find(',') == qv::Text::npos);
    QV_FUZZ_CHECK(answer->empty() || (answer->back() != ' ' && !isBlank(answer->front())));
  }
  if (line.find('"') == std::string_view::npos) {
    const std::string inQuotes = "\"" + std::string(line) + "\"";
    QV_FUZZ_CHECK(qv::readTextAnswer(inQuotes) == qv::Text(line));
  }
}

void checkFileSystemName(const qv::Text& answer) {
  const std::string name = qv::fileSystemNameOf(answer);
  QV_FUZZ_CHECK(qv::pcTextOf(name) == answer);
  for (const char byte : name) {
    QV_FUZZ_CHECK(static_cast<unsigned char>(byte) >= 0x80 || answer.find(byte) != qv::Text::npos);
  }
}

// The input in pieces whose sizes its own bytes choose, so that lines and UTF-8 sequences are
// split between reads.
void checkPipedAnswers(std::string_view input) {
  qv::test::FakeInput pieces;
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t size = 1 + static_cast<unsigned char>(input[at]) % 7;
    pieces.add(std::string(input.substr(at, size)));
    at += size;
  }
  qv::test::NullOutput output;
  qv::ScreenModel screen(output);
  qv::PipedAnswers answers(pieces);
  std::size_t start = 0;
  // A UTF-8 mark at the start is skipped; a UTF-16 mark there refuses the whole input.
  if (input.starts_with("\xEF\xBB\xBF")) {
    start = 3;
  } else if (input.starts_with("\xFF\xFE") || input.starts_with("\xFE\xFF")) {
    QV_FUZZ_CHECK(answers.readAnswer(screen, output).end == qv::AnswerEnd::refused);
    return;
  }
  for (;;) {
    const qv::TypedAnswer answer = answers.readAnswer(screen, output);
    if (start >= input.size()) {
      QV_FUZZ_CHECK(answer.end == qv::AnswerEnd::endOfInput);
      return;
    }
    const std::size_t end = std::min(input.find('\n', start), input.size());
    std::string expected = qv::pcTextOf(input.substr(start, end - start));
    if (!expected.empty() && expected.back() == '\r') {
      expected.pop_back();
    }
    // A line longer than any answer is refused, with nothing of it taken, and ends the run.
    if (expected.size() > qv::kAnswerLimit) {
      QV_FUZZ_CHECK(answer.end == qv::AnswerEnd::refused);
      QV_FUZZ_CHECK(answer.line.empty());
      return;
    }
    QV_FUZZ_CHECK(answer.end == qv::AnswerEnd::entered);
    QV_FUZZ_CHECK(answer.line == expected);
    checkFileSystemName(answer.line);
    start = end + 1;
  }
}

void checkCursor(const qv::ScreenModel& screen) {
  QV_FUZZ_CHECK(screen.cursorRow() >= 1 && screen.cursorRow() <= qv::ScreenModel::kScrollingRows);
  QV_FUZZ_CHECK(screen.cursorColumn() >= 1 && screen.cursorColumn() <= qv::ScreenModel::kBehindRow);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::deque<std::string> lines;
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    lines.emplace_back(input.substr(start, std::min<std::size_t>(end - start, 255)));
    start = end + 1;
  }
  for (const std::string& line : lines) {
    checkTextSyntax(line);
  }
  checkPipedAnswers(input);

  std::string written;
  qv::TerminalRenderer renderer([&written](std::string_view bytes) { written += bytes; });
  qv::ScreenModel screen(renderer);
  // The first line is the prompt, the others the answers; each prompt asks until an answer
  // holds, alternately as text and as a number, with the colours changed in between.
  const std::string prompt = lines.front();
  lines.pop_front();
  int colour = 0;
  while (!lines.empty()) {
    (void)screen.setColours(colour % 32, colour % 16);
    ++colour;
    const qv::ReadAnswerLine readLine = [&]() -> qv::Text {
      qv::Text line = lines.empty() ? "0" : lines.front();
      if (!lines.empty()) {
        lines.pop_front();
      }
      const qv::Cell lead = screen.cellBeforeCursor();
      renderer.showAnswer(
          qv::AnswerView{lead, std::max(1, screen.cursorColumn() - 1), line, line.size() / 2});
      renderer.rewindAnswer();
      screen.printRaw(line);
      checkCursor(screen);
      return line;
    };
    if (colour % 2 == 0) {
      (void)qv::askTextOn(screen, prompt, readLine);
    } else {
      (void)qv::askNumberOn(screen, prompt, readLine);
    }
    checkCursor(screen);
    screen.printItem(prompt);
    screen.printInField(prompt, 2);
    checkCursor(screen);
  }
  renderer.flush();
  checkTerminalStream(written);
  return 0;
}

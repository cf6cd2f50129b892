/*
 * Asks for a text or a number until the typed line can be read. Each round prints the prompt, gets
 * a line through the callback, ends the row and parses; only a good parse leaves the loop, so a
 * caller never sees a broken answer.
 */
#include "console/prompts.h"

#include "base/number_syntax.h"

namespace qv {
namespace {

// The blanks a text answer may have before it, and behind its closing quote.
bool isAnswerBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void printPrompt(ScreenModel& screen, const Text& prompt) {
  // A prompt simply wraps at the right edge: it is not an item of the fit rule.
  screen.printRaw(prompt + "? ");
}

void redoFromStart(ScreenModel& screen) {
  screen.printRaw("Redo from start");
  screen.endLine();
}

}  // namespace

std::optional<Text> readTextAnswer(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && isAnswerBlank(line[start])) {
    ++start;
  }
  const std::string_view rest = line.substr(start);
  if (!rest.empty() && rest.front() == '"') {
    const std::size_t closing = rest.find('"', 1);
    // Without a closing quote the rest of the line is the text, commas and trailing spaces
    // included.
    if (closing == std::string_view::npos) {
      return Text(rest.substr(1));
    }
    for (const char c : rest.substr(closing + 1)) {
      if (!isAnswerBlank(c)) {
        return std::nullopt;
      }
    }
    // For "a b" in quotes, closing is 4, so the 3 characters from position 1 are taken.
    return Text(rest.substr(1, closing - 1));
  }
  if (rest.find(',') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t end = rest.find_last_not_of(' ');
  // Nothing but blanks, or an empty line, gives the empty text, which is a valid answer.
  return Text(rest.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

Text askTextOn(ScreenModel& screen, const Text& prompt, const ReadAnswerLine& readLine) {
  for (;;) {
    printPrompt(screen, prompt);
    const Text line = readLine();
    screen.endLine();
    const std::optional<Text> answer = readTextAnswer(line);
    if (answer) {
      return *answer;
    }
    // The answer's row has ended already, so this second line end leaves the empty row.
    screen.endLine();
    redoFromStart(screen);
  }
}

Real askNumberOn(ScreenModel& screen, const Text& prompt, const ReadAnswerLine& readLine) {
  for (;;) {
    printPrompt(screen, prompt);
    const Text line = readLine();
    screen.endLine();
    const NumberAnswer answer = parseNumberAnswer(line);
    if (answer.syntax == AnswerSyntax::value) {
      return answer.value;
    }
    screen.endLine();
    if (answer.syntax == AnswerSyntax::overflow) {
      screen.printRaw("Overflow");
      screen.endLine();
    }
    redoFromStart(screen);
  }
}

}  // namespace qv

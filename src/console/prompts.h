#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "base/numbers.h"
#include "base/texts.h"
#include "console/screen_model.h"

namespace qv {

// The longest answer the line editor takes.
constexpr std::size_t kAnswerLimit = 255;

// How a line typed at a text prompt reads: blanks before it skipped; a leading double quote
// takes the text to the next quote (only blanks may follow it); otherwise the text up to the
// end without its trailing spaces. Nothing when the line breaks the syntax (an unquoted comma).
std::optional<Text> readTextAnswer(std::string_view line);

// Reads one answer line: the line editor, its echo printed into the screen. It ends the run
// itself (throws RunEnded) on a break or the end of the input.
using ReadAnswerLine = std::function<Text()>;

// Prints the prompt and "? ", reads a line, ends it, and asks again until the line holds the
// text syntax (or the number syntax): a broken answer prints an empty row and "Redo from
// start", a number too large "Overflow" before that.
Text askTextOn(ScreenModel& screen, const Text& prompt, const ReadAnswerLine& readLine);
Real askNumberOn(ScreenModel& screen, const Text& prompt, const ReadAnswerLine& readLine);

}  // namespace qv

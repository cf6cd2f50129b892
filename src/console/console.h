#pragma once

#include <optional>
#include <string>

#include "base/failure.h"
#include "base/numbers.h"
#include "base/texts.h"

namespace qv {

// The 16 colours of the PC text palette. A foreground of 16..31 is colour n - 16, blinking.
enum PcColour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// What printText and printNumber do after the item: end the line, or leave the cursor behind
// the item.
inline constexpr bool kEndsLine = true;
inline constexpr bool kStaysOnLine = false;

// The text console of 80 columns with 16 colours, prompts and a tone, as every procedure
// sees it. The screen's semantics live behind this; the terminal device is elsewhere.
class Console {
 public:
  virtual ~Console() = default;

  // Fills rows 1..24 with blanks in the current background; cursor to row 1, column 1.
  virtual void clearScreen() = 0;
  // Sets the given colours and keeps the other; illegalFunctionCall (and no change) outside
  // 0..31 / 0..15.
  [[nodiscard]] virtual Failure setColours(std::optional<int> foreground,
                                           std::optional<int> background) = 0;
  // One item under the fit rule; then the line is ended when endsLine is set.
  virtual void printText(const Text& text, bool endsLine) = 0;
  // The number format followed by one blank, as one item.
  virtual void printNumber(double value, bool endsLine) = 0;
  // Exactly width characters, cut or padded with blanks, without the fit rule.
  virtual void printInField(const Text& text, int width) = 0;
  virtual void endLine() = 0;
  // Starts a tone after any tone still sounding has ended; illegalFunctionCall for a
  // frequency of 1..36, below 0 or above 32767, a negative duration or one that rounds to
  // 65536 ticks or more.
  [[nodiscard]] virtual Failure playTone(int frequencyHz, double durationTicks) = 0;
  // Prints the prompt and "? ", reads one answer, asks again after a bad one. A break, or the
  // end of the input, ends the run from here (endRun, which does not return).
  virtual Text askText(const Text& prompt) = 0;
  virtual Real askNumber(const Text& prompt) = 0;
  // Ends the run after a failure that cannot be trapped: the message text of the code and the
  // location on a row of their own, then endRun with exit status 255.
  [[noreturn]] virtual void failUntrapped(Failure failure, const Text& location) = 0;
  // Writes out everything printed so far, before a file is changed: output that cannot be
  // written then ends the run before the change rather than after it.
  virtual void writeOut() = 0;
  // Cuts off a tone still sounding and writes out what is buffered; used at the run's end.
  virtual void finish() = 0;
  // One line for whoever started the run, beside the dialogue: on the standard error when that
  // is not the terminal the dialogue is drawn on, nowhere otherwise. The line is given without
  // its line end. Never fails: a line that cannot be written is dropped.
  virtual void tellCaller(const std::string& line) = 0;
};

}  // namespace qv

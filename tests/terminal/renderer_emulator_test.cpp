// Random sessions of prints, clears and answers typed with the editing keys, shown through the
// terminal renderer on the libvterm terminal emulator: after every step the terminal shows
// what the screen model holds, cell by cell, with the cursor where the model has it. The
// sessions run past the bottom row, so the terminal's own scrolling is compared too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "console/console.h"
#include "console/screen_console.h"
#include "console/screen_model.h"
#include "console/tones.h"
#include "support/console_fakes.h"
#include "support/run_end_throws.h"
#include "support/terminal_emulator.h"
#include "terminal/keyboard_answers.h"
#include "terminal/terminal_renderer.h"
#include "terminal/terminal_width.h"

namespace qv {
namespace {

using test::decodeUtf8;
using test::exitStatusOf;
using test::FakeClock;
using test::FakeInput;
using test::RecordingTone;
using test::ScreenCell;
using test::TerminalEmulator;
using test::utf8Of;

constexpr int kSessions = 60;
constexpr int kStepsPerSession = 40;
// What is typed at a text prompt: anything but a comma or a quote, so that the answer is
// taken as it is.
constexpr const char* kAnswerCharacters = "0123456789.E-+ abcxyz";

// The keyboard's console on a terminal that the emulator stands for.
struct TerminalBench {
  TerminalEmulator terminal;
  TerminalRenderer renderer{[this](std::string_view bytes) { terminal.feed(bytes); }};
  FakeClock clock;
  FakeInput input{&clock};
  KeyboardAnswers answers{input, clock};
  RecordingTone tone;
  Tones tones{clock, tone, [this] { renderer.flush(); }};
  ScreenConsole console{renderer, answers, tones, kGivesScreenBackAtOnce};
};

// Where the terminal differs from the model, empty when it shows the same. The terminal
// scrolls at its row 25 and the model at its row 24, so their rows are matched from the
// cursor's row. A blank shows no foreground, and the terminal has eight backgrounds.
std::string differences(const ScreenModel& model, const TerminalEmulator& terminal) {
  std::ostringstream found;
  const int modelColumn = std::min(model.cursorColumn(), ScreenModel::kColumns);
  const test::CursorState cursor = terminal.cursor();
  if (cursor.column != modelColumn) {
    found << "cursor in column " << cursor.column << ", the model's in " << modelColumn << "\n";
  }
  const int rowShift = cursor.row - model.cursorRow();
  for (int row = 1; row <= ScreenModel::kScrollingRows; ++row) {
    const int terminalRow = row + rowShift;
    if (terminalRow < 1 || terminalRow > TerminalEmulator::kRows) {
      continue;
    }
    for (int column = 1; column <= ScreenModel::kColumns; ++column) {
      const Cell& expected = model.cellAt(row, column);
      const std::u32string glyph = decodeUtf8(glyphOf(expected.byte));
      const ScreenCell shown = terminal.cell(terminalRow, column);
      const bool blank = glyph == U" ";
      const bool same = shown.chars == glyph && shown.background == expected.background % 8 &&
                        (blank || (shown.foreground == expected.foreground % 16 &&
                                   shown.blink == (expected.foreground >= 16)));
      if (!same) {
        found << "model row " << row << ", column " << column << ": byte " << int{expected.byte}
              << " in " << int{expected.foreground} << " on " << int{expected.background}
              << "; terminal row " << terminalRow << " shows \"" << utf8Of(shown.chars) << "\" in "
              << shown.foreground << (shown.blink ? " blinking" : "") << " on " << shown.background
              << "\n";
        return found.str();
      }
    }
  }
  return found.str();
}

// A session of random steps, each told in the log.
class RandomSession {
 public:
  // A prompt asked again after a bad answer finds an empty answer waiting: the input never
  // ends, so every session runs all its steps.
  explicit RandomSession(unsigned seed) : random_(seed) {
    bench_.input.onRead = [this] {
      if (bench_.input.timeouts.size() > chunksQueued_) {
        queue("\r");
      }
    };
  }

  // Runs the steps and compares after each; the first difference fails the test.
  void run() {
    clear();
    if (!matches()) {
      return;
    }
    for (int step = 0; step < kStepsPerSession; ++step) {
      const std::optional<int> ended = exitStatusOf([this] { takeStep(); });
      if (!matches() || ended) {
        return;
      }
    }
  }

 private:
  int upTo(int limit) { return std::uniform_int_distribution<int>(0, limit)(random_); }

  std::string randomText(int maxLength) {
    std::string text(static_cast<std::size_t>(upTo(maxLength)), ' ');
    for (char& byte : text) {
      byte = static_cast<char>(upTo(255));
    }
    return text;
  }

  // The background is changed only for a field that stays on its row, and is black again
  // right after it, as the program does for the map's cells: a terminal shows the blanks of
  // a row that scrolls in, and those an answer leaves behind when it gets shorter, in the
  // background in force then, where the model keeps the blanks it had.
  void takeStep() {
    if (upTo(3) == 0) {
      const int foreground = upTo(31);
      log_ << "colour " << foreground << "\n";
      (void)bench_.console.setColours(foreground, std::nullopt);
    }
    switch (upTo(10)) {
      case 0:
      case 1:
      case 2: {
        const std::string text = randomText(upTo(4) == 0 ? 200 : 30);
        const bool endsLine = upTo(1) == 0;
        log_ << "print " << text.size() << " bytes" << (endsLine ? ", line ended" : "") << "\n";
        bench_.console.printText(text, endsLine);
        break;
      }
      case 3: {
        const int width = upTo(90);
        log_ << "field of " << width << "\n";
        bench_.console.printInField(randomText(40), width);
        break;
      }
      case 4:
        log_ << "line end\n";
        bench_.console.endLine();
        break;
      case 5:
        if (upTo(3) == 0) {
          clear();
        } else {
          log_ << "number\n";
          bench_.console.printNumber(upTo(100000) / 8.0 - 5000, upTo(1) == 0);
        }
        break;
      case 6:
      case 7:
      case 8: {
        const std::string prompt = std::string(static_cast<std::size_t>(upTo(90)), 'p');
        if (upTo(4) == 0) {
          typeAnswer("a,b");  // most likely a comma, and so "Redo from start"
        }
        typeAnswer(kAnswerCharacters);
        log_ << "text prompt of " << prompt.size() << "\n";
        log_ << "  answered \"" << bench_.console.askText(prompt) << "\"\n";
        break;
      }
      case 9: {
        const int column = bench_.console.screen().cursorColumn();
        const int width =
            column <= ScreenModel::kColumns ? upTo(ScreenModel::kColumns + 1 - column) : 0;
        const int foreground = upTo(31);
        const int background = upTo(15);
        log_ << "field of " << width << " in " << foreground << " on " << background << "\n";
        (void)bench_.console.setColours(foreground, background);
        bench_.console.printInField(randomText(width), width);
        (void)bench_.console.setColours(std::nullopt, kBlack);
        break;
      }
      default: {
        typeAnswer("0123456789");
        log_ << "number prompt\n";
        log_ << "  answered " << bench_.console.askNumber("n") << "\n";
        break;
      }
    }
  }

  // Queues the keys of one answer: characters, the editing keys, now and then a long run of
  // characters (past the row, up to the editor's limit), with pauses in which the typing so
  // far is redrawn; Enter last.
  void typeAnswer(std::string_view characters) {
    static const char* const kEditingKeys[] = {
        "\x1b[D", "\x1b[C", "\x1b[H", "\x1b[F", "\x1b[2~", "\x1b[3~", "\x7f", "\xc3\xa9",
    };
    const int groups = upTo(6);
    for (int group = 0; group < groups; ++group) {
      std::string keys;
      const int count = upTo(3) == 0 ? upTo(300) : upTo(8);
      for (int k = 0; k < count; ++k) {
        if (upTo(3) == 0) {
          keys += kEditingKeys[upTo(7)];
        } else {
          keys +=
              characters[static_cast<std::size_t>(upTo(static_cast<int>(characters.size()) - 1))];
        }
      }
      log_ << "  keys \"" << keys << "\"\n";
      queue(keys);
      queue("");  // a pause: the typing so far is drawn
    }
    queue("\r");
  }

  void queue(std::string bytes) {
    bench_.input.add(std::move(bytes));
    ++chunksQueued_;
  }

  void clear() {
    log_ << "clear\n";
    bench_.console.clearScreen();
  }

  bool matches() {
    bench_.renderer.flush();
    const std::string found = differences(bench_.console.screen(), bench_.terminal);
    if (!found.empty()) {
      ADD_FAILURE() << found << "after:\n" << log_.str() << bench_.terminal.screenDump();
    }
    return found.empty();
  }

  std::mt19937 random_;
  TerminalBench bench_;
  std::size_t chunksQueued_ = 0;
  std::ostringstream log_;
};

TEST(TerminalRenderer, RandomSessionsShowTheScreenModelCellByCell) {
  for (unsigned seed = 1; seed <= kSessions; ++seed) {
    SCOPED_TRACE("session " + std::to_string(seed));
    RandomSession(seed).run();
    if (HasFailure()) {
      return;
    }
  }
}

// The terminal's width as a test sets it before the first answer.
struct TestWidth : TerminalWidth {
  std::optional<int> takeChanged() override { return std::exchange(changed, std::nullopt); }
  std::optional<int> changed;
};

// Answers typed at a prompt with random edits on a terminal narrower than the screen: once
// the answer is taken, the terminal shows each of the screen's rows cut at its width, the
// rest of every row and everything below blank (nothing of a longer answer left behind), and
// the cursor below.
TEST(TerminalRenderer, RandomAnswersOnANarrowTerminalShowWhatIsTaken) {
  constexpr int kRows = 60;
  static const char* const kEditingKeys[] = {
      "\x1b[D", "\x1b[C", "\x1b[H", "\x1b[F", "\x1b[2~", "\x1b[3~", "\x7f", "\xc3\xa9",
  };
  constexpr std::string_view kCharacters = "0123456789abcxyzE.-+";
  std::mt19937 random(7);
  const auto upTo = [&random](int limit) {
    return std::uniform_int_distribution<int>(0, limit)(random);
  };
  for (int session = 1; session <= 80; ++session) {
    const int width = 8 + upTo(72);
    const int promptLength = upTo(85);
    SCOPED_TRACE("session " + std::to_string(session) + ": width " + std::to_string(width) +
                 ", prompt of " + std::to_string(promptLength));
    TerminalEmulator terminal({}, kRows, width);
    TerminalRenderer renderer([&terminal](std::string_view bytes) { terminal.feed(bytes); });
    FakeClock clock;
    FakeInput input{&clock};
    TestWidth told;
    told.changed = width;
    KeyboardAnswers answers{input, clock, noJobControl(), told};
    RecordingTone tone;
    Tones tones{clock, tone, [&renderer] { renderer.flush(); }};
    ScreenConsole console{renderer, answers, tones, kGivesScreenBackAtOnce};
    console.clearScreen();
    std::string log;
    for (int group = upTo(6); group >= 0; --group) {
      std::string keys;
      const int count = upTo(3) == 0 ? upTo(300) : upTo(8);
      for (int k = 0; k < count; ++k) {
        keys += upTo(3) == 0 ? std::string(kEditingKeys[upTo(7)])
                             : std::string(1, kCharacters[static_cast<std::size_t>(
                                                  upTo(static_cast<int>(kCharacters.size()) - 1))]);
      }
      log += "keys \"" + keys + "\"\n";
      input.add(keys);
      input.addTimeout();  // a pause: the typing so far is drawn
    }
    input.add("\r");
    const Text answer = console.askText(std::string(static_cast<std::size_t>(promptLength), 'p'));
    renderer.flush();
    SCOPED_TRACE(log + "answered \"" + answer + "\"\n" + terminal.screenDump());

    // The prompt, "? " and the answer, cut into the screen's rows of 80, each of those cut at
    // the terminal's width.
    const ScreenModel& model = console.screen();
    const int printed = promptLength + 2 + static_cast<int>(answer.size());
    ASSERT_EQ((printed + ScreenModel::kColumns - 1) / ScreenModel::kColumns + 1, model.cursorRow());
    int terminalRow = 1;
    for (int row = 1; row < model.cursorRow(); ++row) {
      const int length =
          std::min(ScreenModel::kColumns, printed - (row - 1) * ScreenModel::kColumns);
      for (int part = 0; part * width < length; ++part, ++terminalRow) {
        ASSERT_LE(terminalRow, kRows);
        for (int column = 1; column <= width; ++column) {
          const int screenColumn = part * width + column;
          const std::u32string expected =
              screenColumn <= length ? decodeUtf8(glyphOf(model.cellAt(row, screenColumn).byte))
                                     : std::u32string(U" ");
          ASSERT_EQ(utf8Of(expected), utf8Of(terminal.cell(terminalRow, column).chars))
              << "screen row " << row << ", column " << screenColumn << ": terminal row "
              << terminalRow << ", column " << column;
        }
      }
    }
    EXPECT_EQ(terminalRow, terminal.cursor().row);
    EXPECT_EQ(1, terminal.cursor().column);
    for (int row = terminalRow; row <= kRows; ++row) {
      ASSERT_EQ("", terminal.rowText(row)) << "terminal row " << row;
    }
  }
}

}  // namespace
}  // namespace qv

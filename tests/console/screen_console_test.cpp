#include "console/screen_console.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/run_end.h"
#include "support/console_fakes.h"
#include "support/run_end_throws.h"
#include "terminal/keyboard_answers.h"
#include "terminal/terminal_width.h"
#include "transcript/piped_answers.h"
#include "transcript/transcript_output.h"

namespace qv {
namespace {

using test::exitStatusOf;
using test::FakeClock;
using test::FakeInput;
using test::RecordingOutput;
using test::RecordingTone;

// The exit status of the run that run ended; a failure of the test when it returned instead.
int exitStatusOfRun(const std::function<void()>& run) {
  const std::optional<int> status = exitStatusOf(run);
  if (!status) {
    ADD_FAILURE() << "the run did not end";
    // The tests expect 0 or 255, so -1 also makes the caller's comparison fail.
    return -1;
  }
  return *status;
}

// A console reading keys from a keyboard.
struct KeyboardBench {
  // By default finish() asks for a key before the screen is given back; a test of a redirected
  // side passes the other value.
  explicit KeyboardBench(bool offersKeyAtEnd = kOffersKeyAtEnd)
      : console(output, answers, tones, offersKeyAtEnd) {}

  // A row of the screen without its trailing blanks.
  std::string row(int number) const {
    // A blank row gives npos, which wraps to 0 when 1 is added, so the text comes out empty.
    const std::string text = console.screen().rowText(number);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  int endedWith(const std::function<void()>& run) { return exitStatusOfRun(run); }

  FakeClock clock;
  FakeInput input{&clock};
  RecordingOutput output;
  RecordingTone tone;
  Tones tones{clock, tone, [] {}};
  KeyboardAnswers answers{input, clock};
  // The console comes last because it is built from the members above, which must exist before it
  // and outlive it.
  ScreenConsole console;
};

TEST(ScreenConsole, The256thCharacterRingsTheBellAndIsNotTaken) {
  KeyboardBench b;
  b.input.add(std::string(256, 'a') + "\r");
  EXPECT_EQ(std::string(255, 'a'), b.console.askText("quorvanestone rom filename"));
  EXPECT_EQ(1, b.output.bells);
  // 28 columns of prompt, then the answer wraps at the right edge.
  EXPECT_EQ("quorvanestone rom filename? " + std::string(52, 'a'), b.row(1));
  // 52 + 80 + 80 + 43 makes the 255 characters that were taken.
  EXPECT_EQ(std::string(80, 'a'), b.row(2));
  EXPECT_EQ(std::string(80, 'a'), b.row(3));
  EXPECT_EQ(std::string(43, 'a'), b.row(4));
  EXPECT_EQ(5, b.console.screen().cursorRow());
}

TEST(ScreenConsole, OverwriteAtTheLimitButNotInsert) {
  KeyboardBench b;
  // Home puts the cursor on the first character, where b replaces it and the length stays 255.
  // After Ins, the c would make it 256, so the c is refused and rings the one bell.
  b.input.add(std::string(255, 'a') + "\x1b[Hb");
  b.input.add("\x1b[2~c\r");
  EXPECT_EQ("b" + std::string(254, 'a'), b.console.askText("name"));
  EXPECT_EQ(1, b.output.bells);
}

TEST(ScreenConsole, TypedPcCharactersCountOnceTowardsTheLimit) {
  // 256 times e acute, two bytes each in UTF-8: 255 characters are taken, the last one rings.
  KeyboardBench b;
  std::string typed;
  for (int i = 0; i < 256; ++i) {
    // These two bytes decode to the one CP437 character 0x82. If the limit counted bytes, the
    // answer would be full after 127 of them.
    typed += "\xc3\xa9";
  }
  b.input.add(typed + "\r");
  EXPECT_EQ(std::string(255, '\x82'), b.console.askText("name"));
  EXPECT_EQ(1, b.output.bells);
}

TEST(ScreenConsole, EditingKeysThroughTheTerminalsSequences) {
  struct {
    // In the first case two lefts put the cursor on b, Backspace removes a, and x overwrites b,
    // which leaves "xc". Home is given in two spellings, ESC O H and ESC [ 1 ~, and Backspace both
    // as 0x7f and as 0x08.
    std::string keys;
    const char* answer;
  } kCases[] = {
      {"abc\x1b[D\x1b[D\x7fx\r", "xc"},
      {"abc\x1b[D\x1b[3~\r", "ab"},
      {"abc\x1bOH\x1b[2~z\x1b[4~!\r", "zabc!"},
      {"abc\x1b[1~\x1b[C\x08\r", "bc"},
      // Alt+End as urxvt sends it is ignored whole; a lone Esc clears
      {"bad\x1b[D\x1b[D\x1b\x1b[F\r", "bad"},
  };
  for (const auto& c : kCases) {
    KeyboardBench b;
    b.input.add(c.keys);
    EXPECT_EQ(c.answer, b.console.askText("t")) << c.keys.substr(0, 10);
  }
}

TEST(ScreenConsole, CtrlLDrawsThePromptsRowAgainAndTypingGoesOn) {
  KeyboardBench b;
  b.input.add("ab\x0c");
  b.input.add("c\r");
  EXPECT_EQ("abc", b.console.askText("t"));
  EXPECT_EQ(0, b.output.returns);
  // The prompt printed, then drawn again from the row's start with the answer so far; the
  // device is told where the answer starts first, as nothing of it was shown yet.
  EXPECT_EQ(0u, b.output.events.find("t? <flush><answer @0><restart>t? <answer ab@2>"))
      << b.output.events;
  EXPECT_EQ("t? abc", b.row(1));

  // Ctrl-L before any key: the row once, from its start.
  KeyboardBench first;
  first.input.add("\x0c");
  first.input.add("x\r");
  EXPECT_EQ("x", first.console.askText("t"));
  EXPECT_EQ(0u, first.output.events.find("t? <flush><answer @0><restart>t? <answer @0><flush>"))
      << first.output.events;
}

// The terminal's width as a test sets it: each change is told once.
struct SetWidth : TerminalWidth {
  std::optional<int> takeChanged() override { return std::exchange(changed, std::nullopt); }
  std::optional<int> changed;
};

TEST(ScreenConsole, AWidthChangedDuringAnAnswerDrawsTheRowAndTheAnswerAgain) {
  FakeClock clock;
  FakeInput input{&clock};
  RecordingOutput output;
  RecordingTone tone;
  Tones tones{clock, tone, [] {}};
  SetWidth width;
  KeyboardAnswers answers{input, clock, noJobControl(), width};
  ScreenConsole console(output, answers, tones, kOffersKeyAtEnd);
  input.add("ab");
  input.addTimeout();  // the wait a resize ended
  input.add("c\r");
  input.onRead = [&] {
    if (input.timeouts.size() == 2) {
      width.changed = 40;
    }
  };
  EXPECT_EQ("abc", console.askText("t"));
  // Shown, then the new width, the prompt's row again and the answer drawn afresh behind it.
  EXPECT_EQ(0u, output.events.find("t? <flush><answer ab@2><flush><width 40>t? <answer ab@2>"))
      << output.events;

  // A width told before the answer is shown only sets it: nothing is drawn again.
  RecordingOutput before;
  SetWidth narrowed;
  narrowed.changed = 60;
  KeyboardAnswers narrowAnswers{input, clock, noJobControl(), narrowed};
  ScreenConsole narrowConsole(before, narrowAnswers, tones, kOffersKeyAtEnd);
  input.onRead = {};
  input.add("x\r");
  EXPECT_EQ("x", narrowConsole.askText("t"));
  EXPECT_EQ(0u, before.events.find("t? <width 60><flush>")) << before.events;
}

TEST(ScreenConsole, TheTypingModeIsShownWhileAnAnswerIsTyped) {
  using enum TypingMode;
  struct {
    std::string keys;
    // The modes in the order the output is told them; none marks the end of an answer.
    std::vector<TypingMode> modes;
  } kCases[] = {
      {"a\rb\r", {overwrite, none, overwrite, none}},
      {"a\x1b[2~b\x1b[2~c\r\r", {overwrite, insert, overwrite, none, overwrite, none}},
      // Each answer starts overwriting, whatever the one before ended in.
      {"\x1b[2~\r\r", {overwrite, insert, none, overwrite, none}},
      // A break ends the answer too.
      {"\x1b[2~\x03", {overwrite, insert, none}},
  };
  for (const auto& c : kCases) {
    KeyboardBench b;
    // Both questions run inside exitStatusOf because the break in the last case ends the run at
    // the first one. Its list therefore stops after a single none.
    b.input.add(c.keys);
    (void)exitStatusOf([&b] {
      (void)b.console.askText("t");
      (void)b.console.askText("t");
    });
    EXPECT_EQ(c.modes, b.output.modes) << c.keys;
  }
}

TEST(ScreenConsole, LoneEscapeClearsAfterTheWait) {
  KeyboardBench b;
  b.input.add("abc\x1b");
  b.input.addTimeout();
  b.input.add("d\r");
  EXPECT_EQ("d", b.console.askText("t"));
  // The second read follows the ESC byte. It waits just this long, since a terminal sends the rest
  // of a key sequence at once and silence means that Esc was pressed alone.
  EXPECT_EQ(KeyDecoder::kEscapeWait, b.input.timeouts.at(1));
  EXPECT_EQ("t? d", b.row(1));
}

TEST(ScreenConsole, TextAnswersAsTyped) {
  struct {
    std::string keys;
    const char* answer;
  } kCases[] = {
      {"y \r", "y"},        {"\"y \"\r", "y "}, {"y\t\r", "y"},
      {"\"a,b\"\r", "a,b"}, {"Y\r", "Y"},       {"\xc3\xa9.nes\r", "\x82.nes"},
  };
  for (const auto& c : kCases) {
    KeyboardBench b;
    b.input.add(c.keys);
    EXPECT_EQ(c.answer, b.console.askText("t")) << c.keys;
  }
}

TEST(ScreenConsole, UnquotedCommaAsksAgain) {
  KeyboardBench b;
  // Both lines arrive in one read, so the second is already waiting when the comma makes the
  // question come again.
  b.input.add("a,b\r\"a,b\"\r");
  EXPECT_EQ("a,b", b.console.askText("name"));
  EXPECT_EQ("name? a,b", b.row(1));
  EXPECT_EQ("", b.row(2));
  EXPECT_EQ("Redo from start", b.row(3));
  EXPECT_EQ("name? \"a,b\"", b.row(4));
}

TEST(ScreenConsole, PastedAnswersServeTheFollowingPrompts) {
  KeyboardBench b;
  // The line feed behind the second return must not count as another Enter. If it did, the number
  // question would get an empty line and answer 0 instead of 12.
  b.input.add("r\rquorvane.nes\r\n12\r");
  EXPECT_EQ("r", b.console.askText("mode"));
  EXPECT_EQ("quorvane.nes", b.console.askText("rom"));
  EXPECT_EQ(12.0f, b.console.askNumber("level number?"));
  EXPECT_EQ(1u, b.input.timeouts.size()) << "one read for all three";
  EXPECT_EQ("level number?? 12", b.row(3));
  // Nothing was drawn while keys were waiting: each answer was printed once.
  EXPECT_EQ(std::string::npos, b.output.events.find("<answer"));
}

TEST(ScreenConsole, TypingIsShownBeforeTheNextKeyIsAwaited) {
  KeyboardBench b;
  b.input.add("a");
  b.input.add("b\r");
  std::vector<std::string> seenAtRead;
  // The hook runs when the console asks for bytes, so each snapshot is what the user could see
  // while the console waited.
  b.input.onRead = [&b, &seenAtRead] { seenAtRead.push_back(b.output.events); };
  EXPECT_EQ("ab", b.console.askText("t"));
  ASSERT_EQ(2u, seenAtRead.size());
  EXPECT_EQ("t? <flush>", seenAtRead[0]);
  EXPECT_EQ("t? <flush><answer a@1><flush>", seenAtRead[1]);
  // The b and Enter share a read, so b is not drawn on its own: the finished answer is written
  // once, behind the rewind.
  EXPECT_EQ("t? <flush><answer a@1><flush><rewind>ab|", b.output.events);
}

TEST(ScreenConsole, BreakPrintsBehindTheTypedTextAndEndsWith130) {
  KeyboardBench b;
  b.input.add("ab\x03");
  b.input.add("k");
  EXPECT_EQ(130, b.endedWith([&b] { (void)b.console.askText("name"); }));
  EXPECT_EQ("name? ab*Break*", b.row(1));
  b.console.finish();
  EXPECT_EQ("Hit any key to return to system", b.row(2));
  EXPECT_EQ(3, b.console.screen().cursorRow());
  EXPECT_EQ(2u, b.input.timeouts.size()) << "one key awaited";
  b.console.finish();
  EXPECT_EQ(2u, b.input.timeouts.size()) << "once only";
}

// A window that closes with the run: every end that has not waited for a key yet waits for
// one; after a break its own wait is the only one.
TEST(ScreenConsole, AWindowThatClosesWithTheRunWaitsForAKeyOnceAtEveryEnd) {
  {
    // The normal end, behind the map's last row.
    KeyboardBench b;
    b.console.waitBeforeWindowCloses();
    b.console.printText("the map's last row", true);
    b.input.add("k");
    b.console.finish();
    EXPECT_EQ("the map's last row", b.row(1));
    EXPECT_EQ(kCloseWindowMessage, b.row(2));
    EXPECT_EQ(3, b.console.screen().cursorRow());
    EXPECT_EQ(1u, b.input.timeouts.size()) << "one key awaited";
  }
  {
    // A message that leaves the line open is ended first.
    KeyboardBench b;
    b.console.waitBeforeWindowCloses();
    b.console.printText("PLEASE RUN QVPREP.EXE FIRST!", false);
    b.input.add("k");
    b.console.finish();
    EXPECT_EQ(kCloseWindowMessage, b.row(2));
  }
  {
    // After the break's "Hit any key", nothing more.
    KeyboardBench b;
    b.console.waitBeforeWindowCloses();
    b.input.add("\x03");
    b.input.add("k");
    EXPECT_EQ(130, b.endedWith([&b] { (void)b.console.askText("name"); }));
    b.console.finish();
    EXPECT_EQ("Hit any key to return to system", b.row(2));
    EXPECT_EQ("", b.row(3));
    EXPECT_EQ(2u, b.input.timeouts.size()) << "one key awaited";
  }
  {
    // Without a window to close, the run ends at once.
    KeyboardBench b;
    b.console.printText("the map's last row", true);
    b.console.finish();
    EXPECT_EQ("", b.row(2));
    EXPECT_EQ(0u, b.input.timeouts.size());
  }
}

TEST(ScreenConsole, AKeyThatMeansNothingToTheEditorStillEndsTheWait) {
  // Ctrl-G, a function key, a lone Esc: each is a key press at "Hit any key", read whole (in
  // the bytes as they come, one a read from a terminal) and nothing after it.
  struct {
    std::vector<std::string> chunks;
    std::size_t reads;  // the break's, then the key's
  } kCases[] = {
      {{"\x07"}, 2},
      {{"\x1bOP"}, 2},
      {{"\x1b[15~"}, 2},
      {{"\x1b", "O", "P"}, 4},
      {{"\x1b", "[", "1", "5", "~"}, 6},
      {{"\xc3", "\xa9"}, 3},
      // A lone Esc is known for one by the wait behind it.
      {{"\x1b", ""}, 3},
  };
  for (const auto& c : kCases) {
    KeyboardBench b;
    b.input.add("\x03");
    for (const std::string& chunk : c.chunks) {
      if (chunk.empty()) {
        b.input.addTimeout();
      } else {
        b.input.add(chunk);
      }
    }
    b.input.add("k");
    EXPECT_EQ(130, b.endedWith([&b] { (void)b.console.askText("name"); }));
    b.console.finish();
    EXPECT_EQ(c.reads, b.input.timeouts.size()) << "key " << c.chunks[0].substr(1);
  }
}

TEST(ScreenConsole, BreakWithARedirectedSideDoesNotWaitForAKey) {
  KeyboardBench b(kGivesScreenBackAtOnce);
  b.input.add("\x03");
  EXPECT_EQ(130, b.endedWith([&b] { (void)b.console.askNumber("level number?"); }));
  b.console.finish();
  EXPECT_EQ("level number?? *Break*", b.row(1));
  EXPECT_EQ("", b.row(2));
  EXPECT_EQ(2, b.console.screen().cursorRow());
  EXPECT_EQ(1u, b.input.timeouts.size());
}

TEST(ScreenConsole, EndOfInputEndsTheRunWithTheFinalReport) {
  KeyboardBench b;
  // No Enter follows, so the end of input must not turn the typed 1 into an answer.
  b.input.add("1");
  EXPECT_EQ(255, b.endedWith([&b] { (void)b.console.askNumber("level number?"); }));
  EXPECT_EQ("level number?? 1", b.row(1).substr(0, 16));
  EXPECT_EQ("Input past end of file at prompt \"level number?\"", b.row(2));
  EXPECT_EQ(3, b.console.screen().cursorRow());
}

TEST(ScreenConsole, UntrappedFailureWaitsForAKeyAfterDroppingTypeAhead) {
  KeyboardBench b;
  // Text typed before the failure must not count as the key press. It is read and dropped until a
  // read times out, and k then ends the wait, which makes three reads.
  b.input.add("typed ahead");
  b.input.addTimeout();
  b.input.add("k");
  EXPECT_EQ(255, b.endedWith([&b] { b.console.failUntrapped(Failure::overflow, " in step x"); }));
  b.console.finish();
  EXPECT_EQ("Overflow in step x", b.row(2));
  EXPECT_EQ("Hit any key to return to system", b.row(4));
  EXPECT_EQ(3u, b.input.timeouts.size());
}

TEST(ScreenConsole, PrintsUnderTheFitRuleAndTheNumberFormat) {
  KeyboardBench b;
  b.console.printText(std::string(39, '-'), false);
  // Behind 39 dashes there are 41 columns left, too few for 45 characters, so the item starts a
  // new row.
  b.console.printText(std::string(45, 'x'), false);
  EXPECT_EQ(std::string(39, '-'), b.row(1));
  EXPECT_EQ(std::string(45, 'x'), b.row(2));
  b.console.endLine();
  b.console.printText("ERROR CODE", false);
  // A number that is not negative gets a blank in the place of its sign, hence "ERROR CODE 5" from
  // two calls. The minus of -2 below fills that place, which gives "ab-2" without a gap.
  b.console.printNumber(5, true);
  EXPECT_EQ("ERROR CODE 5", b.row(3));
  EXPECT_EQ(' ', b.console.screen().cellAt(3, 13).byte);
  b.console.printInField("abc", 2);
  b.console.printNumber(-2, false);
  EXPECT_EQ("ab-2", b.row(4));
  EXPECT_EQ(Failure::illegalFunctionCall, b.console.setColours(32, std::nullopt));
  // 36 and 37 lie on either side of the lowest first argument that is taken.
  EXPECT_EQ(Failure::illegalFunctionCall, b.console.playTone(36, 1));
  EXPECT_EQ(Failure::none, b.console.playTone(37, 1));
}

TEST(ScreenConsole, ColoursStayInForceAcrossPrompts) {
  KeyboardBench b;
  ASSERT_EQ(Failure::none, b.console.setColours(kCyan, kBlue));
  b.input.add("x\r");
  (void)b.console.askText("t");
  EXPECT_EQ((Cell{'t', kCyan, kBlue}), b.console.screen().cellAt(1, 1));
  // Column 4 is the first behind "t? ", so this cell belongs to the echoed answer and not to the
  // prompt.
  EXPECT_EQ((Cell{'x', kCyan, kBlue}), b.console.screen().cellAt(1, 4));
  b.console.printText("after", false);
  EXPECT_EQ((Cell{'a', kCyan, kBlue}), b.console.screen().cellAt(2, 1));
}

// A console reading lines of a redirected input, writing a transcript.
struct PipeBench {
  explicit PipeBench(std::string bytes) { input.add(std::move(bytes)); }

  int endedWith(const std::function<void()>& run) { return exitStatusOfRun(run); }
  std::string transcript() {
    // Flushed first, so that text the output may still hold is part of the result.
    output.flush();
    return written;
  }

  FakeClock clock;
  FakeInput input{&clock};
  std::string written;
  TranscriptOutput output{[this](std::string_view bytes) { written += bytes; }};
  RecordingTone tone;
  Tones tones{clock, tone, [] {}};
  PipedAnswers answers{input};
  std::string toCaller;
  ScreenConsole console{output, answers, tones, kGivesScreenBackAtOnce,
                        [this](std::string_view line) { toCaller += line; }};
};

TEST(ScreenConsole, PipedLinesAreAnswersEchoedAsTyped) {
  // The last line has no line feed and is still an answer. The question after it is the one that
  // meets the end of the input and ends the run with 255.
  PipeBench p("y\r\n300\nlast");
  EXPECT_EQ("y", p.console.askText("change?"));
  EXPECT_EQ(300.0f, p.console.askNumber("value"));
  EXPECT_EQ("last", p.console.askText("name"));
  EXPECT_EQ(255, p.endedWith([&p] { (void)p.console.askText("more"); }));
  p.console.finish();
  EXPECT_EQ(
      "change?? y\nvalue? 300\nname? last\nmore? \nInput past end of file at prompt \"more\"\n",
      p.transcript());
}

TEST(ScreenConsole, PipedLinesKeepOtherBytesAndUpTo255OfThem) {
  struct {
    std::string bytes;
    std::string answer;
  } kCases[] = {
      {"a\rb\n", "a\rb"},
      {"\x1b[D\x03\x7f\n", "\x1b[D\x03\x7f"},
      {std::string(255, 'a') + "\r\n", std::string(255, 'a')},
      {std::string(254, 'a') + "\r\n", std::string(254, 'a')},
      {"\n", ""},
      // A last line that ends in a carriage return alone is taken without it.
      {"abc\r", "abc"},
      {std::string(255, 'a') + "\r", std::string(255, 'a')},
  };
  for (const auto& c : kCases) {
    PipeBench p(c.bytes);
    EXPECT_EQ(c.answer, p.console.askText("t")) << c.bytes.size() << " bytes";
  }
  PipeBench p(std::string(255, 'b') + "\n");
  (void)p.console.askText("t");
  EXPECT_EQ("t? " + std::string(77, 'b') + "\n" + std::string(80, 'b') + "\n" +
                std::string(80, 'b') + "\n" + std::string(18, 'b') + "\n",
            p.transcript());
}

// A line longer than any answer ends the run at its question, with nothing of it taken: the
// transcript ends the prompt's row, the caller is told the question and why.
TEST(ScreenConsole, PipedLineLongerThan255CharactersEndsTheRunAtItsQuestion) {
  for (const std::string& line : {std::string(256, 'a'), std::string(255, 'a') + "\r\r",
                                  std::string(300, '0') + "777", std::string(100000, 'b')}) {
    PipeBench p(line + "\nnext\n");
    EXPECT_EQ(255, p.endedWith([&p] { (void)p.console.askText("change time"); })) << line.size();
    p.console.finish();
    EXPECT_EQ("change time? \n", p.transcript());
    EXPECT_EQ(
        "qvedit: standard input: a line longer than 255 characters, at prompt \"change time\"\n",
        p.toCaller);
  }
}

// The mark some editors write at the start of a UTF-8 file is skipped, however it came in; one
// of UTF-16 ends the run at the first question, before anything is used.
TEST(ScreenConsole, PipedByteOrderMarks) {
  for (const std::vector<std::string>& chunks :
       std::vector<std::vector<std::string>>{{"\xEF\xBB\xBFr\nq\n"},
                                             {"\xEF", "\xBB", "\xBF", "r\nq\n"},
                                             {"\xEF\xBB", "\xBFr\n", "q\n"}}) {
    PipeBench p("");
    for (const std::string& chunk : chunks) {
      p.input.add(chunk);
    }
    EXPECT_EQ("r", p.console.askText("t")) << chunks.size();
    EXPECT_EQ("q", p.console.askText("t")) << chunks.size();
  }
  // Only at the start: later, the same bytes are an answer's characters.
  PipeBench later("r\n\xEF\xBB\xBFq\n");
  EXPECT_EQ("r", later.console.askText("t"));
  EXPECT_EQ("\xEF\xBB\xBFq", later.console.askText("t"));
  // A line that is no more than a mark's first byte is an answer too.
  PipeBench lone("\xEF\n");
  EXPECT_EQ("\xEF", lone.console.askText("t"));
  for (const std::string& utf16 :
       {std::string("\xFF\xFEr\0\n\0", 6), std::string("\xFE\xFF\0r\0\n", 6)}) {
    PipeBench p(utf16);
    EXPECT_EQ(255, p.endedWith([&p] { (void)p.console.askText("file mode"); }));
    p.console.finish();
    EXPECT_EQ("file mode? \n", p.transcript());
    EXPECT_EQ(
        "qvedit: standard input: UTF-16: save it as UTF-8 or ASCII, at prompt \"file mode\"\n",
        p.toCaller);
  }
}

TEST(ScreenConsole, InputPastEndIsToldToTheCaller) {
  PipeBench p("");
  EXPECT_EQ(255, p.endedWith([&p] { (void)p.console.askText("change time"); }));
  EXPECT_EQ("qvedit: error code 62: Input past end of file at prompt \"change time\"\n",
            p.toCaller);
}

TEST(ScreenConsole, PipedUtf8OfPcCharactersIsOneCharacterEachAndEchoedAsItsGlyph) {
  PipeBench p("\xC3\xA9.nes\n\xE2\x95\x94\xE2\x95\x90\n\xE9\xF0\x9F\x98\x80\n");
  EXPECT_EQ("\x82.nes", p.console.askText("name"));
  EXPECT_EQ("\xC9\xCD", p.console.askText("box"));
  // A lone Latin-1 byte and the bytes of a character CP437 lacks are taken as they are.
  EXPECT_EQ("\xE9\xF0\x9F\x98\x80", p.console.askText("other"));
  // A kept byte is echoed as its CP437 glyph and not as the byte itself: 0xE9 becomes theta
  // (U+0398), 0xF0 the identity sign (U+2261).
  EXPECT_EQ(
      "name? \u00E9.nes\nbox? \u2554\u2550\nother? "
      "\u0398\u2261\u0192\u00FF\u00C7\n",
      p.transcript());
}

// The limit counts characters however many bytes each came as, and a carriage return before
// the line feed is dropped also where the kept bytes run out.
TEST(ScreenConsole, PipedAnswerLimitCountsCharacters) {
  struct Piece {
    std::string bytes;
    std::string character;  // what each piece is taken as
  };
  const Piece kPieces[] = {
      {"a", "a"},
      {"\xC3\xA9", "\x82"},
      {"\xE2\x96\x91", "\xB0"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // four characters
  };
  for (const Piece& piece : kPieces) {
    for (const std::size_t count : {100U, 254U, 255U, 256U, 300U}) {
      for (const std::string tail : {"", "\r", "\r\r", "x\r"}) {
        std::string line;
        std::string typed;
        for (std::size_t k = 0; k < count; ++k) {
          line += piece.bytes;
          typed += piece.character;
        }
        typed += tail;
        if (!typed.empty() && typed.back() == '\r') {
          typed.pop_back();
        }
        PipeBench p(line + tail + "\nnext\n");
        if (typed.size() > 255) {
          EXPECT_EQ(255, p.endedWith([&p] { (void)p.console.askText("t"); }))
              << count << " of " << piece.bytes.size();
          continue;
        }
        EXPECT_EQ(typed, p.console.askText("t")) << count << " of " << piece.bytes.size();
        EXPECT_EQ("next", p.console.askText("t"));
      }
    }
  }
}

TEST(ScreenConsole, PipedAnswerSplitAcrossReads) {
  PipeBench p("ab");
  // The carriage return ends this read and its line feed begins the next, so whether to drop it is
  // known only when more bytes have come.
  p.input.add("c\r");
  p.input.add("\nd\n");
  EXPECT_EQ("abc", p.console.askText("t"));
  EXPECT_EQ("d", p.console.askText("t"));
  // A character whose bytes come in two reads is still one character.
  p.input.add("\xE2\x96");
  // This read finishes one character and begins another, so bytes have to be carried over a read
  // boundary twice in one line.
  p.input.add("\x91\xC3");
  p.input.add("\xA9\n");
  EXPECT_EQ("\xB0\x82", p.console.askText("t"));
  EXPECT_TRUE(p.input.breakables.at(0)) << "a signal may break the read";
}

TEST(ScreenConsole, InterruptWhilePipedAnswerIsReadIsTheBreak) {
  PipeBench p("");
  p.input.addInterrupt();
  EXPECT_EQ(130, p.endedWith([&p] { (void)p.console.askText("name"); }));
  p.console.finish();
  EXPECT_EQ("name? *Break*\n", p.transcript());

  // What had come of the line when the break came was typed: "*Break*" follows it.
  PipeBench partly("ab");
  partly.input.addInterrupt();
  EXPECT_EQ(130, partly.endedWith([&partly] { (void)partly.console.askText("name"); }));
  partly.console.finish();
  EXPECT_EQ("name? ab*Break*\n", partly.transcript());
}

}  // namespace
}  // namespace qv

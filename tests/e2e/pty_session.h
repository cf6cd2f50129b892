#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/terminal_emulator.h"

namespace qv::test {

// The size a pty reports to its program (TIOCGWINSZ); the emulator stays 80 x 25 whatever it
// is, unless the session is given a window size.
struct PtySize {
  int rows = TerminalEmulator::kRows;
  int columns = TerminalEmulator::kColumns;
};

// Runs a program in a pseudo-terminal of 80 x 25 (TERM=xterm-256color, NO_COLOR unset) and
// feeds everything
// it writes into a terminal emulator (support/terminal_emulator.h), so that a test sees the screen
// as a user would: cells, colours, the cursor, rows that scrolled away, and the pty's settings
// before and after.
//
// Waiting is always bounded: a wait that times out fails the test with the screen dumped, and
// a program that does not end in time is killed, so a hang never blocks the test run.
// Rows and columns count from 1, like the program's own screen.
class PtySession {
 public:
  static constexpr int kRows = TerminalEmulator::kRows;
  static constexpr int kColumns = TerminalEmulator::kColumns;
  static constexpr std::chrono::milliseconds kDefaultTimeout{5000};

  // Starts the command (qvedit itself unless told otherwise) in workingDirectory. With a
  // window size, the emulator has that size, and the pty reports it.
  explicit PtySession(const std::filesystem::path& workingDirectory,
                      std::vector<std::string> command = {QVEDIT_BINARY}, PtySize reportedSize = {},
                      std::optional<PtySize> windowSize = {});
  ~PtySession();  // kills the program if it still runs
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Types bytes as the keyboard would ("\r" is Enter, "\x03" Ctrl-C, "\x1b[D" cursor left).
  void send(std::string_view bytes);
  // Types text followed by Enter.
  void sendLine(std::string_view text);
  // Sends a signal to the program (SIGTERM, SIGHUP, ...).
  void sendSignal(int signal);
  // Changes the size the pty reports, as a resized window does (the program gets SIGWINCH).
  void resize(PtySize reportedSize);
  // Resizes the window: the emulator (which cuts its rows at a smaller width, moving no text)
  // and the size the pty reports, in that order, so that what the program draws after its
  // SIGWINCH lands on the new screen.
  void resizeWindow(PtySize size);
  // Closes the terminal as a closed window does: the program gets SIGHUP and its terminal
  // ends. Nothing it writes afterwards can be seen, and the settings can no longer be read.
  void hangUp();

  // Reads the program's output until some screen row contains text (UTF-8; the row's full 80
  // columns, so a trailing blank counts). False, and a test failure with the screen dumped,
  // when it has not appeared within timeout or the program ended without showing it.
  bool waitForText(std::string_view text, std::chrono::milliseconds timeout = kDefaultTimeout);
  // Reads output until condition holds (it looks at the session: rowText, cursor, ...). False,
  // and a test failure naming what was awaited with the screen dumped, as for waitForText.
  bool waitUntil(const std::function<bool()>& condition, std::string_view what,
                 std::chrono::milliseconds timeout = kDefaultTimeout);
  // Reads the output until the program ends and returns its exit status as a shell reports
  // it: the exit code, or 128 + n after signal n. After timeout the program is killed, the test
  // fails with the screen dumped, and the result is -1.
  int waitForExit(std::chrono::milliseconds timeout = kDefaultTimeout);
  bool hasEnded() const { return exitStatus_.has_value(); }

  // The screen as the emulator shows it now (only output read so far: wait first).
  ScreenCell cell(int row, int column) const { return emulator_.cell(row, column); }
  // UTF-8, blanks at the end of the row removed
  std::string rowText(int row) const { return emulator_.rowText(row); }
  int rows() const { return emulator_.rows(); }
  int columns() const { return emulator_.columns(); }
  CursorState cursor() const { return emulator_.cursor(); }
  // The attributes the terminal would draw new text in, the shell's prompt after the run for
  // instance (chars is empty). After SGR 0 both colours are kDefaultColour.
  ScreenCell pen() const { return emulator_.pen(); }
  // Rows that scrolled off the top of the screen, oldest first: index 1..scrollbackSize().
  int scrollbackSize() const { return emulator_.scrollbackSize(); }
  // UTF-8, blanks at the end removed
  std::string scrollbackRow(int index) const { return emulator_.scrollbackRow(index); }
  ScreenCell scrollbackCell(int index, int column) const {
    return emulator_.scrollbackCell(index, column);
  }
  // The screen's rows numbered, then the cursor: for failure messages.
  std::string screenDump() const;

  // Every byte the program wrote, escape sequences included.
  const std::string& rawOutput() const { return raw_; }
  // How many times the program rang the bell (BEL).
  int bellCount() const { return emulator_.bellCount(); }

  // The pty's settings when the program started, and now (after the end: as it left them).
  const termios& termiosBefore() const { return termiosBefore_; }
  termios termiosNow() const;
  // Changes the terminal's settings, as stty does from another shell.
  void setTermios(const termios& settings);

 private:
  // Reads output until done() holds, the program has ended and its output is drained, or the
  // deadline passes. Returns done().
  template <typename Done>
  bool pump(std::chrono::steady_clock::time_point deadline, Done done);
  bool readAvailable(int waitMs);
  void feed(const char* bytes, std::size_t length);
  void answerProgram(std::string_view bytes) const;
  void reapIfEnded(bool block);
  void finishAfterExit(int waitStatus);
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;  // kept open so the settings can be read after the program ended
  std::optional<int> exitStatus_;
  termios termiosBefore_{};
  termios termiosAfter_{};
  // The emulator's answers to queries go back to the program through the pty.
  TerminalEmulator emulator_;
  std::string raw_;
  bool hungUp_ = false;
};

// Whether the cells from (row, column) on show text (UTF-8, one character per cell) in the
// given colours; the message names the first cell that differs, then the screen.
testing::AssertionResult cellsShow(const PtySession& session, int row, int column,
                                   std::string_view text, int foreground, int background);

// The fields in which two pty settings differ, by name ("c_lflag: ICANON ECHO"); empty when
// they are the same.
std::string termiosDifferences(const termios& before, const termios& after);

// Checks that the run gave the terminal back as it found it: the settings of before the
// start, the default colours with no blink or reverse, a shown cursor, and the screen from the
// cursor on blank in the default colours.
void expectTerminalGivenBack(const PtySession& session);

}  // namespace qv::test

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::platform {

// True when the file descriptor is a terminal.
bool isTerminal(int fd);

// True when both descriptors are one terminal, so that what goes to either shows on one screen.
bool isSameTerminal(int fd, int otherFd);

// Whether the terminal on the descriptor draws the screen's escape sequences (ECMA-48): a
// terminal whose TERM is set and not "dumb" (an editor's shell buffer, some IDE consoles take
// none); a console that takes virtual-terminal processing.
bool drawsEscapeSequences(int fd);

// What the terminal is known to lack, as the environment tells it.
struct TerminalTraits {
  // false: NO_COLOR is set and not empty, or TERM names a terminal without colour (*-mono,
  // *-m, vt100, vt102, vt220).
  bool colours = true;
  // false: the Linux console (TERM linux, linux-*), which knows no cursor shape sequence.
  bool cursorShape = true;
};
// The traits for the values of TERM and NO_COLOR (nullptr for one that is unset).
TerminalTraits traitsOf(const char* term, const char* noColor);
// The traits of the run's terminal, from the process's environment (on Windows NO_COLOR
// alone: a console's abilities are not named by TERM).
TerminalTraits terminalTraits();

// Writes all bytes, going on after short writes and interruptions; 0, or the errno value of
// the write that failed.
int writeAll(int fd, std::string_view bytes);

// What one read gave: no bytes, and neither ended nor interrupted, when the wait ran out or a
// continue ended it.
struct ReadResult {
  std::string bytes;
  bool ended = false;        // end of file, hang-up or an error: nothing more will come
  bool interrupted = false;  // a SIGINT came while a breakable read waited
  bool moreWaiting = false;  // maxBytes were read and more bytes are there to be read at once
};

// The most bytes one read takes.
inline constexpr std::size_t kReadAllThere = 4096;

// Reads what is there, up to maxBytes (at least 1, at most kReadAllThere), waiting at most
// timeoutMs milliseconds for it (-1: as long as it takes). The wait is one blocking call, and
// a signal that lands just before it still ends it at once. While a breakable read waits,
// SIGINT does not end the process but ends the read with interrupted; outside such a read it
// ends the process as usual. A continue after a stop ends the read at once, also one that came
// since the last read (continuesSoFar tells it). Bytes a read does not take stay in the input
// for whoever reads it next (a shell, after the run).
// On Windows the console's keys are waited for in one blocking call on the console input and
// the break's event (Ctrl-Break, and Ctrl-C where the console sends it as a break); a pipe is
// read in one blocking ReadFile, which the break's handler cancels (CancelSynchronousIo), and
// only a timeout of 0 is kept for it (a look at what is there, where the pipe can tell); a
// console in line mode is read a line at a time.
ReadResult readSome(int fd, int timeoutMs, bool breakable, std::size_t maxBytes = kReadAllThere);
inline constexpr bool kBreakableRead = true;
inline constexpr bool kUnbreakableRead = false;
// Makes SIGINT a break from now on, until the breakable read that follows ends (which then
// ends at once with interrupted when the SIGINT came before it): called before a prompt is
// written, so that a Ctrl-C seen after the prompt is always the break.
void openBreakWindow();

// What a TerminalSession does with its input and output: see its constructor. Two types, so
// that the two choices cannot change places.
enum class SessionInput { raw, asItIs };
enum class SessionOutput { reset, asItIs };
inline constexpr SessionInput kRawInput = SessionInput::raw;
inline constexpr SessionInput kInputAsItIs = SessionInput::asItIs;
inline constexpr SessionOutput kResetOutput = SessionOutput::reset;
inline constexpr SessionOutput kOutputAsItIs = SessionOutput::asItIs;

// The terminal as the run found it, given back on every way out: the normal end (the
// destructor), exit (atexit), and every signal whose default action ends the process (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGPROF,
// the real-time signals, faults ...; not SIGXFSZ), whose handlers restore and then take the action
// the run found (on a stack of their own, so a stack overflow's fault is caught too); with
// neither raw input nor a reset output there is nothing to give back, and only SIGINT (the
// break) is caught. Job control: SIGTSTP gives the terminal back and stops the process's whole
// group (a wrapper's too), as the terminal's Ctrl-Z does; a run started in the background waits
// for the terminal as any job does (stopped until fg) and then enters raw mode; when it is
// continued in the terminal's foreground raw mode comes back (the settings saved afresh). After
// SIGSTOP, which cannot be caught, the continue brings raw mode back too. One session per
// process.
// On Windows there are no signals and no job control: the console's modes are given back on
// the normal end, at exit and from the console's control handler (a break outside a prompt, the
// window closed), which lets a change in progress end first.
class TerminalSession {
 public:
  // kRawInput: the input is a terminal and is switched to raw mode (no echo, no canonical
  // mode, no signals from keys: Ctrl-C arrives as a byte). kResetOutput: the output is a
  // terminal and is given the attribute reset, the screen below the cursor erased in the
  // terminal's own colours, a shown cursor and the user's cursor shape (not on the Linux
  // console: terminalTraits) when the run ends.
  TerminalSession(int inputFd, SessionInput input, int outputFd, SessionOutput output);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // 0, or the errno value that kept the input from raw mode (it then stays as it was).
  int rawModeError() const { return rawModeError_; }

 private:
  int rawModeError_ = 0;
};

// The size of the terminal on fd, as the terminal reports it; 0 for each that is not known
// (not a terminal, a failing query, a terminal that reports 0).
struct TerminalSize {
  int columns = 0;
  int rows = 0;
};
TerminalSize terminalSize(int fd);

// How many times the terminal's window was resized so far, while a session with raw input
// runs (SIGWINCH; a console's size events). A resize ends a read that waits, as a continue
// does, also one that came since the last read.
int resizesSoFar();

// Gives the terminal back: the reset bytes to the output, the saved settings to the input.
// Idempotent, and safe in a signal handler.
void restoreTerminal();

// Stops the process as a shell's job, as SIGTSTP from outside does (nothing where SIGTSTP was
// ignored by whoever started it): with the terminal given back, the whole process group stops,
// so that a wrapper that started the run stops with it. Returns once it is continued. Does
// nothing on Windows, which has no job control (Ctrl-Z at a prompt does nothing).
void stopAsJob();

// How many times the process was continued after a stop so far. A run in raw mode counts a
// continue only once it is in the terminal's foreground: continued in the background (bg), it
// is counted when fg continues it again. Always 0 on Windows.
int continuesSoFar();

// How many processes share the run's console (GetConsoleProcessList): 1 when the console was
// opened for the run alone, as after a double-click, and closes with it; 2 or more when a
// shell (cmd, PowerShell) started the run in its own. Under Wine, a console made for a program
// started from a Linux terminal counts 1 as well. 0 without a console, and on a POSIX system,
// where the terminal is not the run's to close.
int consoleProcessCount();

}  // namespace qv::platform

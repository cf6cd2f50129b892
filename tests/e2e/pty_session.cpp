/*
 * Runs a program on a pseudo-terminal and plays the terminal and its user for the tests. The
 * constructor forks the program onto the slave side, and what it writes is read from the master
 * into a raw copy and a screen emulator, whose replies go back to the program as input. Nothing is
 * read in the background: output is taken only while a call such as waitUntil, waitForExit or send
 * runs, so a test must wait before it looks at the screen. Once the program's end is noticed, its
 * remaining output and last terminal settings are collected, so they can still be checked
 * afterwards. The free functions at the end compare cells and settings and describe each
 * difference in words.
 */
#include "e2e/pty_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "support/child_process.h"

extern char** environ;

namespace qv::test {

namespace {

using Clock = std::chrono::steady_clock;

// Turns a wait status into the number a shell would give in $?: exit(3) gives 3, and death by
// SIGKILL (9) gives 128 + 9 = 137.
int statusAsShellSees(int waitStatus) {
  if (WIFEXITED(waitStatus)) {
    return WEXITSTATUS(waitStatus);
  }
  if (WIFSIGNALED(waitStatus)) {
    return 128 + WTERMSIG(waitStatus);
  }
  return -1;
}

// Never negative, and cut down to whole milliseconds: with 0.9 ms left it gives 0, which pump
// takes as the deadline reached.
long millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<long>(left.count());
}

// Runs in the child between fork and exec: only async-signal-safe calls. The pty becomes the
// controlling terminal of a session of its own, as a shell's would be.
[[noreturn]] void becomeProgramOnPty(int slave, const char* directory, char* const* argv,
                                     char* const* envp) {
  // The order matters: only a session leader without a controlling terminal can take one with
  // TIOCSCTTY, and setsid makes the child such a leader. Without it, Ctrl-C typed into the master
  // would not reach the program as SIGINT.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  becomeProgram(slave, slave, slave, directory, argv, envp, kAsCaller);
}

}  // namespace

// The size the program is told and the size of the emulated screen are separate. With reportedSize
// alone, the emulator keeps kRows by kColumns, so a program told 60 columns is still drawn on the
// full screen; windowSize sets both and overrides reportedSize.
PtySession::PtySession(const std::filesystem::path& workingDirectory,
                       std::vector<std::string> command, PtySize reportedSize,
                       std::optional<PtySize> windowSize)
    : emulator_([this](std::string_view answer) { answerProgram(answer); },
                windowSize ? windowSize->rows : kRows,
                windowSize ? windowSize->columns : kColumns) {
  if (windowSize) {
    reportedSize = *windowSize;
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(reportedSize.rows);
  size.ws_col = static_cast<unsigned short>(reportedSize.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty failed: " << std::strerror(errno);
    return;
  }
  // The child must not carry these two descriptors past exec: a copy of the master there would
  // keep the pty alive after hangUp closes this one.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // The read loops here read until nothing is left and send counts on EAGAIN when the pty is full;
  // on a blocking master they would hang.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Read before the fork, so the program cannot have changed anything yet. The copy in
  // termiosAfter_ gives termiosNow something valid to return until the real last settings are
  // known.
  tcgetattr(slave_, &termiosBefore_);
  termiosAfter_ = termiosBefore_;

  // Everything the child needs is made before the fork.
  std::vector<char*> argv;
  // argv points into the strings of command, which must stay alive and unchanged until the fork.
  for (std::string& word : command) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  // qvedit plays its tones on a terminal: unless a test points the sound library elsewhere,
  // they go nowhere, so the tests are not heard on a desktop.
  if (std::getenv("ALSA_CONFIG_PATH") == nullptr) {
    environment.emplace_back(std::string("ALSA_CONFIG_PATH=") + QVEDIT_QUIET_SOUND_CONFIG);
  }
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    // TERM is replaced below; the others could override the pty's size or turn colours off,
    // depending on who runs the tests. The "=" is part of the comparison, so TERMINFO, for one, is
    // passed on.
    if (!variable.starts_with("TERM=") && !variable.starts_with("COLUMNS=") &&
        !variable.starts_with("LINES=") && !variable.starts_with("NO_COLOR=")) {
      environment.emplace_back(variable);
    }
  }
  environment.emplace_back("TERM=xterm-256color");
  // Pointers are taken only once environment is complete: a vector that grows moves its strings,
  // and earlier pointers would dangle.
  std::vector<char*> envp;
  for (std::string& variable : environment) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);
  const std::string directory = workingDirectory.string();

  pid_ = fork();
  // The call does not return, so the child never runs on into the test code with a copy of the
  // parent's state.
  if (pid_ == 0) {
    becomeProgramOnPty(slave_, directory.c_str(), argv.data(), envp.data());
  }
  if (pid_ < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
  }
}

void PtySession::resize(PtySize reportedSize) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(reportedSize.rows);
  size.ws_col = static_cast<unsigned short>(reportedSize.columns);
  // Set on the master, the kernel signals the pty's foreground process group.
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::resizeWindow(PtySize size) {
  // The emulator comes first, so that whatever the program redraws on the size signal meets a
  // screen that already has the new size.
  emulator_.resize(size.rows, size.columns);
  resize(size);
}

PtySession::~PtySession() {
  // A status already taken means the process is reaped and its number may belong to another one,
  // so it is not signalled. The test for a positive pid_ matters too: after a failed fork it is
  // -1, and kill(-1) would signal every process the user may signal.
  if (pid_ > 0 && !exitStatus_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (slave_ >= 0) {
    close(slave_);
  }
  if (master_ >= 0) {
    close(master_);
  }
}

// Writes everything or reports a failure. The pty may take only part of the bytes, so what was
// written is cut off the front and the rest is tried again until the deadline.
void PtySession::send(std::string_view bytes) {
  const auto deadline = Clock::now() + kDefaultTimeout;
  while (!bytes.empty()) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) {
      ADD_FAILURE() << "cannot type into the pty: " << std::strerror(errno);
      return;
    }
    // The program is not reading; keep taking its output so that it cannot block on us.
    if (Clock::now() >= deadline) {
      ADD_FAILURE() << "the program took no input for " << kDefaultTimeout.count()
                    << " ms; screen:\n"
                    << screenDump();
      return;
    }
    readAvailable(10);
  }
}

void PtySession::sendLine(std::string_view text) {
  send(text);
  // Enter sends a carriage return, not a line feed; in line mode the terminal's ICRNL setting
  // turns it into the line end.
  send("\r");
}

void PtySession::sendSignal(int signal) {
  if (pid_ > 0 && !exitStatus_) {
    kill(pid_, signal);
  }
}

// Acts like a closed terminal window: when the last master is closed, the kernel hangs up the
// slave and the program's session gets SIGHUP. The descriptors become -1 so that later calls and
// the destructor leave them alone.
void PtySession::hangUp() {
  if (master_ >= 0) {
    close(master_);
    master_ = -1;
  }
  if (slave_ >= 0) {
    close(slave_);
    slave_ = -1;
  }
  hungUp_ = true;
}

// Waits up to waitMs for output, then feeds all there is. False means nothing came, which pump
// uses as the moment to look whether the program has ended.
bool PtySession::readAvailable(int waitMs) {
  if (master_ < 0) {
    usleep(static_cast<useconds_t>(waitMs) * 1000);  // nothing to read; only the end to wait for
    return false;
  }
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, waitMs) <= 0) {
    return false;
  }
  bool gotAny = false;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) {
      return gotAny;
    }
    feed(buffer, static_cast<std::size_t>(got));
    gotAny = true;
  }
}

void PtySession::feed(const char* bytes, std::size_t length) {
  raw_.append(bytes, length);
  emulator_.feed(std::string_view(bytes, length));
}

// Called back by the emulator, so it writes directly and, unlike send, reads nothing in between:
// that would feed the emulator again from inside its own callback.
void PtySession::answerProgram(std::string_view bytes) const {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written <= 0) {
      return;  // Nobody listens any more; the answer is lost as it would be on a terminal.
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// exitStatus_ also marks the process as reaped, so waitpid succeeds at most once. Without block, a
// program still running leaves everything as it is.
void PtySession::reapIfEnded(bool block) {
  if (pid_ <= 0 || exitStatus_) {
    return;
  }
  int waitStatus = 0;
  if (waitpid(pid_, &waitStatus, block ? 0 : WNOHANG) == pid_) {
    finishAfterExit(waitStatus);
  }
}

void PtySession::finishAfterExit(int waitStatus) {
  exitStatus_ = statusAsShellSees(waitStatus);
  if (master_ < 0) {
    return;  // hung up: there is nothing more to read
  }
  // Must come before slave_ is closed; from then on termiosNow returns this copy.
  tcgetattr(slave_, &termiosAfter_);
  // With the last slave closed, the master gives what is still buffered and then EIO, so the
  // output is read to its very end.
  close(slave_);
  slave_ = -1;
  char buffer[4096];
  for (;;) {
    pollfd ready{master_, POLLIN, 0};
    // The limit of one second is for a process the program left behind: while it holds the slave
    // open, the master never reports the end.
    if (poll(&ready, 1, 1000) <= 0) {
      break;
    }
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) {
      feed(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;
    }
  }
}

// Takes output until done holds, the program ends or the deadline passes. The condition is tested
// before the clock, so it gets one try even with a timeout of 0, and it may run twice in a row, so
// it must have no side effects. After the program's end its answer is final, as finishAfterExit
// has read all output.
template <typename Done>
bool PtySession::pump(Clock::time_point deadline, Done done) {
  for (;;) {
    if (done() || exitStatus_) {
      return done();
    }
    const long left = millisecondsUntil(deadline);
    if (left == 0) {
      return false;
    }
    // This object holds the slave open too, so the program's end does not wake the poll. Waiting
    // in slices of at most 20 ms lets the exit be noticed soon, even with seconds left.
    if (!readAvailable(static_cast<int>(std::min(left, 20L)))) {
      reapIfEnded(false);
    }
  }
}

// Text that is already there when the call starts counts at once, so waiting for a prompt that
// appears twice does not wait for the second one.
bool PtySession::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return emulator_.contains(text); }, "\"" + std::string(text) + "\"",
                   timeout);
}

bool PtySession::waitUntil(const std::function<bool()>& condition, std::string_view what,
                           std::chrono::milliseconds timeout) {
  if (pump(Clock::now() + timeout, condition)) {
    return true;
  }
  if (exitStatus_) {
    ADD_FAILURE() << "the program ended (status " << *exitStatus_ << ") without showing " << what
                  << "; screen:\n"
                  << screenDump();
  } else {
    ADD_FAILURE() << what << " did not appear within " << timeout.count() << " ms; screen:\n"
                  << screenDump();
  }
  return false;
}

int PtySession::waitForExit(std::chrono::milliseconds timeout) {
  // No failure is added here, since the constructor has already reported that the program could
  // not be started.
  if (pid_ <= 0) {
    return -1;
  }
  if (pump(Clock::now() + timeout, [this] { return exitStatus_.has_value(); })) {
    return *exitStatus_;
  }
  ADD_FAILURE() << "the program did not end within " << timeout.count()
                << " ms and was killed; screen:\n"
                << screenDump();
  kill(pid_, SIGKILL);
  // Blocks until the killed program is reaped, which also collects its last output and settings.
  // The caller gets -1, while exitStatus_ holds the real status, 137 if the SIGKILL ended it.
  reapIfEnded(true);
  return -1;
}

std::string PtySession::screenDump() const {
  return emulator_.screenDump() + "; " + std::to_string(raw_.size()) + " bytes written\n";
}

void PtySession::setTermios(const termios& settings) {
  if (slave_ >= 0) {
    tcsetattr(slave_, TCSANOW, &settings);
  }
}

// Asks the terminal itself while the slave is open, and gives the settings saved at the program's
// end after that.
termios PtySession::termiosNow() const {
  if (hungUp_) {
    ADD_FAILURE() << "the settings of a terminal that was hung up cannot be read";
  }
  termios now = termiosAfter_;
  if (slave_ >= 0) {
    tcgetattr(slave_, &now);
  }
  return now;
}

testing::AssertionResult cellsShow(const PtySession& session, int row, int column,
                                   std::string_view text, int foreground, int background) {
  // Compared by character, not by byte: each decoded character takes one column, so "é", two bytes
  // in UTF-8, is looked for in a single cell.
  const std::u32string expected = decodeUtf8(text);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int at = column + static_cast<int>(i);
    const ScreenCell cell = session.cell(row, at);
    if (cell.chars != std::u32string(1, expected[i]) || cell.foreground != foreground ||
        cell.background != background) {
      return testing::AssertionFailure()
             << "row " << row << ", column " << at << " shows \"" << utf8Of(cell.chars) << "\" in "
             << cell.foreground << " on " << cell.background << ", expected \""
             << utf8Of(std::u32string(1, expected[i])) << "\" in " << foreground << " on "
             << background << " (text \"" << text << "\" from column " << column << "); screen:\n"
             << session.screenDump();
    }
  }
  return testing::AssertionSuccess();
}

namespace {

struct FlagName {
  tcflag_t flag;
  const char* name;
};

// These tables hold single-bit flags only. A field of several bits, such as the character size in
// c_cflag, has no name here and shows up among the other bits.
constexpr FlagName kInputFlags[] = {
    {IGNBRK, "IGNBRK"},   {BRKINT, "BRKINT"}, {IGNPAR, "IGNPAR"}, {PARMRK, "PARMRK"},
    {INPCK, "INPCK"},     {ISTRIP, "ISTRIP"}, {INLCR, "INLCR"},   {IGNCR, "IGNCR"},
    {ICRNL, "ICRNL"},     {IXON, "IXON"},     {IXANY, "IXANY"},   {IXOFF, "IXOFF"},
    {IMAXBEL, "IMAXBEL"}, {IUTF8, "IUTF8"},
};
constexpr FlagName kOutputFlags[] = {
    {OPOST, "OPOST"}, {ONLCR, "ONLCR"},   {OCRNL, "OCRNL"},
    {ONOCR, "ONOCR"}, {ONLRET, "ONLRET"}, {OFILL, "OFILL"},
};
constexpr FlagName kControlFlags[] = {
    {CSTOPB, "CSTOPB"}, {CREAD, "CREAD"}, {PARENB, "PARENB"},
    {PARODD, "PARODD"}, {HUPCL, "HUPCL"}, {CLOCAL, "CLOCAL"},
};
constexpr FlagName kLocalFlags[] = {
    {ISIG, "ISIG"},       {ICANON, "ICANON"},   {ECHO, "ECHO"},     {ECHOE, "ECHOE"},
    {ECHOK, "ECHOK"},     {ECHONL, "ECHONL"},   {NOFLSH, "NOFLSH"}, {TOSTOP, "TOSTOP"},
    {ECHOCTL, "ECHOCTL"}, {ECHOPRT, "ECHOPRT"}, {ECHOKE, "ECHOKE"}, {FLUSHO, "FLUSHO"},
    {PENDIN, "PENDIN"},   {IEXTEN, "IEXTEN"},
};

struct ControlName {
  int index;
  const char* name;
};

constexpr ControlName kControlChars[] = {
    {VINTR, "VINTR"},       {VQUIT, "VQUIT"},     {VERASE, "VERASE"}, {VKILL, "VKILL"},
    {VEOF, "VEOF"},         {VTIME, "VTIME"},     {VMIN, "VMIN"},     {VSTART, "VSTART"},
    {VSTOP, "VSTOP"},       {VSUSP, "VSUSP"},     {VEOL, "VEOL"},     {VREPRINT, "VREPRINT"},
    {VDISCARD, "VDISCARD"}, {VWERASE, "VWERASE"}, {VLNEXT, "VLNEXT"}, {VEOL2, "VEOL2"},
};

// Writes nothing for equal fields. If ICANON and ECHO were cleared, the result is "c_lflag: ICANON
// off ECHO off; ". Bits without a name in the table stay in unnamed and are printed in hex, so no
// change goes unmentioned.
template <std::size_t N>
void describeFlags(std::ostringstream& out, const char* field, tcflag_t before, tcflag_t after,
                   const FlagName (&names)[N]) {
  if (before == after) {
    return;
  }
  out << field << ":";
  tcflag_t unnamed = before ^ after;
  for (const FlagName& name : names) {
    if ((before ^ after) & name.flag) {
      out << " " << name.name << ((after & name.flag) ? " on" : " off");
      unnamed &= ~name.flag;
    }
  }
  if (unnamed != 0) {
    out << " other bits 0x" << std::hex << unnamed << std::dec;
  }
  out << "; ";
}

}  // namespace

// An empty result means no difference was found, which is what tests compare with. Control
// characters are printed as numbers, as in "c_cc[VINTR]: 3 -> 0; ", because most of them are not
// printable.
std::string termiosDifferences(const termios& before, const termios& after) {
  std::ostringstream out;
  describeFlags(out, "c_iflag", before.c_iflag, after.c_iflag, kInputFlags);
  describeFlags(out, "c_oflag", before.c_oflag, after.c_oflag, kOutputFlags);
  describeFlags(out, "c_cflag", before.c_cflag, after.c_cflag, kControlFlags);
  describeFlags(out, "c_lflag", before.c_lflag, after.c_lflag, kLocalFlags);
  for (const ControlName& control : kControlChars) {
    const auto index = static_cast<std::size_t>(control.index);
    if (before.c_cc[index] != after.c_cc[index]) {
      out << "c_cc[" << control.name << "]: " << static_cast<int>(before.c_cc[index]) << " -> "
          << static_cast<int>(after.c_cc[index]) << "; ";
    }
  }
  if (before.c_line != after.c_line) {
    out << "c_line; ";
  }
  if (cfgetispeed(&before) != cfgetispeed(&after) || cfgetospeed(&before) != cfgetospeed(&after)) {
    out << "speed; ";
  }
  return out.str();
}

// Meant for after waitForExit, when the last output has been fed and the final settings are saved.
void expectTerminalGivenBack(const PtySession& session) {
  EXPECT_EQ("", termiosDifferences(session.termiosBefore(), session.termiosNow()));
  const ScreenCell pen = session.pen();
  EXPECT_EQ(kDefaultColour, pen.foreground);
  EXPECT_EQ(kDefaultColour, pen.background);
  EXPECT_FALSE(pen.blink);
  EXPECT_FALSE(pen.reverse);
  EXPECT_TRUE(session.cursor().visible);
  // From the cursor on, the screen is in the terminal's own colours, for what the shell
  // writes next: a row the run's last line end scrolled in too.
  const CursorState cursor = session.cursor();
  for (int row = cursor.row; row <= session.rows(); ++row) {
    // Only the cursor's own row starts at the cursor: with it at row 3, column 5, the check covers
    // row 3 from column 5 and each later row from column 1.
    for (int column = row == cursor.row ? cursor.column : 1; column <= session.columns();
         ++column) {
      const ScreenCell cell = session.cell(row, column);
      if (cell.background != kDefaultColour || cell.chars != U" ") {
        ADD_FAILURE() << "row " << row << ", column " << column << " after the run shows \""
                      << utf8Of(cell.chars) << "\" on " << cell.background << "; screen:\n"
                      << session.screenDump();
        // Stops at the first wrong cell, as a screen left in colour would otherwise add a failure
        // with a full dump for each cell.
        return;
      }
    }
  }
}

}  // namespace qv::test

#include "e2e/pty_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "support/child_process.h"

extern char** environ;

namespace qv::test {

// libvterm calls back into the session through these; they reach its private state.
struct EmulatorCallbacks {
  static int damage(VTermRect, void*) { return 1; }

  static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      static_cast<PtySession*>(user)->cursorVisible_ = value->boolean != 0;
    }
    return 1;
  }

  static int bell(void* user) {
    ++static_cast<PtySession*>(user)->bells_;
    return 1;
  }

  static int pushLine(int columns, const VTermScreenCell* cells, void* user);

  // The emulator's answers to queries (cursor position, device attributes) go back to the
  // program as a real terminal's would.
  static void output(const char* bytes, std::size_t length, void* user) {
    const int master = static_cast<PtySession*>(user)->master_;
    while (length > 0 && master >= 0) {
      const ssize_t written = write(master, bytes, length);
      if (written <= 0) {
        return;  // Nobody listens any more; the answer is lost as it would be on a terminal.
      }
      bytes += written;
      length -= static_cast<std::size_t>(written);
    }
  }
};

namespace {

using Clock = std::chrono::steady_clock;

// libvterm numbers the ANSI colours black, red, green, yellow, blue, magenta, cyan, white;
// the PC palette has blue and red, cyan and brown the other way round.
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int pcColourOf(const VTermColor& colour, bool isForeground) {
  if (isForeground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return kDefaultColour;
  }
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) {
    return kOtherColour;
  }
  const int index = colour.indexed.idx;
  return (index & 8) + kPcOfAnsi[index & 7];
}

ScreenCell toScreenCell(const VTermScreenCell& raw) {
  ScreenCell cell;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
    if (raw.chars[i] == static_cast<std::uint32_t>(-1)) {
      break;  // the right half of a wide character
    }
    cell.chars.push_back(static_cast<char32_t>(raw.chars[i]));
  }
  if (raw.chars[0] == 0) {
    cell.chars.push_back(U' ');
  }
  cell.foreground = pcColourOf(raw.fg, true);
  cell.background = pcColourOf(raw.bg, false);
  cell.blink = raw.attrs.blink != 0;
  cell.bold = raw.attrs.bold != 0;
  cell.reverse = raw.attrs.reverse != 0;
  return cell;
}

void appendUtf8(std::string& out, char32_t c) {
  const auto code = static_cast<std::uint32_t>(c);
  const auto byte = [&out](std::uint32_t b) { out.push_back(static_cast<char>(b)); };
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | (code >> 6));
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | (code >> 12));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | (code >> 18));
    byte(0x80 | ((code >> 12) & 0x3F));
    byte(0x80 | ((code >> 6) & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
}

std::string textOf(const std::vector<ScreenCell>& cells) {
  std::string text;
  for (const ScreenCell& cell : cells) {
    for (char32_t c : cell.chars) {
      appendUtf8(text, c);
    }
  }
  return text;
}

std::string withoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int statusAsShellSees(int waitStatus) {
  if (WIFEXITED(waitStatus)) {
    return WEXITSTATUS(waitStatus);
  }
  if (WIFSIGNALED(waitStatus)) {
    return 128 + WTERMSIG(waitStatus);
  }
  return -1;
}

long millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<long>(left.count());
}

// Runs in the child between fork and exec: only async-signal-safe calls. The pty becomes the
// controlling terminal of a session of its own, as a shell's would be.
[[noreturn]] void becomeProgramOnPty(int slave, const char* directory, char* const* argv,
                                     char* const* envp) {
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  becomeProgram(slave, slave, slave, directory, argv, envp, kAsCaller);
}

}  // namespace

int EmulatorCallbacks::pushLine(int columns, const VTermScreenCell* cells, void* user) {
  std::vector<ScreenCell> row;
  for (int column = 0; column < columns; ++column) {
    row.push_back(toScreenCell(cells[column]));
  }
  static_cast<PtySession*>(user)->scrollback_.push_back(std::move(row));
  return 1;
}

PtySession::PtySession(const std::filesystem::path& workingDirectory,
                       std::vector<std::string> command) {
  vterm_ = vterm_new(kRows, kColumns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &EmulatorCallbacks::output, this);
  state_ = vterm_obtain_state(vterm_);
  screen_ = vterm_obtain_screen(vterm_);
  static const VTermScreenCallbacks kCallbacks = {
      .damage = &EmulatorCallbacks::damage,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &EmulatorCallbacks::setTermProp,
      .bell = &EmulatorCallbacks::bell,
      .resize = nullptr,
      .sb_pushline = &EmulatorCallbacks::pushLine,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_reset(screen_, 1);

  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty failed: " << std::strerror(errno);
    return;
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  tcgetattr(slave_, &termiosBefore_);
  termiosAfter_ = termiosBefore_;

  // Everything the child needs is made before the fork.
  std::vector<char*> argv;
  for (std::string& word : command) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    if (!variable.starts_with("TERM=") && !variable.starts_with("COLUMNS=") &&
        !variable.starts_with("LINES=")) {
      environment.emplace_back(variable);
    }
  }
  environment.emplace_back("TERM=xterm-256color");
  std::vector<char*> envp;
  for (std::string& variable : environment) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);
  const std::string directory = workingDirectory.string();

  pid_ = fork();
  if (pid_ == 0) {
    becomeProgramOnPty(slave_, directory.c_str(), argv.data(), envp.data());
  }
  if (pid_ < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
  }
}

PtySession::~PtySession() {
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
  vterm_free(vterm_);
}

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
  send("\r");
}

void PtySession::sendSignal(int signal) {
  if (pid_ > 0 && !exitStatus_) {
    kill(pid_, signal);
  }
}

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
  vterm_input_write(vterm_, bytes, length);
}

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
  tcgetattr(slave_, &termiosAfter_);
  // With the last slave closed, the master gives what is still buffered and then EIO, so the
  // output is read to its very end.
  close(slave_);
  slave_ = -1;
  char buffer[4096];
  for (;;) {
    pollfd ready{master_, POLLIN, 0};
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
    if (!readAvailable(static_cast<int>(std::min(left, 20L)))) {
      reapIfEnded(false);
    }
  }
}

bool PtySession::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return screenContains(text); }, "\"" + std::string(text) + "\"", timeout);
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
  reapIfEnded(true);
  return -1;
}

ScreenCell PtySession::cell(int row, int column) const {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    ADD_FAILURE() << "no cell at row " << row << ", column " << column;
    return {};
  }
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
  return toScreenCell(raw);
}

std::string PtySession::fullRowText(int row) const {
  std::vector<ScreenCell> cells;
  for (int column = 1; column <= kColumns; ++column) {
    cells.push_back(cell(row, column));
  }
  return textOf(cells);
}

std::string PtySession::rowText(int row) const {
  if (row < 1 || row > kRows) {
    ADD_FAILURE() << "no row " << row;
    return {};
  }
  return withoutTrailingBlanks(fullRowText(row));
}

bool PtySession::screenContains(std::string_view text) const {
  for (int row = 1; row <= kRows; ++row) {
    if (fullRowText(row).find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

CursorState PtySession::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(state_, &position);
  return {position.row + 1, position.col + 1, cursorVisible_};
}

ScreenCell PtySession::pen() const {
  VTermValue foreground{};
  VTermValue background{};
  VTermValue blink{};
  VTermValue bold{};
  VTermValue reverse{};
  vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &foreground);
  vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &background);
  vterm_state_get_penattr(state_, VTERM_ATTR_BLINK, &blink);
  vterm_state_get_penattr(state_, VTERM_ATTR_BOLD, &bold);
  vterm_state_get_penattr(state_, VTERM_ATTR_REVERSE, &reverse);
  ScreenCell result;
  result.foreground = pcColourOf(foreground.color, true);
  result.background = pcColourOf(background.color, false);
  result.blink = blink.boolean != 0;
  result.bold = bold.boolean != 0;
  result.reverse = reverse.boolean != 0;
  return result;
}

std::string PtySession::scrollbackRow(int index) const {
  if (index < 1 || index > scrollbackSize()) {
    ADD_FAILURE() << "no scrollback row " << index << " of " << scrollbackSize();
    return {};
  }
  return withoutTrailingBlanks(textOf(scrollback_[static_cast<std::size_t>(index - 1)]));
}

ScreenCell PtySession::scrollbackCell(int index, int column) const {
  if (index < 1 || index > scrollbackSize() || column < 1 || column > kColumns) {
    ADD_FAILURE() << "no scrollback cell at row " << index << ", column " << column;
    return {};
  }
  return scrollback_[static_cast<std::size_t>(index - 1)][static_cast<std::size_t>(column - 1)];
}

std::string PtySession::screenDump() const {
  std::ostringstream dump;
  dump << "   +" << std::string(kColumns, '-') << "+\n";
  for (int row = 1; row <= kRows; ++row) {
    dump << (row < 10 ? " " : "") << row << " |" << fullRowText(row) << "|\n";
  }
  dump << "   +" << std::string(kColumns, '-') << "+\n";
  const CursorState at = cursor();
  dump << "cursor at row " << at.row << ", column " << at.column << (at.visible ? "" : " (hidden)")
       << "; " << scrollbackSize() << " rows scrolled away; " << raw_.size() << " bytes written\n";
  return dump.str();
}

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

namespace {

std::u32string decodeUtf8(std::string_view text) {
  std::u32string decoded;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t code = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    decoded.push_back(static_cast<char32_t>(code));
    i += length;
  }
  return decoded;
}

std::string utf8Of(const std::u32string& chars) {
  std::string text;
  for (char32_t c : chars) {
    appendUtf8(text, c);
  }
  return text;
}

}  // namespace

testing::AssertionResult cellsShow(const PtySession& session, int row, int column,
                                   std::string_view text, int foreground, int background) {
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

void expectTerminalGivenBack(const PtySession& session) {
  EXPECT_EQ("", termiosDifferences(session.termiosBefore(), session.termiosNow()));
  const ScreenCell pen = session.pen();
  EXPECT_EQ(kDefaultColour, pen.foreground);
  EXPECT_EQ(kDefaultColour, pen.background);
  EXPECT_FALSE(pen.blink);
  EXPECT_FALSE(pen.reverse);
  EXPECT_TRUE(session.cursor().visible);
}

}  // namespace qv::test

#include "platform/terminal.h"

#include <windows.h>

#include <cstdlib>

#include "platform/windows/breaks.h"
#include "platform/windows/console_keys.h"
#include "platform/windows/console_lines.h"
#include "platform/windows/console_reads.h"
#include "platform/windows/handles.h"
#include "platform/windows/names.h"

namespace qv::platform {
namespace {

using windows::handleOf;

// Cancels an escape sequence an end may have cut in two (CAN), resets the attributes, erases
// the screen below the cursor in the console's own colours and shows the cursor.
constexpr wchar_t kResetText[] = L"\x18\x1b[0m\x1b[J\x1b[?25h";

// The console as the run found it, given back on every way out. Written before the control
// handler is installed, read by it on its own thread.
struct SavedConsole {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD inputMode = 0;
  DWORD outputMode = 0;
  volatile LONG rawActive = 0;
  volatile LONG outputChanged = 0;
  volatile LONG resetPending = 0;
};
SavedConsole g_saved;

volatile LONG g_breakableRead = 0;
volatile LONG g_breakAsked = 0;
// How many blocking waits the reads made (windows::blockingWaitsSoFar).
volatile LONG g_blockingWaits = 0;

// Set by a break that a read takes, so that a wait on the console's keys ends with it. Manual
// reset, made at the first use.
HANDLE breakEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

// Forgets a break asked for before, so that only one asked from now on ends a read.
void forgetBreak() {
  InterlockedExchange(&g_breakAsked, 0);
  ResetEvent(breakEvent());
}
// Set while a thread waits in a ReadFile of a pipe, which only a cancel ends; the thread that
// reads, for the cancel.
volatile LONG g_blockedInPipe = 0;
HANDLE volatile g_readingThread = nullptr;

// The calling thread as a handle that may cancel its reads, made once for each thread.
HANDLE thisThread() {
  thread_local HANDLE self = [] {
    HANDLE handle = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &handle, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return handle;
  }();
  return self;
}
// The console's size events so far (ENABLE_WINDOW_INPUT, while keys are read raw).
volatile LONG g_resizes = 0;

windows::KeyTranslator g_keys;
// Bytes the console gave (a line, or the keys of several events) that a read did not take
// yet: the next read takes them first, without waiting.
std::string g_pendingBytes;

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// The UTF-8 bytes of a character cut off at the end of the last write, kept for the next.
// One for the output and one for the error stream, which may be the same console.
std::string g_pendingUtf8[2];

// How many bytes at the end of the text are a UTF-8 character not yet complete.
std::size_t incompleteTail(std::string_view bytes) {
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) {
      continue;  // a continuation byte: look further back for its lead
    }
    const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return needed > back ? back : 0;
  }
  return 0;
}

// The console takes characters, not bytes: UTF-8 is turned into UTF-16 here, whatever the
// console's code page.
int writeToConsole(HANDLE console, std::string& pending, std::string_view bytes) {
  std::string text = pending;
  text.append(bytes);
  const std::size_t tail = incompleteTail(text);
  pending = text.substr(text.size() - tail);
  text.resize(text.size() - tail);
  int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  std::wstring_view left(wide);
  while (!left.empty()) {
    DWORD written = 0;
    const auto piece = static_cast<DWORD>(left.size() < 8192 ? left.size() : 8192);
    if (!WriteConsoleW(console, left.data(), piece, &written, nullptr)) {
      return static_cast<int>(GetLastError());
    }
    left.remove_prefix(written);
  }
  return 0;
}

void giveConsoleBack() {
  if (InterlockedExchange(&g_saved.resetPending, 0) != 0) {
    DWORD written = 0;
    // Don't check the result: nothing could be reported from here.
    (void)WriteConsoleW(g_saved.output, kResetText, static_cast<DWORD>(wcslen(kResetText)),
                        &written, nullptr);
  }
  if (InterlockedExchange(&g_saved.outputChanged, 0) != 0) {
    SetConsoleMode(g_saved.output, g_saved.outputMode);
  }
  if (InterlockedExchange(&g_saved.rawActive, 0) != 0) {
    SetConsoleMode(g_saved.input, g_saved.inputMode);
  }
}

// Runs on a thread of its own. A break at a prompt is taken by the read that waits; any other
// end (a break elsewhere, the window closed) waits for a change in progress, gives the console
// back and lets the system end the run as it would have.
BOOL WINAPI onControl(DWORD event) {
  const bool isBreak = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (isBreak && g_breakableRead != 0) {
    InterlockedExchange(&g_breakAsked, 1);
    SetEvent(breakEvent());
    // The read may be just about to begin: cancelled until the run's thread is out of it (it
    // looks at the break once more before it reads).
    while (g_blockedInPipe != 0 && g_readingThread != nullptr) {
      if (!CancelSynchronousIo(g_readingThread)) {
        Sleep(1);
      }
    }
    return TRUE;
  }
  windows::waitForHeldChanges();
  giveConsoleBack();
  return FALSE;
}

void restoreAtExit() { restoreTerminal(); }

// Characters typed at the console in its own line mode (windows::resultOfConsoleLine).
ReadResult readConsoleLine(HANDLE console) {
  wchar_t buffer[1024];
  DWORD count = 0;
  const bool read =
      ReadConsoleW(console, buffer, sizeof buffer / sizeof buffer[0], &count, nullptr) != 0;
  // The break is looked at once the read is over: the control handler set it meanwhile.
  return windows::resultOfConsoleLine(read, std::wstring_view(buffer, read ? count : 0),
                                      g_breakAsked != 0);
}

// The bytes of the key events waiting in the console's input, added to what is pending;
// nothing when none were keys.
ReadResult readKeyEvents(HANDLE console) {
  ReadResult result;
  INPUT_RECORD records[64];
  DWORD count = 0;
  if (!ReadConsoleInputW(console, records, sizeof records / sizeof records[0], &count)) {
    result.ended = true;
    return result;
  }
  for (DWORD i = 0; i < count; ++i) {
    if (records[i].EventType == KEY_EVENT) {
      g_pendingBytes += g_keys.bytesOf(records[i].Event.KeyEvent);
    } else if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
      InterlockedIncrement(&g_resizes);
    }
  }
  return result;
}

enum class PipeState { empty, holdsBytes, cannotTell, ended };

// Whether the pipe holds bytes now. Some pipes cannot tell (Wine's, for one): then the read
// waits in ReadFile, which a break cancels (onControl).
PipeState peekAt(HANDLE pipe, ReadResult& result) {
  DWORD available = 0;
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE) {
      result.ended = true;
      return PipeState::ended;
    }
    return PipeState::cannotTell;
  }
  return available > 0 ? PipeState::holdsBytes : PipeState::empty;
}

ReadResult readFile(HANDLE handle, std::size_t maxBytes) {
  ReadResult result;
  char buffer[kReadAllThere];
  DWORD count = 0;
  // A failure (a broken pipe: the writer is gone) ends the input as its end does.
  if (!ReadFile(handle, buffer, static_cast<DWORD>(maxBytes), &count, nullptr) || count == 0) {
    result.ended = true;
    return result;
  }
  result.bytes.assign(buffer, count);
  return result;
}

}  // namespace

bool isTerminal(int fd) { return isConsole(handleOf(fd)); }

// A process has one console at most: two handles that are consoles are both on it.
bool isSameTerminal(int fd, int otherFd) { return isTerminal(fd) && isTerminal(otherFd); }

bool drawsEscapeSequences(int fd) {
  const HANDLE output = handleOf(fd);
  DWORD mode = 0;
  if (!GetConsoleMode(output, &mode)) {
    return false;
  }
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
    return true;
  }
  // An older console refuses the mode: asked once, and left as it was.
  if (!SetConsoleMode(output,
                      mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    return false;
  }
  SetConsoleMode(output, mode);
  return true;
}

int writeAll(int fd, std::string_view bytes) {
  const HANDLE handle = handleOf(fd);
  if (isConsole(handle)) {
    return writeToConsole(handle, g_pendingUtf8[fd == 2 ? 1 : 0], bytes);
  }
  // Pipes and files take the bytes as they are: no line ends are translated.
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto piece = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : 1u << 30);
    if (!WriteFile(handle, bytes.data(), piece, &written, nullptr)) {
      return static_cast<int>(GetLastError());
    }
    bytes.remove_prefix(written);
  }
  return 0;
}

void openBreakWindow() {
  forgetBreak();
  InterlockedExchange(&g_breakableRead, 1);
}

namespace {

// Takes up to maxBytes of what is pending into the result.
ReadResult takePending(ReadResult result, std::size_t maxBytes) {
  result.bytes = g_pendingBytes.substr(0, maxBytes);
  g_pendingBytes.erase(0, result.bytes.size());
  result.moreWaiting = !g_pendingBytes.empty();
  return result;
}

// The console's keys: one blocking wait on the console input and the break's event, for as
// long as the read may wait; events that are no keys (focus, mouse) are read and the wait goes
// on for the time left. A size event ends the read, so that the line editor follows the width.
ReadResult readKeys(HANDLE console, int timeoutMs, std::size_t maxBytes) {
  ReadResult result;
  const ULONGLONG deadline =
      GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    if (g_breakAsked != 0) {
      result.interrupted = true;
      return result;
    }
    DWORD waitMs = INFINITE;
    if (timeoutMs >= 0) {
      const ULONGLONG now = GetTickCount64();
      waitMs = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    }
    const HANDLE waitedOn[] = {console, breakEvent()};
    InterlockedIncrement(&g_blockingWaits);
    const DWORD waited = WaitForMultipleObjects(2, waitedOn, FALSE, waitMs);
    if (waited == WAIT_TIMEOUT) {
      return result;
    }
    if (waited == WAIT_OBJECT_0 + 1) {
      continue;  // the break: told at the top
    }
    if (waited != WAIT_OBJECT_0) {
      result.ended = true;
      return result;
    }
    const LONG resizesBefore = g_resizes;
    result = readKeyEvents(console);
    if (result.ended) {
      return result;
    }
    if (!g_pendingBytes.empty()) {
      return takePending(result, maxBytes);
    }
    if (g_resizes != resizesBefore) {
      return result;  // the line editor follows the new width
    }
  }
}

// A pipe: read blocking, in one ReadFile that the break's handler cancels (onControl). A read
// that may not wait (a timeout of 0) only looks, where the pipe can tell; any other timeout
// waits as long as it takes: only the keys of a console are read with one.
ReadResult readPipe(HANDLE pipe, int timeoutMs, std::size_t maxBytes) {
  ReadResult result;
  const PipeState state = peekAt(pipe, result);
  if (state == PipeState::ended || (state == PipeState::empty && timeoutMs == 0)) {
    return result;
  }
  g_readingThread = thisThread();
  InterlockedExchange(&g_blockedInPipe, 1);
  if (g_breakAsked == 0) {
    if (state != PipeState::holdsBytes) {
      InterlockedIncrement(&g_blockingWaits);
    }
    result = readFile(pipe, maxBytes);
  }
  InterlockedExchange(&g_blockedInPipe, 0);
  if (g_breakAsked != 0) {
    result = ReadResult{};
    result.interrupted = true;
    return result;
  }
  ReadResult after;
  result.moreWaiting = !result.ended && peekAt(pipe, after) == PipeState::holdsBytes;
  return result;
}

}  // namespace

ReadResult readSome(int fd, int timeoutMs, bool breakable, std::size_t maxBytes) {
  ReadResult result;
  const HANDLE handle = handleOf(fd);
  maxBytes = maxBytes == 0 ? 1 : (maxBytes > kReadAllThere ? kReadAllThere : maxBytes);
  const bool console = isConsole(handle);
  if (console && !g_pendingBytes.empty()) {
    return takePending(result, maxBytes);
  }
  // A break asked for since the window was opened is kept for this read.
  if (!breakable || g_breakableRead == 0) {
    forgetBreak();
  }
  InterlockedExchange(&g_breakableRead, breakable ? 1 : 0);
  const DWORD type = GetFileType(handle);
  const bool keys = console && g_saved.rawActive != 0 && handle == g_saved.input;
  if (console && !keys) {
    result = readConsoleLine(handle);
    InterlockedExchange(&g_breakableRead, 0);
    g_pendingBytes = std::move(result.bytes);
    return takePending(result, maxBytes);
  }
  if (!console && type != FILE_TYPE_PIPE) {
    // A file or a device: a read never waits long.
    result = readFile(handle, maxBytes);
    InterlockedExchange(&g_breakableRead, 0);
    return result;
  }
  result = keys ? readKeys(handle, timeoutMs, maxBytes) : readPipe(handle, timeoutMs, maxBytes);
  InterlockedExchange(&g_breakableRead, 0);
  return result;
}

TerminalSize terminalSize(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(handleOf(fd), &info)) {
    return {};
  }
  // The window, not the buffer: a console keeps rows and columns beyond what it shows.
  return {info.srWindow.Right - info.srWindow.Left + 1,
          info.srWindow.Bottom - info.srWindow.Top + 1};
}

TerminalSession::TerminalSession(int inputFd, SessionInput inputMode, int outputFd,
                                 SessionOutput outputMode) {
  const bool rawInput = inputMode == SessionInput::raw;
  const bool resetOutput = outputMode == SessionOutput::reset;
  const HANDLE input = handleOf(inputFd);
  const HANDLE output = handleOf(outputFd);
  g_saved.input = input;
  g_saved.output = output;
  if (resetOutput && GetConsoleMode(output, &g_saved.outputMode)) {
    // Escape sequences drawn by the console, and a character in the last column waits there
    // for the next one, as on a terminal, instead of moving the cursor to the next row.
    const DWORD drawn =
        g_saved.outputMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    if (SetConsoleMode(output, drawn | DISABLE_NEWLINE_AUTO_RETURN) ||
        SetConsoleMode(output, drawn)) {
      g_saved.outputChanged = 1;
    }
    g_saved.resetPending = 1;
  }
  if (rawInput) {
    if (!GetConsoleMode(input, &g_saved.inputMode)) {
      rawModeError_ = static_cast<int>(GetLastError());
    } else {
      // Keys one by one, unechoed, and Ctrl-C as a key rather than a break of the process; the
      // window's size changes as events, for the line editor.
      const DWORD raw =
          (g_saved.inputMode &
           ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT)) |
          ENABLE_WINDOW_INPUT;
      if (SetConsoleMode(input, raw)) {
        g_saved.rawActive = 1;
      } else {
        rawModeError_ = static_cast<int>(GetLastError());
      }
    }
  }
  SetConsoleCtrlHandler(onControl, TRUE);
  std::atexit(restoreAtExit);
}

TerminalSession::~TerminalSession() { restoreTerminal(); }

void restoreTerminal() { giveConsoleBack(); }

// No job control on Windows: Ctrl-Z at a prompt does nothing.
void stopAsJob() {}

int continuesSoFar() { return 0; }

namespace windows {

long blockingWaitsSoFar() { return g_blockingWaits; }

bool aReadWaitsInAPipe() { return g_blockedInPipe != 0; }

bool takeControlEvent(unsigned long event) { return onControl(event) != FALSE; }

}  // namespace windows

int consoleProcessCount() {
  DWORD processes[2] = {};
  return static_cast<int>(GetConsoleProcessList(processes, 2));
}

int resizesSoFar() { return static_cast<int>(g_resizes); }

TerminalTraits terminalTraits() { return traitsOf(nullptr, std::getenv("NO_COLOR")); }

}  // namespace qv::platform

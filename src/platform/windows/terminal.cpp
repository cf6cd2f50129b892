#include "platform/terminal.h"

#include <windows.h>

#include <cstdlib>

#include "platform/windows/breaks.h"
#include "platform/windows/console_keys.h"
#include "platform/windows/handles.h"
#include "platform/windows/names.h"

namespace qv::platform {
namespace {

using windows::handleOf;

// Cancels an escape sequence an end may have cut in two (CAN), resets the attributes and
// shows the cursor.
constexpr wchar_t kResetText[] = L"\x18\x1b[0m\x1b[?25h";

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
// Set while the run's thread waits in a ReadFile of a pipe, which only a cancel ends.
volatile LONG g_blockedInPipe = 0;
HANDLE g_runThread = nullptr;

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
    if (g_blockedInPipe != 0 && g_runThread != nullptr) {
      CancelSynchronousIo(g_runThread);
    }
    return TRUE;
  }
  windows::waitForHeldChanges();
  giveConsoleBack();
  return FALSE;
}

void restoreAtExit() { restoreTerminal(); }

// Characters typed at the console in its own line mode, as UTF-8; a line of Ctrl-Z alone is
// the end of the input, as it is for any console program.
ReadResult readConsoleLine(HANDLE console) {
  ReadResult result;
  wchar_t buffer[1024];
  DWORD count = 0;
  if (!ReadConsoleW(console, buffer, sizeof buffer / sizeof buffer[0], &count, nullptr)) {
    if (g_breakAsked != 0) {
      result.interrupted = true;
    } else {
      result.ended = true;
    }
    return result;
  }
  if (g_breakAsked != 0) {
    result.interrupted = true;
    return result;
  }
  const std::wstring_view line(buffer, count);
  if (count == 0 || line == L"\x1a\r\n" || line == L"\x1a") {
    result.ended = true;
    return result;
  }
  result.bytes = windows::utf8Of(line);
  return result;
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
  InterlockedExchange(&g_breakAsked, 0);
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
    InterlockedExchange(&g_breakAsked, 0);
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
  // Keys and pipes are waited for in slices, so that a break is seen soon.
  constexpr int kSliceMs = 10;
  int leftMs = timeoutMs;
  for (;;) {
    if (g_breakAsked != 0) {
      result.interrupted = true;
      break;
    }
    const int sliceMs = leftMs < 0 ? kSliceMs : (leftMs < kSliceMs ? leftMs : kSliceMs);
    bool ready = false;
    if (keys) {
      const DWORD waited = WaitForSingleObject(handle, static_cast<DWORD>(sliceMs));
      if (waited == WAIT_FAILED) {
        result.ended = true;
        break;
      }
      ready = waited == WAIT_OBJECT_0;
    } else {
      const PipeState pipe = peekAt(handle, result);
      if (pipe == PipeState::ended) {
        break;
      }
      if (pipe == PipeState::cannotTell) {
        InterlockedExchange(&g_blockedInPipe, 1);
        result = readFile(handle, maxBytes);
        InterlockedExchange(&g_blockedInPipe, 0);
        if (g_breakAsked != 0) {
          result = ReadResult{};
          result.interrupted = true;
        }
        break;
      }
      ready = pipe == PipeState::holdsBytes;
      if (!ready) {
        Sleep(static_cast<DWORD>(sliceMs));
      }
    }
    if (ready) {
      if (keys) {
        result = readKeyEvents(handle);
        if (!result.ended && !g_pendingBytes.empty()) {
          result = takePending(result, maxBytes);
          break;
        }
      } else {
        result = readFile(handle, maxBytes);
        ReadResult after;
        result.moreWaiting = !result.ended && peekAt(handle, after) == PipeState::holdsBytes;
      }
      if (result.ended || !result.bytes.empty()) {
        break;
      }
      continue;  // only events that are no keys: wait on
    }
    if (leftMs >= 0) {
      leftMs -= sliceMs;
      if (leftMs <= 0) {
        break;
      }
    }
  }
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
      // Keys one by one, unechoed, and Ctrl-C as a key rather than a break of the process.
      const DWORD raw =
          g_saved.inputMode &
          ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
      if (SetConsoleMode(input, raw)) {
        g_saved.rawActive = 1;
      } else {
        rawModeError_ = static_cast<int>(GetLastError());
      }
    }
  }
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_runThread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(onControl, TRUE);
  std::atexit(restoreAtExit);
}

TerminalSession::~TerminalSession() { restoreTerminal(); }

void restoreTerminal() { giveConsoleBack(); }

// No job control on Windows: Ctrl-Z at a prompt does nothing.
void stopAsJob() {}

int continuesSoFar() { return 0; }

}  // namespace qv::platform

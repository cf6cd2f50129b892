// A console's size events, as a resized window sends them: they end the wait for keys and are
// counted for the line editor, which then follows the new width.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/terminal.h"

namespace qv::platform {
namespace {

INPUT_RECORD sizeEvent(SHORT columns, SHORT rows) {
  INPUT_RECORD record{};
  record.EventType = WINDOW_BUFFER_SIZE_EVENT;
  record.Event.WindowBufferSizeEvent.dwSize = COORD{columns, rows};
  return record;
}

INPUT_RECORD keyDown(wchar_t character) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = TRUE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = static_cast<WORD>(character);
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  return record;
}

TEST(ConsoleSizeEvents, ASizeEventEndsTheWaitForKeysAndIsCounted) {
  // The console the tests run in, or one of their own; Wine without a terminal makes one
  // that takes no mode, and then there is nothing to test.
  DWORD probe = 0;
  const bool madeConsole =
      !GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &probe) && AllocConsole() != 0;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!GetConsoleMode(input, &probe)) {
    const DWORD error = GetLastError();
    if (madeConsole) {
      FreeConsole();
    }
    GTEST_SKIP() << "no console that takes a mode here (error " << error << ")";
  }
  {
    TerminalSession session(0, kRawInput, 1, kOutputAsItIs);
    ASSERT_EQ(0, session.rawModeError());
    DWORD mode = 0;
    ASSERT_TRUE(GetConsoleMode(input, &mode));
    EXPECT_NE(0u, mode & ENABLE_WINDOW_INPUT) << "size events asked for";

    const int before = resizesSoFar();
    const INPUT_RECORD resized = sizeEvent(40, 25);
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(input, &resized, 1, &written));
    const ReadResult r = readSome(0, 5000, kBreakableRead);
    EXPECT_EQ("", r.bytes);
    EXPECT_FALSE(r.ended);
    EXPECT_EQ(before + 1, resizesSoFar());

    // Keys come as before.
    const INPUT_RECORD key = keyDown(L'a');
    ASSERT_TRUE(WriteConsoleInputW(input, &key, 1, &written));
    EXPECT_EQ("a", readSome(0, 5000, kBreakableRead).bytes);
    EXPECT_EQ(before + 1, resizesSoFar());
  }
  if (madeConsole) {
    FreeConsole();
  }
}

}  // namespace
}  // namespace qv::platform

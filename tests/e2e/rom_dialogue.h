#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "e2e/pty_session.h"

namespace qv::test {

// The mode menu's prompt, and the r road's question for the ROM image.
inline constexpr const char* kModePrompt = "[r]om, [o]pen indv, or [c]reate indv]? ";
inline const std::string kRomPrompt = "quorvanestone rom filename? ";

// Answers the mode menu with "r", the ROM image question with the name (empty: the default
// image) and the level number, and waits for the first change question.
inline void openRomLevel(PtySession& s, std::string_view levelNumber,
                         std::string_view romName = "") {
  ASSERT_TRUE(s.waitForText("indv]? "));
  s.sendLine("r");
  ASSERT_TRUE(s.waitForText("filename? "));
  s.sendLine(romName);
  ASSERT_TRUE(s.waitForText("level number?? "));
  s.sendLine(levelNumber);
  ASSERT_TRUE(s.waitForText("change time? "));
}

// The first screen row that contains the text, 0 when none does.
inline int rowWith(const PtySession& s, const std::string& text) {
  for (int row = 1; row <= PtySession::kRows; ++row) {
    if (s.rowText(row).find(text) != std::string::npos) {
      return row;
    }
  }
  return 0;
}

}  // namespace qv::test

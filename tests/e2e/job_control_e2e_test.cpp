// qvedit as a job of an interactive shell in the terminal (bash and dash): stopped by Ctrl-Z,
// by SIGTSTP and by SIGSTOP from outside, and continued by fg. While it is stopped the shell
// has the terminal as qvedit found it; once continued, raw mode is back, the prompt's row is
// drawn again and typing goes on where it was; the run then ends like one never stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/pty_session.h"
#include "e2e/rom_dialogue.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

constexpr const char* kShellPrompt = "qv>";

std::string cursorRowText(const PtySession& s) { return s.rowText(s.cursor().row); }

bool isRaw(const termios& settings) { return (settings.c_lflag & (ECHO | ICANON | ISIG)) == 0; }

struct Shell {
  const char* name;
  std::vector<std::string> command;
};

std::vector<Shell> shells() {
  // No line editing: the shell reads its commands in the terminal's own line mode, so the
  // settings it has are the ones it leaves to a job. The C locale's messages, whatever the
  // caller's: the tests wait for the shell's "Stopped".
  return {
      {"bash",
       {"/usr/bin/env", "LC_ALL=C.UTF-8", std::string("PS1=") + kShellPrompt, "bash", "--norc",
        "--noprofile", "--noediting", "-i"}},
      {"dash",
       {"/usr/bin/env", "LC_ALL=C.UTF-8", std::string("PS1=") + kShellPrompt, "dash", "-i"}},
  };
}

enum class StopBy { ctrlZ, sigtstp, sigstop };

const char* nameOf(StopBy stop) {
  switch (stop) {
    case StopBy::ctrlZ:
      return "Ctrl-Z";
    case StopBy::sigtstp:
      return "SIGTSTP from outside";
    case StopBy::sigstop:
      return "SIGSTOP from outside";
  }
  return "";
}

pid_t readPid(const std::filesystem::path& file) {
  std::ifstream in(file);
  pid_t pid = 0;
  in >> pid;
  return pid;
}

int rowsShowing(const PtySession& s, const std::string& text) {
  int rows = 0;
  for (int row = 1; row <= PtySession::kRows; ++row) {
    rows += s.rowText(row).find(text) != std::string::npos ? 1 : 0;
  }
  return rows;
}

// Stops the run and waits for the shell to say so.
void stopThe(StopBy stop, PtySession& s, pid_t pid) {
  const int stoppedRows = rowsShowing(s, "Stopped");
  switch (stop) {
    case StopBy::ctrlZ:
      s.send("\x1a");
      break;
    case StopBy::sigtstp:
      kill(pid, SIGTSTP);
      break;
    case StopBy::sigstop:
      kill(pid, SIGSTOP);
      break;
  }
  ASSERT_TRUE(s.waitUntil([&] { return rowsShowing(s, "Stopped") > stoppedRows; }, "Stopped"));
}

constexpr const char* kHitAnyKey = "Hit any key to return to system";

// Breaks the run at a prompt (Ctrl-C), which then asks for a key.
void breakAtThePrompt(PtySession& s) {
  s.send("\x03");
  ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == kHitAnyKey; }, kHitAnyKey));
}

// The exit status of a run ended by Ctrl-C at a prompt.
constexpr int kBreakStatus = 130;

// The ending every test here comes to once the run asks for a key: the key ends the run (and
// shownAfter, if any, shows what the job printed after it), the shell has its prompt back with
// its own settings, the cursor shown and its own colours, and exit ends the shell with the
// status of its last job (a run broken at a prompt, unless told otherwise).
void leaveTheRunAndTheShell(PtySession& s, const termios& shellSettings,
                            int lastJobStatus = kBreakStatus, const char* shownAfter = nullptr) {
  s.send("k");
  if (shownAfter != nullptr) {
    ASSERT_TRUE(s.waitForText(shownAfter));
  }
  ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == kShellPrompt; }, "the shell"));
  EXPECT_EQ("", termiosDifferences(shellSettings, s.termiosNow()));
  EXPECT_TRUE(s.cursor().visible);
  EXPECT_EQ(kDefaultColour, s.pen().foreground);
  s.sendLine("exit");
  EXPECT_EQ(lastJobStatus, s.waitForExit());
}

TEST(JobControlE2e, StopAndFgInAJobControlShellLeaveTheTerminalRightAtEveryPoint) {
  for (const Shell& shell : shells()) {
    for (const StopBy stop : {StopBy::ctrlZ, StopBy::sigtstp, StopBy::sigstop}) {
      SCOPED_TRACE(std::string(shell.name) + ", " + nameOf(stop));
      Workspace ws;
      ws.writeFiles();
      PtySession s(ws.dir.path(), shell.command);
      ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == kShellPrompt; }, "the shell"));
      const termios shellSettings = s.termiosNow();
      // The job's process id, for the signals from outside.
      s.sendLine(std::string("sh -c 'echo $$ >qv.pid; exec ") + QVEDIT_BINARY + "'");
      ASSERT_TRUE(s.waitForText(kModePrompt));
      EXPECT_TRUE(isRaw(s.termiosNow()));
      s.send("r");
      ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == std::string(kModePrompt) + "r"; },
                              "the typed r"));
      const pid_t pid = readPid(ws.dir.path() / "qv.pid");
      ASSERT_GT(pid, 0);

      stopThe(stop, s, pid);
      ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == kShellPrompt; }, "the shell"));
      if (stop != StopBy::sigstop) {
        // What a stop that cannot be caught leaves is the shell's business.
        EXPECT_EQ("", termiosDifferences(shellSettings, s.termiosNow()));
        EXPECT_TRUE(s.cursor().visible);
        EXPECT_EQ(kDefaultColour, s.pen().foreground);
      }

      // A line feed, not Enter: after SIGSTOP a shell that does not mend the settings itself
      // (dash) still reads the terminal raw, without turning Enter into a line end.
      s.send("fg\n");
      ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == std::string(kModePrompt) + "r"; },
                              "the prompt's row drawn again"));
      ASSERT_TRUE(s.waitUntil([&] { return isRaw(s.termiosNow()); }, "raw mode again"));
      // Typing goes on where it was, echoed once, keys decoded.
      s.send("\x7fo\x1b[Dc");
      ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == std::string(kModePrompt) + "c"; },
                              "the edited answer"));
      EXPECT_EQ(static_cast<int>(std::string(kModePrompt).size()) + 2, s.cursor().column);

      // Stopped again at "Hit any key": once continued the row that asks is shown again.
      breakAtThePrompt(s);
      stopThe(stop, s, pid);
      ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == kShellPrompt; }, "the shell"));
      if (stop != StopBy::sigstop) {
        EXPECT_EQ("", termiosDifferences(shellSettings, s.termiosNow()));
      }
      s.send("fg\n");
      ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == kHitAnyKey; }, "the row again"));
      EXPECT_EQ(static_cast<int>(std::string(kHitAnyKey).size()) + 1, s.cursor().column);
      ASSERT_TRUE(s.waitUntil([&] { return isRaw(s.termiosNow()); }, "raw mode again"));

      leaveTheRunAndTheShell(s, shellSettings);
    }
  }
}

// Whether the process is stopped (state T), and how often it has gone to sleep of its own
// accord, a stop included. A stopped process adds nothing to the count: stopped with a count
// above the one at an earlier stop, it ran after that and stopped again.
struct Scheduling {
  bool stopped = false;
  long sleeps = 0;
};

Scheduling schedulingOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  Scheduling scheduling;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    std::string value;
    fields >> name >> value;
    if (name == "State:") {
      scheduling.stopped = value == "T";
    } else if (name == "voluntary_ctxt_switches:") {
      scheduling.sleeps = std::stol(value);
    }
  }
  return scheduling;
}

// Ctrl-Z with the cursor inside the answer: the shell writes below the answer, not over it,
// and fg brings the cursor back where it was.
TEST(JobControlE2e, CtrlZLeavesTheAnswerWholeForTheShell) {
  for (const Shell& shell : shells()) {
    SCOPED_TRACE(shell.name);
    Workspace ws;
    ws.writeFiles();
    PtySession s(ws.dir.path(), shell.command);
    ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == kShellPrompt; }, "the shell"));
    const termios shellSettings = s.termiosNow();
    s.sendLine(QVEDIT_BINARY);
    ASSERT_TRUE(s.waitForText(kModePrompt));
    const int answerColumn = static_cast<int>(std::string(kModePrompt).size()) + 1;
    s.send("rom\x1b[H");
    ASSERT_TRUE(s.waitUntil(
        [&] {
          return cursorRowText(s) == std::string(kModePrompt) + "rom" &&
                 s.cursor().column == answerColumn;
        },
        "the answer, the cursor on its first character"));
    const int promptRow = s.cursor().row;
    s.send("\x1a");
    ASSERT_TRUE(s.waitForText("Stopped"));
    ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == kShellPrompt; }, "the shell"));
    EXPECT_EQ(0, s.rowText(promptRow).rfind(std::string(kModePrompt) + "rom", 0)) << s.screenDump();

    s.send("fg\n");
    ASSERT_TRUE(s.waitUntil(
        [&] {
          return cursorRowText(s) == std::string(kModePrompt) + "rom" &&
                 s.cursor().column == answerColumn;
        },
        "the answer again, the cursor on its first character"));
    breakAtThePrompt(s);
    leaveTheRunAndTheShell(s, shellSettings);
  }
}

// Continued in the background (bg after Ctrl-Z or SIGTSTP, SIGCONT from outside after
// SIGSTOP) the run leaves the shell's line and settings alone and stops again, as a job that
// reads there does; fg brings it back drawn again in raw mode.
TEST(JobControlE2e, AContinueInTheBackgroundDrawsNothingOverTheShell) {
  for (const Shell& shell : shells()) {
    for (const StopBy stop : {StopBy::ctrlZ, StopBy::sigtstp, StopBy::sigstop}) {
      SCOPED_TRACE(std::string(shell.name) + ", " + nameOf(stop));
      Workspace ws;
      ws.writeFiles();
      PtySession s(ws.dir.path(), shell.command);
      ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == kShellPrompt; }, "the shell"));
      const termios shellSettings = s.termiosNow();
      s.sendLine(std::string("sh -c 'echo $$ >qv.pid; exec ") + QVEDIT_BINARY + "'");
      ASSERT_TRUE(s.waitForText(kModePrompt));
      s.send("r");
      ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == std::string(kModePrompt) + "r"; },
                              "the typed r"));
      const pid_t pid = readPid(ws.dir.path() / "qv.pid");
      ASSERT_GT(pid, 0);
      if (stop == StopBy::ctrlZ) {
        s.send("\x1a");
      } else {
        kill(pid, stop == StopBy::sigtstp ? SIGTSTP : SIGSTOP);
      }
      ASSERT_TRUE(s.waitForText("Stopped"));
      ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == kShellPrompt; }, "the shell"));
      const termios stoppedSettings = s.termiosNow();
      const int promptRows = rowsShowing(s, kModePrompt);
      const long sleepsBefore = schedulingOf(pid).sleeps;

      if (stop == StopBy::sigstop) {
        kill(pid, SIGCONT);
      } else {
        s.sendLine("bg");
      }
      ASSERT_TRUE(s.waitUntil(
          [&] {
            const Scheduling now = schedulingOf(pid);
            return now.stopped && now.sleeps > sleepsBefore;
          },
          "the run stopped again, for its wait for keys"));
      // Whatever the run wrote meanwhile is on the screen ahead of the marker's output.
      s.send("echo mark\n");
      ASSERT_TRUE(s.waitUntil(
          [&] {
            return cursorRowText(s) == kShellPrompt &&
                   rowsShowing(s, "mark") > rowsShowing(s, "echo mark");
          },
          "the marker"));
      EXPECT_EQ(promptRows, rowsShowing(s, kModePrompt)) << s.screenDump();
      EXPECT_EQ("", termiosDifferences(stoppedSettings, s.termiosNow()));

      s.send("fg\n");
      ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == std::string(kModePrompt) + "r"; },
                              "the prompt's row drawn again"));
      ASSERT_TRUE(s.waitUntil([&] { return isRaw(s.termiosNow()); }, "raw mode again"));
      breakAtThePrompt(s);
      leaveTheRunAndTheShell(s, shellSettings);
    }
  }
}

// Started by a wrapper that waits for it (a script, time), qvedit stops with the wrapper: one
// Ctrl-Z gives the shell's prompt, with the shell's settings, and fg the answer row in raw
// mode again.
TEST(JobControlE2e, OneCtrlZStopsTheWholeJobUnderAWrapper) {
  for (const Shell& shell : shells()) {
    for (const bool byTime : {false, true}) {
      SCOPED_TRACE(std::string(shell.name) + (byTime ? ", /usr/bin/time" : ", a #!/bin/sh script"));
      Workspace ws;
      ws.writeFiles();
      ws.dir.write("wrapper", std::string("#!/bin/sh\n") + QVEDIT_BINARY + "\necho wrapper-done\n");
      std::filesystem::permissions(ws.dir.path() / "wrapper", std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add);
      PtySession s(ws.dir.path(), shell.command);
      ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == kShellPrompt; }, "the shell"));
      const termios shellSettings = s.termiosNow();
      s.sendLine(byTime ? std::string("/usr/bin/time -f timed ") + QVEDIT_BINARY : "./wrapper");
      ASSERT_TRUE(s.waitForText(kModePrompt));
      s.send("r");
      ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == std::string(kModePrompt) + "r"; },
                              "the typed r"));

      s.send("\x1a");
      ASSERT_TRUE(s.waitForText("Stopped"));
      ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == kShellPrompt; }, "the shell"));
      EXPECT_EQ("", termiosDifferences(shellSettings, s.termiosNow()));
      // The shell has the terminal: it runs what is typed.
      s.send("echo $((6*7))\n");
      ASSERT_TRUE(s.waitForText("42"));
      ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == kShellPrompt; }, "the shell"));

      s.send("fg\n");
      ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == std::string(kModePrompt) + "r"; },
                              "the prompt's row drawn again"));
      ASSERT_TRUE(s.waitUntil([&] { return isRaw(s.termiosNow()); }, "raw mode again"));
      s.send("\x7f");
      breakAtThePrompt(s);
      // The shell ends with the status of the last command: time passes qvedit's on.
      leaveTheRunAndTheShell(s, shellSettings, byTime ? kBreakStatus : 0,
                             byTime ? "timed" : "wrapper-done");
    }
  }
}

// Started in the background, qvedit waits for the terminal as a job does; fg then gives it
// raw mode from its first prompt: typing is echoed once and keys are decoded.
TEST(JobControlE2e, StartedInTheBackgroundItRunsRawOnceBroughtToTheForeground) {
  for (const Shell& shell : shells()) {
    SCOPED_TRACE(shell.name);
    Workspace ws;
    ws.writeFiles();
    PtySession s(ws.dir.path(), shell.command);
    ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == kShellPrompt; }, "the shell"));
    const termios shellSettings = s.termiosNow();
    s.sendLine(std::string(QVEDIT_BINARY) + " & echo pid=$!");
    pid_t pid = 0;
    ASSERT_TRUE(s.waitUntil(
        [&] {
          for (int row = 1; row <= PtySession::kRows && pid == 0; ++row) {
            const std::string text = s.rowText(row);
            if (text.starts_with("pid=")) {
              pid = static_cast<pid_t>(std::atol(text.c_str() + 4));
            }
          }
          return pid > 0;
        },
        "the job's process id"));
    ASSERT_TRUE(
        s.waitUntil([&] { return schedulingOf(pid).stopped; }, "the run stopped for the terminal"));
    EXPECT_EQ(0, rowsShowing(s, kModePrompt)) << "nothing drawn over the shell";
    EXPECT_EQ("", termiosDifferences(shellSettings, s.termiosNow()));

    s.send("fg\n");
    ASSERT_TRUE(s.waitForText(kModePrompt));
    ASSERT_TRUE(s.waitUntil([&] { return isRaw(s.termiosNow()); }, "raw mode"));
    s.send("ab\x1b[DX");
    ASSERT_TRUE(s.waitUntil([&] { return cursorRowText(s) == std::string(kModePrompt) + "aX"; },
                            "the edited answer, shown once"));
    s.send("\r");
    ASSERT_TRUE(s.waitForText("Invalid answer"));
    breakAtThePrompt(s);
    leaveTheRunAndTheShell(s, shellSettings);
  }
}

}  // namespace
}  // namespace qv::test

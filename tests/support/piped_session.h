#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

// A run of the program on pipes, fed step by step: the test sends some answers, waits until
// the transcript shows the next prompt (the program writes its transcript out before every
// read that would wait), does what it is testing (replaces a file, signals the program), and
// goes on. Every wait is bounded; the program is killed when the session ends early.
class PipedSession {
 public:
  explicit PipedSession(const std::filesystem::path& workingDirectory,
                        std::vector<std::string> command = {QVEDIT_BINARY});
  ~PipedSession();
  PipedSession(const PipedSession&) = delete;
  PipedSession& operator=(const PipedSession&) = delete;

  // Writes the bytes to the program's input.
  void send(std::string_view bytes);
  // Reads output until it ends with text; false (and a test failure showing the output) when
  // it does not come within the timeout or the output ends without it.
  bool waitForEnding(std::string_view text,
                     std::chrono::milliseconds timeout = std::chrono::milliseconds{5000});
  // Closes the reading end of the program's output, as a reader that has gone away does.
  void closeOutput();
  // Closes the input and waits for the program to end; the exit status (128 + n after
  // signal n), -1 when it was killed for the timeout.
  int finish(std::chrono::milliseconds timeout = std::chrono::milliseconds{5000});

  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }
  // What the program wrote to its standard error so far.
  std::string errorOutput() const;

 private:
  // Reads what the output holds, waiting up to waitMs for some; false at its end.
  bool readSome(int waitMs);

  pid_t pid_ = -1;
  int input_ = -1;
  int outputFd_ = -1;
  int errorFd_ = -1;  // a file in memory: what is written there waits for no reader
  std::string output_;
};

}  // namespace qv::test

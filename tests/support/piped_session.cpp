/*
 * Holds a conversation with a program in a child process: bytes are sent down one pipe, and what
 * comes back gathers in output_ until it ends with an expected text. waitForEnding and finish both
 * read through readSome, within a deadline of their own. Errors go to a memory file, which needs
 * no draining and can be read while the program runs. finish ends the input and reaps the child;
 * the destructor kills one that was not reaped.
 */
#include "support/piped_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/child_process.h"

namespace qv::test {

using Clock = std::chrono::steady_clock;

PipedSession::PipedSession(const std::filesystem::path& workingDirectory,
                           std::vector<std::string> command) {
  signal(SIGPIPE, SIG_IGN);
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed: " << std::strerror(errno);
    return;
  }
  std::vector<char*> argv;
  for (std::string& word : command) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const std::string directory = workingDirectory.string();
  errorFd_ = memfd_create("stderr", MFD_CLOEXEC);
  // Without a memory file the errors go to the standard error of the tests.
  const int error = errorFd_ >= 0 ? errorFd_ : STDERR_FILENO;
  pid_ = fork();
  if (pid_ == 0) {
    becomeProgram(in[0], out[1], error, directory.c_str(), argv.data(), nullptr, kAsCaller);
  }
  // The output comes to its end only when no write end is left open, this copy included.
  close(in[0]);
  close(out[1]);
  input_ = in[1];
  outputFd_ = out[0];
  if (pid_ < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
  }
}

PipedSession::~PipedSession() {
  if (input_ >= 0) {
    close(input_);
  }
  if (outputFd_ >= 0) {
    close(outputFd_);
  }
  if (errorFd_ >= 0) {
    close(errorFd_);
  }
  // finish sets pid_ to -1 after reaping, since the system may give a reaped number to another
  // process.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// One write may take only part of the bytes, so it repeats with the rest; once the input is closed
// it does nothing.
void PipedSession::send(std::string_view bytes) {
  while (!bytes.empty() && input_ >= 0) {
    const ssize_t written = write(input_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      ADD_FAILURE() << "the program took no more input: " << std::strerror(errno);
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Waits up to waitMs and takes at most 4096 bytes. True means that more may come, also when the
// wait ran out or was interrupted, so callers must watch their deadline; false means that the
// output is closed.
bool PipedSession::readSome(int waitMs) {
  if (outputFd_ < 0) {
    return false;
  }
  pollfd watched{outputFd_, POLLIN, 0};
  if (poll(&watched, 1, waitMs) <= 0) {
    return true;
  }
  char buffer[4096];
  const ssize_t got = read(outputFd_, buffer, sizeof buffer);
  if (got > 0) {
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  if (got < 0 && errno == EINTR) {
    return true;
  }
  close(outputFd_);
  outputFd_ = -1;
  return false;
}

std::string PipedSession::errorOutput() const {
  std::string text;
  char buffer[4096];
  for (off_t at = 0;;) {
    // The child writes through the same open file, so a plain read would move the position it
    // writes at; pread leaves that alone.
    const ssize_t got = pread(errorFd_, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return text;
    }
    text.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
}

void PipedSession::closeOutput() {
  if (outputFd_ >= 0) {
    close(outputFd_);
    outputFd_ = -1;
  }
}

// Compares only the end of all output so far: for "> " the output "ok\n> " holds and "> ok" does
// not. When it holds already, nothing is read.
bool PipedSession::waitForEnding(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  auto endsWithText = [&] {
    return output_.size() >= text.size() &&
           std::string_view(output_).substr(output_.size() - text.size()) == text;
  };
  while (!endsWithText()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || !readSome(static_cast<int>(left))) {
      ADD_FAILURE() << "the output did not come to \"" << text << "\"; it is:\n" << output_;
      return false;
    }
  }
  return true;
}

int PipedSession::finish(std::chrono::milliseconds timeout) {
  if (input_ >= 0) {
    close(input_);
    input_ = -1;
  }
  const auto deadline = Clock::now() + timeout;
  // Draining lets a program that is blocked on a full output pipe go on to its end.
  while (outputFd_ >= 0 && Clock::now() < deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    readSome(static_cast<int>(left));
  }
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      break;
    }
    // The time spent draining counts too: both loops share one deadline.
    if (done < 0 || Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      ADD_FAILURE() << "the program did not end in time; its output:\n" << output_;
      return -1;
    }
    usleep(1000);
  }
  pid_ = -1;
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace qv::test

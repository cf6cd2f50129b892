/*
 * Runs a command to its end in a child process, with a pipe on each of its three standard streams.
 * After the fork one poll loop feeds the input and gathers output and errors side by side, so that
 * neither process waits on a full pipe the other should be emptying. Once both output pipes have
 * ended, the child is reaped for its exit status, under the same deadline.
 */
#include "support/pipe_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/child_process.h"

namespace qv::test {
namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  int readEnd = -1;
  int writeEnd = -1;
};

Pipe makePipe() {
  int ends[2] = {-1, -1};
  // Close-on-exec keeps the parent's ends out of the program: with a write end of its own input
  // still open, it would never see that input end.
  if (pipe2(ends, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed: " << std::strerror(errno);
  }
  return {ends[0], ends[1]};
}

// Sets the descriptor to -1, so that closing twice does nothing and poll passes over the entry.
void closeEnd(int& fd) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

// Appends what the pipe holds; closes it at its end.
void takeFrom(int& fd, std::string& into) {
  char buffer[4096];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  if (got > 0) {
    into.append(buffer, static_cast<std::size_t>(got));
  } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
    closeEnd(fd);
  }
}

}  // namespace

PipeRunResult runPiped(const std::filesystem::path& workingDirectory, std::string_view input,
                       std::chrono::milliseconds timeout, std::vector<std::string> command,
                       bool asNobody, const std::function<void()>& inChild) {
  // A program that ends before it read all its input must not take the test runner with it.
  signal(SIGPIPE, SIG_IGN);

  PipeRunResult result{{}, {}, -1};
  Pipe in = makePipe();
  Pipe out = makePipe();
  Pipe err = makePipe();
  std::vector<char*> argv;
  // The pointers lead into command's own strings, and all is built before the fork, as allocating
  // in the child is not async-signal-safe.
  for (std::string& word : command) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const std::string directory = workingDirectory.string();

  const pid_t pid = fork();
  if (pid == 0) {
    becomeProgram(in.readEnd, out.writeEnd, err.writeEnd, directory.c_str(), argv.data(), nullptr,
                  asNobody, inChild);
  }
  // The child has its own copies of these. Kept open here, the write ends would keep the output
  // pipes from ever reporting their end.
  closeEnd(in.readEnd);
  closeEnd(out.writeEnd);
  closeEnd(err.writeEnd);
  if (pid < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    closeEnd(in.writeEnd);
    closeEnd(out.readEnd);
    closeEnd(err.readEnd);
    return result;
  }
  // A blocking write of more than the pipe can hold would stop the loop below from draining the
  // output.
  fcntl(in.writeEnd, F_SETFL, fcntl(in.writeEnd, F_GETFL) | O_NONBLOCK);
  if (input.empty()) {
    closeEnd(in.writeEnd);
  }

  const auto deadline = Clock::now() + timeout;
  bool timedOut = false;
  while (out.readEnd >= 0 || err.readEnd >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    // Built anew each turn: ends already closed are -1 and ignored, and after an interrupted poll
    // every revents is still 0.
    pollfd watched[3] = {
        {out.readEnd, POLLIN, 0}, {err.readEnd, POLLIN, 0}, {in.writeEnd, POLLOUT, 0}};
    if (poll(watched, 3, static_cast<int>(left)) < 0 && errno != EINTR) {
      break;
    }
    // Any event counts: a hang-up with no data left comes as POLLHUP without POLLIN, and the read
    // then finds the end.
    if (watched[0].revents != 0) {
      takeFrom(out.readEnd, result.output);
    }
    if (watched[1].revents != 0) {
      takeFrom(err.readEnd, result.errors);
    }
    if (watched[2].revents != 0) {
      const ssize_t written = write(in.writeEnd, input.data(), input.size());
      if (written > 0) {
        input.remove_prefix(static_cast<std::size_t>(written));
      }
      // All fed, or the program closed its input: either way it has what it will get.
      if (input.empty() || (written < 0 && errno != EAGAIN && errno != EINTR)) {
        closeEnd(in.writeEnd);
      }
    }
  }
  closeEnd(in.writeEnd);
  closeEnd(out.readEnd);
  closeEnd(err.readEnd);

  if (timedOut) {
    kill(pid, SIGKILL);
    // Reaps the killed child, so that no zombie stays behind; exitStatus is still -1.
    waitpid(pid, nullptr, 0);
    ADD_FAILURE() << "the program did not end within " << timeout.count()
                  << " ms and was killed; its output so far:\n"
                  << result.output << "\nits errors:\n"
                  << result.errors;
    return result;
  }
  // Its output has ended; the program itself may take a moment longer, but not forever.
  int waitStatus = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &waitStatus, WNOHANG);
    if (done == pid) {
      break;
    }
    if (done < 0 || Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      ADD_FAILURE() << "the program closed its output but did not end within " << timeout.count()
                    << " ms and was killed";
      return result;
    }
    usleep(1000);
  }
  if (WIFEXITED(waitStatus)) {
    result.exitStatus = WEXITSTATUS(waitStatus);
  } else if (WIFSIGNALED(waitStatus)) {
    // A program ended by SIGKILL (9) gives 137.
    result.exitStatus = 128 + WTERMSIG(waitStatus);
  }
  return result;
}

}  // namespace qv::test

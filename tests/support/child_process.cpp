/*
 * Runs code in child processes, as another program or as a function of the test. becomeProgram
 * turns an already forked child into a program with clean signals and its own streams.
 * inChildProcess does the forking itself and brings the findings back through a pipe. Both can
 * give up root first, so that file permissions apply to the child.
 */
#include "support/child_process.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::test {
namespace {

constexpr uid_t kNobody = 65534;
// The exit status of a child that could not become nobody.
constexpr int kNoUnprivilegedUser = 77;

}  // namespace

bool dropPrivileges() {
  if (geteuid() != 0) {
    return true;
  }
  const gid_t noGroups[1] = {kNobody};
  // The groups go first, since the right to change them is lost with the user. Setting the real,
  // effective and saved ids leaves no way back to root.
  return setgroups(1, noGroups) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
         setresuid(kNobody, kNobody, kNobody) == 0;
}

// To be called in the child only: it never returns, but ends in the new program or in _exit(127).
void becomeProgram(int input, int output, int error, const char* directory, char* const* argv,
                   char* const* envp, bool asNobody, const std::function<void()>& inChild) {
  dup2(input, STDIN_FILENO);
  dup2(output, STDOUT_FILENO);
  dup2(error, STDERR_FILENO);
  // Ignored signals stay ignored across exec, and so does the blocked mask cleared below.
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (inChild) {
    inChild();
  }
  // Entering the directory after the drop tests it with the rights the program will have.
  const bool dropped = !asNobody || dropPrivileges();
  if (dropped && chdir(directory) != 0) {
    // What a build daemon's private TMPDIR gives a test run as root, when the build tree is
    // out of reach too (support/temp_dir.cpp).
    static const char kUnreachable[] =
        "cannot start the program: its working directory is out of its user's reach\n";
    const ssize_t ignored = write(STDERR_FILENO, kUnreachable, sizeof kUnreachable - 1);
    static_cast<void>(ignored);
    _exit(127);
  }
  if (dropped) {
    if (envp != nullptr) {
      execve(argv[0], argv, envp);
    } else {
      execv(argv[0], argv);
    }
  }
  static const char kMessage[] = "cannot start the program\n";
  const ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  static_cast<void>(ignored);
  _exit(127);
}

// Nothing means the checks could not be run as asked; an empty string means they found no problem.
std::optional<std::string> inChildProcess(const std::function<std::string()>& checks,
                                          bool asNobody) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    return std::nullopt;
  }
  const pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return std::nullopt;
  }
  if (child == 0) {
    close(pipeEnds[0]);
    if (asNobody && !dropPrivileges()) {
      _exit(kNoUnprivilegedUser);
    }
    const std::string problems = checks();
    const ssize_t written = write(pipeEnds[1], problems.data(), problems.size());
    _exit(written == static_cast<ssize_t>(problems.size()) ? 0 : 1);
  }
  // While the parent kept this end open, read would never see the end of the data.
  close(pipeEnds[1]);
  std::string problems;
  char buffer[4096];
  // Emptied before waitpid: a child with more to say than the pipe holds would otherwise block
  // forever.
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    problems.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoUnprivilegedUser) {
    return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    problems += "the child process ended abnormally";
  }
  return problems;
}

}  // namespace qv::test

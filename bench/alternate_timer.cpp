// Times two programs run in turn, each with the same file as its input and /dev/null as its
// output, and prints the median wall-clock seconds of each: "A B". Taking turns means that
// whatever else the machine is doing weighs on both alike, so their ratio holds still.
//
//   alternate_timer RUNS INPUT DIR_A PROGRAM_A DIR_B PROGRAM_B
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

double runOnce(const std::string& input, const std::string& dir, const std::string& program) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const std::string cwd = std::string(getcwd(nullptr, 0));
  if (chdir(dir.c_str()) != 0) {
    std::perror(dir.c_str());
    std::exit(2);
  }
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ) != 0) {
    std::perror(program.c_str());
    std::exit(2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (chdir(cwd.c_str()) != 0) {
    std::exit(2);
  }
  return std::chrono::duration<double>(end - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s RUNS INPUT DIR_A PROGRAM_A DIR_B PROGRAM_B\n", argv[0]);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<double> a;
  std::vector<double> b;
  for (int warmup = 0; warmup < 20; ++warmup) {
    runOnce(argv[2], argv[3], argv[4]);
    runOnce(argv[2], argv[5], argv[6]);
  }
  for (int i = 0; i < runs; ++i) {
    a.push_back(runOnce(argv[2], argv[3], argv[4]));
    b.push_back(runOnce(argv[2], argv[5], argv[6]));
  }
  std::printf("%.7f %.7f\n", median(a), median(b));
  return 0;
}

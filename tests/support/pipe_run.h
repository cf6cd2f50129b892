#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::test {

struct PipeRunResult {
  std::string output;  // every byte written to standard output
  std::string errors;  // every byte written to standard error
  int exitStatus;      // the exit code, 128 + n after signal n, -1 when killed for the timeout
};

// Runs the command (qvedit itself unless told otherwise) in workingDirectory with standard
// input, output and error on pipes: the input bytes are fed, then the input is closed, so the
// program meets the end of its input after them. A program still running after timeout is
// killed and the test fails with what it wrote so far; a hang never blocks the test run.
// With asNobody (kAsNobody of child_process.h) the command runs as the user nobody when the
// tests run as root, so that permission bits hold. inChild, when given, runs in the child just
// before the program starts, with the pipes in place and every signal at its default: it may
// close descriptors, put others in their place, set limits or ignore signals, to give the
// program the fault it is to meet.
PipeRunResult runPiped(const std::filesystem::path& workingDirectory, std::string_view input,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds{10000},
                       std::vector<std::string> command = {QVEDIT_BINARY}, bool asNobody = false,
                       const std::function<void()>& inChild = {});

}  // namespace qv::test

#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qv::test {

// Whether a child process runs as the user and group nobody (65534) with no other groups, so
// that permission bits hold even when the tests run as root, or as the tests' own user.
inline constexpr bool kAsNobody = true;
inline constexpr bool kAsCaller = false;

// In a child process: as root, becomes nobody; otherwise stays as it is, which is already
// held by permission bits. Returns whether that worked. Async-signal-safe.
bool dropPrivileges();

// Between fork and exec: puts input, output and error on descriptors 0, 1 and 2, gives every
// signal its default action and unblocks them all (the test runner may ignore or block
// some), runs inChild when given (it arranges a fault for the program to meet), drops
// privileges with asNobody, and starts argv[0] in the directory with the environment envp (the
// current one when null). Async-signal-safe where inChild is; exit status 127 when the program
// cannot be started.
[[noreturn]] void becomeProgram(int input, int output, int error, const char* directory,
                                char* const* argv, char* const* envp, bool asNobody,
                                const std::function<void()>& inChild = {});

// Runs checks in a child process, so that limits set there end with it, as nobody with
// asNobody. The checks give back a description of what went wrong, empty when all held;
// nullopt when no such process could be had.
std::optional<std::string> inChildProcess(const std::function<std::string()>& checks,
                                          bool asNobody);

}  // namespace qv::test

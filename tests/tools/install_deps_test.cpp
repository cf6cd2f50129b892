// tools/install-deps against a made-up system: dpkg-query, apt-get, sudo, id and sleep are
// scripts of the test's own that note each call, and the PATH holds nothing else but the few
// real tools the script uses, so what it would run on a real machine is what the test reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/pipe_run.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

// Each test describes one machine in a FakeSystem and hands it to runInstallDeps, which writes
// that machine as small bash scripts into a fresh directory and runs tools/install-deps against
// them. The InstallRun it returns pairs what the script printed and its exit status with the log
// of fake calls, and the tests search both for expected text. Runs share nothing, since the
// scripts, the log and the lock counter live in a directory made for that run.
const std::filesystem::path kScript =
    std::filesystem::path(QVEDIT_README).parent_path() / "tools" / "install-deps";

// Written in full where used: {isRoot, hasSudo, notInstalled, listsLockHeldFor, installStatus}.
struct FakeSystem {
  bool isRoot = false;
  bool hasSudo = true;
  std::vector<std::string> notInstalled;  // each gets dpkg's status of a removed package
  int listsLockHeldFor = 0;               // calls of "apt-get update" that meet a held lock
  // Exit status of "apt-get install" alone; an update fails only through the held lock.
  int installStatus = 0;
};

struct InstallRun {
  PipeRunResult result;
  // Lines stand in the order of the calls. A call through sudo leaves two: "sudo apt-get ..." from
  // sudo, then "apt-get ..." from the command it executes.
  std::string calls;  // one line per call of a fake: its name and arguments
};

InstallRun runInstallDeps(const FakeSystem& system, const std::string& lockWait = "300") {
  TempDir dir;
  const std::filesystem::path bin = dir.path() / "bin";
  std::filesystem::create_directory(bin);
  for (const char* tool : {"mktemp", "grep", "cat", "rm"}) {
    for (const char* where : {"/usr/bin/", "/bin/"}) {
      if (std::filesystem::exists(std::string(where) + tool)) {
        std::filesystem::create_symlink(std::string(where) + tool, bin / tool);
        // The link must be made once only: where both directories hold the tool, a second
        // create_symlink would throw because the name is taken.
        break;
      }
    }
  }
  const std::string calls = dir.file("calls");
  // The call is logged before the body runs, so one that exits with a failure is still recorded.
  // The log's path is fixed when the script is written, while $* is left for bash to fill in at
  // each call.
  const auto fake = [&](const std::string& name, const std::string& body) {
    dir.write("bin/" + name, "#!/bin/bash\necho \"" + name + " $*\" >> '" + calls + "'\n" + body);
    chmod(dir.file("bin/" + name).c_str(), 0755);
  };
  std::string statuses;
  // Each package listed adds a line that compares the last argument and exits before the default
  // answer. The status is 0 either way, so only the printed text tells a removed package from an
  // installed one.
  for (const std::string& package : system.notInstalled) {
    statuses += "[ \"${@: -1}\" = '" + package +
                "' ] && { echo -n 'deinstall ok config-files'; exit 0; }\n";
  }
  fake("dpkg-query", statuses + "echo -n 'install ok installed'\n");
  // The count is kept in a file because every apt-get call is a new process. With 2, the first two
  // updates exit with 100 and leave 1, then 0; the third goes through.
  dir.write("lock", std::to_string(system.listsLockHeldFor));
  fake("apt-get", "held=$(cat '" + dir.file("lock") +
                      "')\n"
                      "if [[ \" $* \" == *' update '* ]] && [ \"$held\" -gt 0 ]; then\n"
                      "  echo $((held - 1)) > '" +
                      dir.file("lock") +
                      "'\n"
                      "  echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held by "
                      "process 7 (apt-get)' >&2; exit 100\n"
                      "fi\n"
                      "[[ \" $* \" == *' install '* ]] && exit " +
                      std::to_string(system.installStatus) + "\nexit 0\n");
  fake("id", std::string("echo ") + (system.isRoot ? "0" : "1000") + "\n");
  // Returns at once, so a long wait for the lock costs the test no time but still shows in the
  // log.
  fake("sleep", "exit 0\n");
  if (system.hasSudo) {
    fake("sudo", "exec \"$@\"\n");
  }
  InstallRun run;
  // env and bash are given by full path, as the PATH set here holds neither.
  run.result = runPiped(dir.path(), "", std::chrono::seconds(20),
                        {"/usr/bin/env", "PATH=" + bin.string(), "QVEDIT_APT_LOCK_WAIT=" + lockWait,
                         "/bin/bash", kScript.string()});
  // The log exists only once a fake has been called.
  run.calls = dir.exists("calls") ? dir.read("calls") : "";
  return run;
}

TEST(InstallDeps, WithEveryPackageInstalledItNeedsNeitherRootNorSudo) {
  // Passes only if the packages are looked at before the rights: id answers 1000 and there is no
  // sudo to find.
  const InstallRun run = runInstallDeps({false, false, {}, 0, 0});
  EXPECT_EQ(0, run.result.exitStatus) << run.result.errors;
  EXPECT_EQ("tools/install-deps: every package needed is installed\n", run.result.output);
  EXPECT_EQ(std::string::npos, run.calls.find("apt-get")) << run.calls;
}

TEST(InstallDeps, InstallsOnlyWhatIsMissingWaitingForThePackageLock) {
  struct Case {
    bool isRoot;
    std::string asRoot;  // what comes before apt-get
  };
  for (const Case& c : {Case{false, "sudo apt-get"}, Case{true, "apt-get"}}) {
    const InstallRun run = runInstallDeps({c.isRoot, true, {"xxd", "mandoc"}, 0, 0});
    EXPECT_EQ(0, run.result.exitStatus) << run.result.errors;
    // The names come out as "mandoc xxd" though the machine lists xxd first.
    EXPECT_NE(std::string::npos, run.result.output.find("installing mandoc xxd\n"))
        << run.result.output;
    const std::string lock = " -o DPkg::Lock::Timeout=300 ";
    EXPECT_NE(std::string::npos, run.calls.find(c.asRoot + lock + "update\n")) << run.calls;
    EXPECT_NE(std::string::npos,
              run.calls.find(c.asRoot + lock + "install -y --no-install-recommends mandoc xxd\n"))
        << run.calls;
    // The searches above cannot tell the root case apart, since "apt-get ..." is also found inside
    // "sudo apt-get ...".
    EXPECT_EQ(c.isRoot, run.calls.find("sudo") == std::string::npos) << run.calls;
  }
}

TEST(InstallDeps, WaitsForTheListsLockAndStopsWhenTheWaitIsOver) {
  const InstallRun waited = runInstallDeps({false, true, {"xxd"}, 2, 0});
  EXPECT_EQ(0, waited.result.exitStatus) << waited.result.errors;
  EXPECT_NE(std::string::npos, waited.result.errors.find("waiting for another apt to finish"));
  // A pause must be followed by another try, not by giving up.
  EXPECT_NE(std::string::npos, waited.calls.find("sleep 5\nsudo apt-get"));
  EXPECT_NE(std::string::npos, waited.calls.find("install -y")) << waited.calls;

  // 1000 refusals outlast a wait of 10 seconds taken in pauses of 5.
  const InstallRun gaveUp = runInstallDeps({false, true, {"xxd"}, 1000, 0}, "10");
  EXPECT_EQ(1, gaveUp.result.exitStatus);
  EXPECT_NE(std::string::npos, gaveUp.result.errors.find("Could not get lock"))
      << gaveUp.result.errors;
  EXPECT_NE(std::string::npos,
            gaveUp.result.errors.find("apt-get update failed; nothing was installed"));
  EXPECT_EQ(std::string::npos, gaveUp.calls.find("install -y")) << gaveUp.calls;
}

TEST(InstallDeps, SaysWhyItStops) {
  struct Case {
    FakeSystem system;
    std::string says;
  };
  for (const Case& c : {
           Case{{false, false, {"xxd"}, 0, 0},
                "installing packages needs root, and sudo is not installed"},
           Case{{false, true, {"xxd"}, 0, 100}, "apt-get install failed (status 100)"},
       }) {
    const InstallRun run = runInstallDeps(c.system);
    // apt-get's own 100 appears in the message only; the script itself ends with 1.
    EXPECT_EQ(1, run.result.exitStatus) << c.says;
    EXPECT_NE(std::string::npos, run.result.errors.find("tools/install-deps: " + c.says))
        << run.result.errors;
  }
  // No fakes are set up here, so the option has to be refused before any package command is
  // reached.
  EXPECT_EQ(2, runPiped(std::filesystem::temp_directory_path(), "", std::chrono::seconds(10),
                        {"/bin/bash", kScript.string(), "--some"})
                   .exitStatus);
}

}  // namespace
}  // namespace qv::test

// The tones as a user at a terminal hears them: the sound library is pointed (through its own
// configuration, in the test's environment) at an output that writes every sample handed to
// it into a file, and the test measures the tones' frequencies and lengths from the samples.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "e2e/pty_session.h"
#include "support/workspace.h"

namespace qv::test {
namespace {

constexpr double kRateHz = 48000;
constexpr const char* kSamplesName = "tones.raw";

// The sound library's configuration for a run: where its "default" output goes.
enum class Output {
  file,        // plays into kSamplesName, 16-bit mono at kRateHz, nothing heard
  unopenable,  // a sound card that is not there
};

std::string configFor(Output output, const TempDir& dir) {
  if (output == Output::file) {
    return "pcm.!default {\n"
           "  type file\n"
           "  slave.pcm { type null }\n"
           "  file \"" +
           dir.file(kSamplesName) +
           "\"\n"
           "  format \"raw\"\n"
           "}\n";
  }
  // The library reports a card it cannot find on the standard error, the terminal.
  return "pcm.!default {\n  type hw\n  card \"qvnosuchcard\"\n}\n";
}

// Sets an environment variable for the life of the object (the program inherits it).
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// One tone found in the samples.
struct Tone {
  double lengthMs;
  double frequencyHz;  // from the first to the last zero crossing; 0 with fewer than two
  int crossings;
};

// Splits the samples into tones: a tone starts and ends in silence (its fades), so two or more
// samples of 0 in a row lie between tones and never inside one, where the wave crosses zero
// far too steeply. Fragments of a few samples at a tone's faded edges are left out.
std::vector<Tone> tonesIn(const std::vector<std::int16_t>& samples) {
  std::vector<Tone> tones;
  std::size_t i = 0;
  while (i < samples.size()) {
    while (i < samples.size() && samples[i] == 0) {
      ++i;
    }
    const std::size_t begin = i;
    std::size_t end = i;  // one past the last sample that is not 0
    while (i < samples.size() &&
           !(samples[i] == 0 && i + 1 < samples.size() && samples[i + 1] == 0)) {
      if (samples[i] != 0) {
        end = i + 1;
      }
      ++i;
    }
    if (end - begin < 24) {
      continue;
    }
    // Zero crossings between samples of opposite sign, placed by linear interpolation.
    std::vector<double> crossings;
    std::optional<std::size_t> previous;
    for (std::size_t k = begin; k < end; ++k) {
      if (samples[k] == 0) {
        continue;
      }
      if (previous && (samples[*previous] < 0) != (samples[k] < 0)) {
        const double a = samples[*previous];
        const double b = samples[k];
        crossings.push_back(static_cast<double>(*previous) +
                            static_cast<double>(k - *previous) * a / (a - b));
      }
      previous = k;
    }
    Tone tone{static_cast<double>(end - begin) * 1000 / kRateHz, 0,
              static_cast<int>(crossings.size())};
    if (crossings.size() >= 2) {
      const double halfPeriods = static_cast<double>(crossings.size() - 1);
      tone.frequencyHz = halfPeriods / 2 / ((crossings.back() - crossings.front()) / kRateHz);
    }
    tones.push_back(tone);
  }
  return tones;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end - from));
    from = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

struct RunResult {
  int exitStatus;
  std::string screen;  // the rows that scrolled away, the screen's rows, the cursor
  bool samplesWritten;
  std::vector<std::int16_t> samples;
};

std::string screenOf(const PtySession& s) {
  std::string screen;
  for (int row = 1; row <= s.scrollbackSize(); ++row) {
    screen += s.scrollbackRow(row) + "\n";
  }
  for (int row = 1; row <= PtySession::kRows; ++row) {
    screen += s.rowText(row) + "\n";
  }
  return screen + "cursor " + std::to_string(s.cursor().row) + "," +
         std::to_string(s.cursor().column) + "\n";
}

// Runs qvedit in a terminal on a fresh workspace, answers the lines (typed ahead once the mode
// menu shows) and waits for the end. Piped, qvedit reads the lines from a file and writes its
// transcript into another, the screen of the result.
RunResult runWith(Output output, bool piped, const std::vector<std::string>& lines) {
  Workspace ws;
  ws.writeFiles();
  ws.dir.write("asound.conf", configFor(output, ws.dir));
  std::string answers;
  for (const std::string& line : lines) {
    answers += line + "\n";
  }
  ws.dir.write("answers.txt", answers);
  const ScopedVariable config("ALSA_CONFIG_PATH", ws.dir.file("asound.conf"));

  RunResult result{};
  if (piped) {
    PtySession s(
        ws.dir.path(),
        {"/bin/sh", "-c", std::string("'") + QVEDIT_BINARY + "' <answers.txt >transcript.txt"});
    result.exitStatus = s.waitForExit();
    result.screen = ws.dir.read("transcript.txt");
  } else {
    PtySession s(ws.dir.path());
    EXPECT_TRUE(s.waitForText("indv]? "));
    for (const std::string& line : lines) {
      s.sendLine(line);
    }
    result.exitStatus = s.waitForExit();
    result.screen = screenOf(s);
  }
  result.samplesWritten = ws.dir.exists(kSamplesName);
  if (result.samplesWritten) {
    const std::string bytes = ws.dir.read(kSamplesName);
    EXPECT_EQ(0u, bytes.size() % 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const auto low = static_cast<unsigned char>(bytes[i]);
      const auto high = static_cast<unsigned char>(bytes[i + 1]);
      result.samples.push_back(static_cast<std::int16_t>(low | high << 8));
    }
  }
  return result;
}

const std::vector<std::string> kTimeSucceeds = {"r", "", "3", "y", "1000", "n", "n", "n"};
const std::vector<std::string> kCrystalsFail = {"r", "", "3", "n", "y", "7.5", "n", "n"};
// 40000 is no whole number of 16 bits: the trap reports it and the number is asked again.
const std::vector<std::string> kTrapSounds = {"r", "", "40000", "3", "n", "n", "n", "n"};

struct ExpectedTone {
  int frequencyHz;
  double lengthMs;
  std::optional<int> crossings;
};

TEST(TonesE2e, TheSamplesPlayedAreTheRunsTonesAndOnlyOnATerminal) {
#if !QVEDIT_HAVE_ALSA
  GTEST_SKIP() << "built without the sound library, so qvedit plays no tones";
#endif
  constexpr double kTwoTicksMs = 2 / 18.2 * 1000;
  constexpr double kTenthTickMs = 0.1 / 18.2 * 1000;
  struct {
    const char* what;
    const std::vector<std::string>& lines;
    Output output;
    bool piped;
    const char* shows;  // on the screen: the run got as far as the tones
    std::vector<ExpectedTone> tones;
  } kCases[] = {
      {"an edit that succeeds",
       kTimeSucceeds,
       Output::file,
       false,
       "success!",
       {{500, kTwoTicksMs, {}}, {700, kTwoTicksMs, {}}}},
      {"an edit that fails",
       kCrystalsFail,
       Output::file,
       false,
       "failed - inserted 8",
       {{300, kTwoTicksMs, {}}, {200, kTwoTicksMs, {}}}},
      // 1.1 periods of 200 Hz: two zero crossings, 2.5 ms apart.
      {"the trap", kTrapSounds, Output::file, false, "UNEXPECTED ERROR", {{200, kTenthTickMs, 2}}},
      {"a piped run", kTimeSucceeds, Output::file, true, "success!", {}},
      {"an output that cannot be opened", kTimeSucceeds, Output::unopenable, false, "success!", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const RunResult run = runWith(c.output, c.piped, c.lines);
    // A failed edit and the trap's report are failures of the run.
    EXPECT_EQ(&c.lines == &kTimeSucceeds ? 0 : 1, run.exitStatus);
    EXPECT_NE(std::string::npos, run.screen.find(c.shows)) << run.screen;
    if (c.tones.empty()) {
      EXPECT_FALSE(run.samplesWritten);
    } else {
      ASSERT_TRUE(run.samplesWritten);
    }
    const std::vector<Tone> tones = tonesIn(run.samples);
    ASSERT_EQ(c.tones.size(), tones.size());
    for (std::size_t i = 0; i < tones.size(); ++i) {
      SCOPED_TRACE("tone " + std::to_string(i + 1));
      const ExpectedTone& expected = c.tones[i];
      EXPECT_NEAR(expected.lengthMs, tones[i].lengthMs, 1.0);
      EXPECT_NEAR(expected.frequencyHz, tones[i].frequencyHz, expected.frequencyHz * 0.01);
      if (expected.crossings) {
        EXPECT_EQ(*expected.crossings, tones[i].crossings);
      }
    }
    if (c.output == Output::unopenable) {
      // Exactly what a run that plays its tones shows: no message, no other ending.
      const RunResult played = runWith(Output::file, c.piped, c.lines);
      EXPECT_EQ(played.exitStatus, run.exitStatus);
      EXPECT_EQ(played.screen, run.screen);
    }
  }
}

#if QVEDIT_HAVE_ALSA
// A run at a terminal of an edit that succeeds, typed ahead so that the run ends as soon as
// the second tone has started, on an output that plays nothing of what it is handed (a sound
// server fallen behind), with a complaint it writes to the standard error, the screen, when
// given one. The events it was told of, but drops with nothing queued (before the first tone,
// and twice at a change of tone), which tell nothing.
struct HeldRun {
  std::string events;
  std::string threads;  // what the output's thread noted
  std::string screen;
};

HeldRun runOnAHeldOutput(const std::string& complaint) {
  Workspace ws;
  ws.writeFiles();
  std::string config = std::string("pcm_type.qvheld {\n  lib \"") + QVEDIT_HELD_SOUND_OUTPUT +
                       "\"\n}\npcm.!default {\n  type qvheld\n  events \"" +
                       ws.dir.file("events.txt") + "\"\n";
  if (!complaint.empty()) {
    config += "  complain \"" + complaint + "\\n\"\n";
  }
  ws.dir.write("asound.conf", config + "}\n");
  const ScopedVariable variable("ALSA_CONFIG_PATH", ws.dir.file("asound.conf"));
  PtySession s(ws.dir.path());
  HeldRun run;
  EXPECT_TRUE(s.waitForText("indv]? "));
  for (const std::string& line : kTimeSucceeds) {
    s.sendLine(line);
  }
  EXPECT_EQ(0, s.waitForExit());
  run.screen = screenOf(s);
  EXPECT_TRUE(ws.dir.exists("events.txt"));
  for (const std::string& line :
       linesOf(ws.dir.exists("events.txt") ? ws.dir.read("events.txt") : std::string())) {
    if (line.starts_with("thread")) {
      run.threads += line + "\n";
    } else if (line != "drop 0") {
      run.events += line + "\n";
    }
  }
  return run;
}

// The samples written to a file above are all that the program handed over, not what was
// heard: that output takes them at once. An output that plays nothing of them shows what the
// program leaves queued: each tone still queued when the next starts is dropped, and so is
// the last when the run ends, so nothing plays on after it.
TEST(TonesE2e, ARunThatEndsWithAToneQueuedDropsIt) {
  // 2 ticks at 48000 Hz: 5275 frames.
  EXPECT_EQ("write 5275\ndrop 5275\nwrite 5275\ndrop 5275\n", runOnAHeldOutput("").events);
}

// A signal the run holds back, in the middle of a change to a file, would end it at once in a
// thread of the output that does not block it.
TEST(TonesE2e, AThreadTheSoundOutputStartsTakesNoSignal) {
  EXPECT_EQ("thread takes no signal\n", runOnAHeldOutput("").threads);
}

TEST(TonesE2e, WhatTheSoundOutputWritesToTheStandardErrorNeverShows) {
  const HeldRun run = runOnAHeldOutput("held output: no server here");
  EXPECT_EQ(std::string::npos, run.screen.find("no server here")) << run.screen;
  EXPECT_NE(std::string::npos, run.screen.find("success!")) << run.screen;
  EXPECT_EQ("write 5275\ndrop 5275\nwrite 5275\ndrop 5275\n", run.events);
}
#endif

}  // namespace
}  // namespace qv::test

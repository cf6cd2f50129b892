#include "console/tones.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/console_fakes.h"

namespace qv {
namespace {

using std::chrono::microseconds;

struct ToneBench {
  test::FakeClock clock;
  test::RecordingTone device;
  int waitsAnnounced = 0;
  // Stays below clock and device, since members are built in declaration order. The callback holds
  // this bench's address, so a copied bench would count in the original.
  Tones tones{clock, device, [this] { ++waitsAnnounced; }};
};

TEST(Tones, RefusesFrequenciesAndDurationsOutOfRange) {
  struct {
    int frequencyHz;
    double durationTicks;
    Failure expected;
  } kCases[] = {
      {36, 1, Failure::illegalFunctionCall},
      {1, 1, Failure::illegalFunctionCall},
      {-1, 1, Failure::illegalFunctionCall},
      {32768, 1, Failure::illegalFunctionCall},
      {37, 1, Failure::none},
      {32767, 1, Failure::none},
      {0, 1, Failure::none},
      {500, -0.1, Failure::illegalFunctionCall},
      {500, 65535.4, Failure::none},
      {500, 65535.5, Failure::illegalFunctionCall},
      {500, 65536, Failure::illegalFunctionCall},
      {500, 0, Failure::none},
  };
  for (const auto& c : kCases) {
    // A fresh bench per case keeps an accepted tone from delaying the next case or filling its
    // call list.
    ToneBench bench;
    EXPECT_EQ(c.expected, bench.tones.play(c.frequencyHz, c.durationTicks))
        << c.frequencyHz << " Hz for " << c.durationTicks;
    if (c.expected != Failure::none) {
      EXPECT_TRUE(bench.device.calls.empty());
    }
  }
}

// Where no tone can sound (a scripted run, no sound device or library, a device that failed
// on the way), nothing waits for one: the run goes at once, and the device is not asked.
TEST(Tones, NothingWaitsForTonesThatCannotSound) {
  struct SilentTone : test::RecordingTone {
    bool sounds() override { return soundsNow; }
    bool soundsNow = false;
  };
  test::FakeClock clock;
  SilentTone device;
  int waitsAnnounced = 0;
  Tones tones{clock, device, [&waitsAnnounced] { ++waitsAnnounced; }};
  for (const int frequency : {500, 700, 300, 200, 0}) {
    EXPECT_EQ(Failure::none, tones.play(frequency, 2));
  }
  EXPECT_EQ(Failure::illegalFunctionCall, tones.play(36, 2)) << "the limits hold all the same";
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(0, waitsAnnounced);
  EXPECT_TRUE(device.calls.empty());
  // A device that sounds again keeps the timing from its first tone on.
  device.soundsNow = true;
  ASSERT_EQ(Failure::none, tones.play(500, 2));
  ASSERT_EQ(Failure::none, tones.play(700, 2));
  EXPECT_EQ(1u, clock.sleeps.size());
}

TEST(Tones, AFurtherToneWaitsForTheOneSounding) {
  ToneBench bench;
  ASSERT_EQ(Failure::none, bench.tones.play(500, 2));
  EXPECT_TRUE(bench.clock.sleeps.empty()) << "the first tone starts at once";
  ASSERT_EQ(Failure::none, bench.tones.play(700, 2));
  // 2 ticks of 1/18.2 second
  ASSERT_EQ(1u, bench.clock.sleeps.size());
  EXPECT_EQ(microseconds(109'890), bench.clock.sleeps[0]);
  EXPECT_EQ(1, bench.waitsAnnounced);
  EXPECT_EQ((std::vector<std::string>{"+500", "-", "+700"}), bench.device.calls);
  // The device is told each tone's length, so that it can hand over the whole tone at once.
  EXPECT_EQ((std::vector<microseconds>{microseconds(109'890), microseconds(109'890)}),
            bench.device.lengths);
  // The run goes on while the second sounds.
  EXPECT_EQ(1u, bench.clock.sleeps.size());
}

TEST(Tones, NoWaitOnceTheToneHasEnded) {
  ToneBench bench;
  ASSERT_EQ(Failure::none, bench.tones.play(200, 0.1));
  // 0.1 tick is 5,494.5 microseconds, kept as 5,495, so one microsecond is left to wait.
  bench.clock.advance(microseconds(5'494));
  ASSERT_EQ(Failure::none, bench.tones.play(300, 2));
  EXPECT_EQ(microseconds(1), bench.clock.sleeps.at(0));
  bench.clock.advance(microseconds(200'000));
  ASSERT_EQ(Failure::none, bench.tones.play(200, 2));
  EXPECT_EQ(1u, bench.clock.sleeps.size());
  EXPECT_EQ(1, bench.waitsAnnounced);
}

TEST(Tones, SilenceCountsForTheTiming) {
  ToneBench bench;
  // 18.2 ticks make one second; frequency 0 takes up that time without reaching the device.
  ASSERT_EQ(Failure::none, bench.tones.play(0, 18.2));
  EXPECT_TRUE(bench.device.calls.empty());
  ASSERT_EQ(Failure::none, bench.tones.play(500, 1));
  EXPECT_EQ(microseconds(1'000'000), bench.clock.sleeps.at(0));
  EXPECT_EQ((std::vector<std::string>{"+500"}), bench.device.calls);
}

TEST(Tones, ZeroDurationAndCutOffStopWithoutWaiting) {
  ToneBench bench;
  ASSERT_EQ(Failure::none, bench.tones.play(500, 100));
  // The zero duration ends the 500 Hz tone early, and 700 Hz never starts.
  ASSERT_EQ(Failure::none, bench.tones.play(700, 0));
  EXPECT_EQ((std::vector<std::string>{"+500", "-"}), bench.device.calls);
  ASSERT_EQ(Failure::none, bench.tones.play(700, 100));
  bench.tones.cutOff();
  // Nothing is left to wait for, though 100 ticks had been asked.
  ASSERT_EQ(Failure::none, bench.tones.play(300, 1));
  EXPECT_TRUE(bench.clock.sleeps.empty());
  EXPECT_EQ((std::vector<std::string>{"+500", "-", "+700", "-", "+300"}), bench.device.calls);
}

}  // namespace
}  // namespace qv

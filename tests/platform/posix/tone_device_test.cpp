// The tone device against a recording stand-in for the sound library: when the library is
// loaded and the output opened, how each tone is handed over, that stopping drops what is
// queued, and that every failure leaves the rest of the run silent. And the waveform itself.
#include "platform/tone_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/sound_library.h"

namespace qv::platform {
namespace {

using std::chrono::microseconds;

// At 48000 Hz this is 5274.72 frames, which the tests expect rounded to 5275; at 44100 Hz it is
// 4846.15, expected as 4846.
constexpr microseconds kTwoTicks{109'890};

// Zero crossings between samples of opposite sign (samples of 0 are passed over).
int crossingsIn(const std::vector<std::int16_t>& samples) {
  // The last sign other than 0 is carried along, so +, 0, - counts as one crossing and +, 0, + as
  // none. Silence gives 0.
  int crossings = 0;
  int sign = 0;
  for (const std::int16_t s : samples) {
    const int now = s > 0 ? 1 : s < 0 ? -1 : 0;
    if (now != 0 && sign != 0 && now != sign) {
      ++crossings;
    }
    if (now != 0) {
      sign = now;
    }
  }
  return crossings;
}

TEST(ToneSamples, ASineOfTheFrequencyFadedAtBothEndsOrSilenceAboveHalfTheRate) {
  struct {
    int frequencyHz;
    microseconds length;
    unsigned rateHz;
    std::size_t frames;
    int crossings;  // 2 per period
  } kCases[] = {
      {500, kTwoTicks, 48000, 5275, 109},
      {700, kTwoTicks, 44100, 4846, 153},
      {200, microseconds(5'495), 48000, 264, 2},
      {37, microseconds(1'000'000), 8000, 8000, 73},
      {12000, microseconds(1'000), 48000, 48, 22},
      {24000, kTwoTicks, 48000, 5275, 0},  // half the rate: silence, as long
      {32767, kTwoTicks, 48000, 5275, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.frequencyHz) + " Hz at " + std::to_string(c.rateHz));
    const std::vector<std::int16_t> samples = toneSamples(c.frequencyHz, c.length, c.rateHz);
    // Has to stop the test on a mismatch, because front() and back() below need a vector that is
    // not empty.
    ASSERT_EQ(c.frames, samples.size());
    EXPECT_EQ(c.crossings, crossingsIn(samples));
    // No click: the tone starts and ends at 0.
    EXPECT_EQ(0, samples.front());
    EXPECT_EQ(0, samples.back());
    // Compared by magnitude, so the peak found may be a negative sample; that is why its absolute
    // value is taken below.
    const auto loudest = std::max_element(samples.begin(), samples.end(),
                                          [](auto a, auto b) { return std::abs(a) < std::abs(b); });
    if (c.crossings == 0) {
      EXPECT_EQ(0, *loudest);
    } else if (4 * c.frequencyHz < static_cast<int>(c.rateHz)) {
      // Full strength is a quarter of the 16-bit peak, 32768 / 4. It is checked only with more
      // than four samples to a period, as a coarser wave can miss its crest: 12000 Hz at 48000 is
      // exactly four and is passed over.
      EXPECT_NEAR(8192, std::abs(*loudest), 8192 * 0.01);
    }
  }
}

// At 48000 Hz a 1000 Hz period is 48 samples and 3 ms are 144. Each window below spans at least
// half a period, so it holds a crest and its loudest sample shows how strong the tone is there.
TEST(ToneSamples, TheFadeTakesThreeMillisecondsOrAQuarterOfAShortTone) {
  const std::vector<std::int16_t> samples = toneSamples(1000, kTwoTicks, 48000);
  // The range is half open: to itself is not read, so samples.size() is a valid end.
  const auto loudestOf = [&](std::size_t from, std::size_t to) {
    int loudest = 0;
    for (std::size_t i = from; i < to; ++i) {
      loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
    }
    return loudest;
  };
  EXPECT_LT(loudestOf(0, 24), 8192 / 2);  // the first half millisecond
  EXPECT_GT(loudestOf(144, 192), 8100);   // full strength after 3 ms
  EXPECT_LT(loudestOf(samples.size() - 24, samples.size()), 8192 / 2);
  // 1 ms at 1000 Hz: fades of a quarter millisecond, half the tone at full strength.
  const std::vector<std::int16_t> brief = toneSamples(1000, microseconds(1'000), 48000);
  // The tone is 48 samples long, so its fade takes 12, and sample 12 is a quarter of the way
  // through the period, right at the crest. A fixed fade of 144 samples would be longer than the
  // whole tone.
  EXPECT_GT(std::abs(brief[12]), 8000);  // the peak of the first period, past its fade
}

#if QVEDIT_HAVE_ALSA

// The sound library's part as the stand-in plays it, and what it was asked.
struct FakeOutput {
  int openResult = 0;
  int hwParamsResult = 0;
  int prepareResult = 0;
  snd_pcm_sframes_t writeResult = 0;  // 0: all frames taken
  unsigned channels = 1;
  unsigned rateHz = 48000;
  // An upper limit: the device gets the buffer it asks for, or this many frames if that is fewer.
  // The default leaves ample room for the 5275 frames of the usual tone.
  snd_pcm_uframes_t largestBuffer = 1 << 20;

  std::vector<std::string> calls;  // "quiet", "open default", "prepare", "write 5275", ...
  int openMode = 0;
  std::vector<std::int16_t> written;  // the samples of the last write
};

// The library's entries are plain function pointers that cannot carry state, so they reach the
// current test's output through this global. It must be set before a device makes its first call
// and stay valid until the device is destroyed.
FakeOutput* fake = nullptr;
int loads = 0;
// Only the addresses of these two are used, as handles that are not null. Nothing reads through
// them, and paramsTag stands for the hardware and the software parameters alike.
char pcmTag;
char paramsTag;

snd_pcm_t* thePcm() { return reinterpret_cast<snd_pcm_t*>(&pcmTag); }

// Only the error handler, open, close, prepare, write and drop are recorded. The calls that
// negotiate parameters just answer, so the expected call lists do not depend on how the device
// orders its setup.
const SoundLibrary kFakeLibrary = {
    .libErrorSetHandler =
        [](snd_lib_error_handler_t handler) {
          // A null handler would bring back the library's own printing of errors, so it is
          // recorded under a different word.
          fake->calls.push_back(handler != nullptr ? "quiet" : "loud");
          return 0;
        },
    .pcmOpen =
        [](snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode) {
          // Opening for capture changes the recorded text, so a wrong direction shows up in the
          // comparison of calls.
          fake->calls.push_back(std::string("open ") + name +
                                (stream == SND_PCM_STREAM_PLAYBACK ? "" : " for capture"));
          fake->openMode = mode;
          *pcm = thePcm();
          return fake->openResult;
        },
    .pcmClose =
        [](snd_pcm_t*) {
          fake->calls.push_back("close");
          return 0;
        },
    .hwParamsMalloc =
        [](snd_pcm_hw_params_t** params) {
          *params = reinterpret_cast<snd_pcm_hw_params_t*>(&paramsTag);
          return 0;
        },
    .hwParamsFree = [](snd_pcm_hw_params_t*) {},
    .hwParamsAny = [](snd_pcm_t*, snd_pcm_hw_params_t*) { return 0; },
    .hwParamsSetAccess =
        [](snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_access_t access) {
          // Any other access is refused, as is any sample format but S16 below. That is what lets
          // the write entry read its buffer as interleaved 16-bit samples.
          return access == SND_PCM_ACCESS_RW_INTERLEAVED ? 0 : -EINVAL;
        },
    .hwParamsSetFormat =
        [](snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_format_t format) {
          return format == SND_PCM_FORMAT_S16 ? 0 : -EINVAL;
        },
    .hwParamsSetChannelsNear =
        [](snd_pcm_t*, snd_pcm_hw_params_t*, unsigned* channels) {
          *channels = fake->channels;
          return 0;
        },
    .hwParamsSetRateNear =
        [](snd_pcm_t*, snd_pcm_hw_params_t*, unsigned* rate, int*) {
          *rate = fake->rateHz;
          return 0;
        },
    .hwParamsSetBufferSizeNear =
        [](snd_pcm_t*, snd_pcm_hw_params_t*, snd_pcm_uframes_t* frames) {
          *frames = std::min(*frames, fake->largestBuffer);
          return 0;
        },
    .hwParams = [](snd_pcm_t*, snd_pcm_hw_params_t*) { return fake->hwParamsResult; },
    .swParamsMalloc =
        [](snd_pcm_sw_params_t** params) {
          *params = reinterpret_cast<snd_pcm_sw_params_t*>(&paramsTag);
          return 0;
        },
    .swParamsFree = [](snd_pcm_sw_params_t*) {},
    .swParamsCurrent = [](snd_pcm_t*, snd_pcm_sw_params_t*) { return 0; },
    .swParamsGetBoundary =
        [](const snd_pcm_sw_params_t*, snd_pcm_uframes_t* boundary) {
          *boundary = 1 << 30;
          return 0;
        },
    .swParamsSetSilenceThreshold = [](snd_pcm_t*, snd_pcm_sw_params_t*,
                                      snd_pcm_uframes_t) { return 0; },
    .swParamsSetSilenceSize = [](snd_pcm_t*, snd_pcm_sw_params_t*, snd_pcm_uframes_t) { return 0; },
    .swParams = [](snd_pcm_t*, snd_pcm_sw_params_t*) { return 0; },
    .pcmPrepare =
        [](snd_pcm_t*) {
          fake->calls.push_back("prepare");
          return fake->prepareResult;
        },
    .pcmWritei = [](snd_pcm_t*, const void* buffer, snd_pcm_uframes_t frames) -> snd_pcm_sframes_t {
      // Recorded before the result is chosen, so a write that fails still appears among the calls.
      fake->calls.push_back("write " + std::to_string(frames));
      const auto* samples = static_cast<const std::int16_t*>(buffer);
      // The count is in frames and each frame has one sample per channel: 4846 stereo frames are
      // 9692 samples. They are copied, since the buffer belongs to the caller.
      fake->written.assign(samples, samples + frames * fake->channels);
      return fake->writeResult != 0 ? fake->writeResult : static_cast<snd_pcm_sframes_t>(frames);
    },
    .pcmDrop =
        [](snd_pcm_t*) {
          fake->calls.push_back("drop");
          return 0;
        },
};

const SoundLibrary* loadFake() {
  ++loads;
  return &kFakeLibrary;
}

const SoundLibrary* loadNothing() {
  ++loads;
  return nullptr;
}

// Points the globals at a fresh output for each test. A device made in a test body is destroyed
// before the fixture, so its closing call still finds the output.
class SoundToneDeviceTest : public testing::Test {
 protected:
  SoundToneDeviceTest() {
    fake = &output;
    loads = 0;
  }
  ~SoundToneDeviceTest() override { fake = nullptr; }

  FakeOutput output;
};

using Calls = std::vector<std::string>;

// The expected calls show that start() itself drops and prepares before it writes, on top of the
// drop from stop(). That gives two drops in a row between the tones, while "quiet" and "open
// default" come once.
TEST_F(SoundToneDeviceTest, OpensTheDefaultOutputAtTheFirstToneAndHandsEachToneOverWhole) {
  {
    SoundToneDevice device(loadFake);
    EXPECT_EQ(0, loads) << "a run that plays no tone does not load the library";
    device.start(500, kTwoTicks);
    EXPECT_EQ(1, loads);
    EXPECT_EQ(SND_PCM_NONBLOCK, output.openMode);
    EXPECT_EQ(toneSamples(500, kTwoTicks, 48000), output.written);
    device.stop();
    device.start(700, kTwoTicks);
    device.stop();
    EXPECT_EQ(1, loads);
    // The library's messages are silenced before it can print any; stopping drops what is
    // queued, so a tone ends at once.
    EXPECT_EQ((Calls{"quiet", "open default", "drop", "prepare", "write 5275", "drop", "drop",
                     "prepare", "write 5275", "drop"}),
              output.calls);
  }
  // The device is gone with the inner block, and its destructor has closed the output.
  EXPECT_EQ("close", output.calls.back());
}

TEST_F(SoundToneDeviceTest, PlaysAtTheRateAndOnTheChannelsTheOutputGives) {
  output.rateHz = 44100;
  output.channels = 2;
  SoundToneDevice device(loadFake);
  device.start(300, kTwoTicks);
  const std::vector<std::int16_t> wave = toneSamples(300, kTwoTicks, 44100);
  // Checked first, as the loop indexes two samples for each frame of the wave.
  ASSERT_EQ(2 * wave.size(), output.written.size());
  for (std::size_t i = 0; i < wave.size(); ++i) {
    ASSERT_EQ(wave[i], output.written[2 * i]) << i;
    ASSERT_EQ(wave[i], output.written[2 * i + 1]) << i;
  }
}

// A minute at 48000 Hz would be 2,880,000 frames, but the output grants a buffer of 4800, a tenth
// of a second, and the last write is cut to that.
TEST_F(SoundToneDeviceTest, ATonePastTheBufferSoundsForTheBufferOnly) {
  output.largestBuffer = 4800;
  SoundToneDevice device(loadFake);
  device.start(440, microseconds(60'000'000));
  EXPECT_EQ("write 4800", output.calls.back());
}

TEST_F(SoundToneDeviceTest, AFailureLeavesTheRestOfTheRunSilent) {
  struct {
    const char* what;
    bool libraryThere;
    int openResult;
    int hwParamsResult;
    int prepareResult;
    snd_pcm_sframes_t writeResult;
    // A failed step shows once although two tones are started: the second start makes no further
    // call. Only an opened output is closed, so "no output" has no "close". A full output
    // (-EAGAIN) is the exception to the test's name: the device keeps it, tries the second tone as
    // well and closes at its end.
    Calls calls;  // for two tones, each stopped
  } kCases[] = {
      {"no library", false, 0, 0, 0, 0, {}},
      {"no output", true, -ENOENT, 0, 0, 0, {"quiet", "open default"}},
      {"an output that refuses the setup",
       true,
       0,
       -EINVAL,
       0,
       0,
       {"quiet", "open default", "close"}},
      {"an output that cannot be prepared",
       true,
       0,
       0,
       -EIO,
       0,
       {"quiet", "open default", "drop", "prepare", "close"}},
      {"an output that went away",
       true,
       0,
       0,
       0,
       -ENODEV,
       {"quiet", "open default", "drop", "prepare", "write 5275", "close"}},
      {"an output that is full",
       true,
       0,
       0,
       0,
       -EAGAIN,
       {"quiet", "open default", "drop", "prepare", "write 5275", "drop", "drop", "prepare",
        "write 5275", "drop", "close"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Declared outside the block that holds the device, so it is still there to record the "close"
    // made by the destructor.
    FakeOutput fresh;
    fresh.openResult = c.openResult;
    fresh.hwParamsResult = c.hwParamsResult;
    fresh.prepareResult = c.prepareResult;
    fresh.writeResult = c.writeResult;
    fake = &fresh;
    loads = 0;
    {
      SoundToneDevice device(c.libraryThere ? loadFake : loadNothing);
      for (const int frequencyHz : {500, 700}) {
        device.start(frequencyHz, kTwoTicks);
        device.stop();
      }
    }
    EXPECT_EQ(1, loads) << "tried once, not at every tone";
    EXPECT_EQ(c.calls, fresh.calls);
  }
}

#endif

}  // namespace
}  // namespace qv::platform

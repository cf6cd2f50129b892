#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace qv::platform {

struct SoundLibrary;

// One channel of a tone as 16-bit samples at rateHz: a sine wave at the frequency, starting
// at phase 0, faded in and out over 3 ms (a quarter of a shorter tone) so that it does not
// click; the length rounded to whole samples. A frequency the rate cannot carry (half the
// rate or more) gives silence of the same length.
std::vector<std::int16_t> toneSamples(int frequencyHz, std::chrono::microseconds length,
                                      unsigned rateHz);

// Tones through the system's sound system: its "default" output (a sound card, or a desktop's
// sound server through the library's plugins). The library is loaded and the output opened at
// the first tone, so a run that plays none pays nothing. Each tone is handed over whole and
// timed by the device while the run goes on. Nothing the library or its plugins write reaches
// the standard error, and no thread they start takes a signal meant for the run. Without the
// library, or when the output cannot be opened or set up, or fails later, the device is
// silent for the rest of the run, with no message.
class SoundToneDevice {
 public:
  using Loader = const SoundLibrary* (*)();
  // load gives the library at the first tone (nullptr: none).
  explicit SoundToneDevice(Loader load);
  SoundToneDevice();  // the machine's own library
  ~SoundToneDevice();
  SoundToneDevice(const SoundToneDevice&) = delete;
  SoundToneDevice& operator=(const SoundToneDevice&) = delete;

  // Drops a tone still queued and starts this one. A tone longer than the device's buffer
  // (2 seconds, or what the device gives) sounds for the buffer's length, then falls silent.
  void start(int frequencyHz, std::chrono::microseconds length);
  // Drops what is still queued, so the tone ends at once (on an output that mixes ahead, a
  // sound card shared without a sound server, what it has mixed already still plays).
  void stop();
  // Whether tones sound: the library is loaded and the output opened at the first ask (as at
  // the first tone); false for the rest of the run once either failed.
  bool sounds() { return ready(); }

 private:
  enum class State { untried, open, silent };

  bool ready();
  bool open();
  void close();

  Loader load_;
  const SoundLibrary* library_ = nullptr;
  State state_ = State::untried;
  void* pcm_ = nullptr;  // the library's snd_pcm_t, opaque here so that users need no header
  unsigned rateHz_ = 0;
  unsigned channels_ = 0;
  unsigned long bufferFrames_ = 0;
};

}  // namespace qv::platform

#pragma once

namespace qv::platform {

// The machine's tone generator. A terminal has none that plays a given frequency, so this one
// is silent; the timing of tones is kept by their caller all the same.
class SilentToneDevice {
 public:
  void start(int frequencyHz);
  void stop();
};

}  // namespace qv::platform

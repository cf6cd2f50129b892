#pragma once

#include "console/tones.h"
#include "platform/tone_device.h"

namespace qv {

// The machine's sound output as the tones' device. Tones sound only for a person at a
// terminal; a scripted run stays silent and waits for none.
class MachineTone : public ToneDevice {
 public:
  explicit MachineTone(bool audible) : audible_(audible) {}
  bool sounds() override;
  void start(int frequencyHz, Duration length) override;
  void stop() override;

 private:
  bool audible_;
  platform::SoundToneDevice device_;
};

}  // namespace qv

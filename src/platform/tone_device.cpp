/*
 * Starting and stopping a tone both return at once without effect.
 */
#include "platform/tone_device.h"

namespace qv::platform {

void SilentToneDevice::start(int) {}

void SilentToneDevice::stop() {}

}  // namespace qv::platform

// Tones through waveOut: winmm is loaded at the first tone and not before, and a machine
// without a sound device (Wine without a driver) stays silent without a fault.
#include "platform/tone_device.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace qv::platform {
namespace {

TEST(WindowsToneDevice, WinmmIsLoadedAtTheFirstToneOnly) {
  ASSERT_EQ(nullptr, GetModuleHandleW(L"winmm.dll"));
  SoundToneDevice device;
  EXPECT_EQ(nullptr, GetModuleHandleW(L"winmm.dll"));
  device.start(440, std::chrono::milliseconds(30));
  EXPECT_NE(nullptr, GetModuleHandleW(L"winmm.dll"));
  device.stop();
  device.start(880, std::chrono::seconds(5));  // longer than the buffer: cut to its length
  device.stop();
}

TEST(WindowsToneDevice, WithoutTheLibraryItIsSilent) {
  SoundToneDevice device([]() -> const SoundLibrary* { return nullptr; });
  device.start(440, std::chrono::milliseconds(30));
  device.stop();
  device.start(440, std::chrono::milliseconds(30));
}

}  // namespace
}  // namespace qv::platform

#include "platform/tone_device.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <mmsystem.h>

#include <algorithm>
#include <memory>

namespace qv::platform {

// The part of winmm the tone device uses. It is loaded at the first tone, not linked: a run
// that plays none never loads it, and qvedit.exe needs no DLL but the system's own at its start.
struct SoundLibrary {
  decltype(&waveOutOpen) open;
  decltype(&waveOutPrepareHeader) prepareHeader;
  decltype(&waveOutUnprepareHeader) unprepareHeader;
  decltype(&waveOutWrite) write;
  decltype(&waveOutReset) reset;
  decltype(&waveOutClose) close;
};

namespace {

template <class Function>
bool lookUp(HMODULE module, const char* name, Function& function) {
  // The address of a function of a type the loader cannot know: cast through FARPROC.
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return function != nullptr;
}

const SoundLibrary* loadWinmm() {
  static SoundLibrary library{};
  static bool loaded = false;
  if (loaded) {
    return &library;
  }
  // From the system's own directory only, never from the current one (the user's files).
  const HMODULE module = LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    return nullptr;
  }
  if (!lookUp(module, "waveOutOpen", library.open) ||
      !lookUp(module, "waveOutPrepareHeader", library.prepareHeader) ||
      !lookUp(module, "waveOutUnprepareHeader", library.unprepareHeader) ||
      !lookUp(module, "waveOutWrite", library.write) ||
      !lookUp(module, "waveOutReset", library.reset) ||
      !lookUp(module, "waveOutClose", library.close)) {
    return nullptr;
  }
  loaded = true;
  return &library;
}

constexpr unsigned kRateHz = 44100;
constexpr auto kLongestTone = std::chrono::seconds(2);

}  // namespace

// The open output and the one tone it plays: the samples stay here while the device reads them.
struct SoundToneDevice::Output {
  HWAVEOUT device = nullptr;
  WAVEHDR header{};
  bool prepared = false;
  std::vector<std::int16_t> samples;
};

SoundToneDevice::SoundToneDevice(Loader load) : load_(load) {}

SoundToneDevice::SoundToneDevice() : SoundToneDevice(loadWinmm) {}

SoundToneDevice::~SoundToneDevice() { close(); }

bool SoundToneDevice::ready() {
  if (state_ == State::untried) {
    state_ = open() ? State::open : State::silent;
  }
  return state_ == State::open;
}

bool SoundToneDevice::open() {
  library_ = load_();
  if (library_ == nullptr) {
    return false;
  }
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kRateHz;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kRateHz * 2;
  auto output = std::make_unique<Output>();
  if (library_->open(&output->device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) !=
      MMSYSERR_NOERROR) {
    return false;
  }
  output_ = std::move(output);
  return true;
}

void SoundToneDevice::close() {
  if (output_ == nullptr) {
    return;
  }
  stop();
  library_->close(output_->device);
  output_.reset();
}

void SoundToneDevice::start(int frequencyHz, std::chrono::microseconds length) {
  if (!ready()) {
    return;
  }
  stop();
  Output* output = output_.get();
  output->samples =
      toneSamples(frequencyHz, std::min<std::chrono::microseconds>(length, kLongestTone), kRateHz);
  if (output->samples.empty()) {
    return;
  }
  output->header = WAVEHDR{};
  output->header.lpData = reinterpret_cast<LPSTR>(output->samples.data());
  output->header.dwBufferLength = static_cast<DWORD>(output->samples.size() * sizeof(std::int16_t));
  if (library_->prepareHeader(output->device, &output->header, sizeof output->header) !=
      MMSYSERR_NOERROR) {
    state_ = State::silent;
    return;
  }
  output->prepared = true;
  if (library_->write(output->device, &output->header, sizeof output->header) != MMSYSERR_NOERROR) {
    // The device failed: silent for the rest of the run.
    state_ = State::silent;
  }
}

void SoundToneDevice::stop() {
  if (output_ == nullptr) {
    return;
  }
  Output* output = output_.get();
  // Returns every queued buffer to the program at once, played or not.
  library_->reset(output->device);
  if (output->prepared) {
    library_->unprepareHeader(output->device, &output->header, sizeof output->header);
    output->prepared = false;
  }
}

}  // namespace qv::platform

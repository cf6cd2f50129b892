#include "platform/tone_device.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <memory>

#include "platform/posix/sound_library.h"

#if QVEDIT_HAVE_ALSA
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace qv::platform {

#if QVEDIT_HAVE_ALSA
struct SoundToneDevice::Output {
  snd_pcm_t* pcm = nullptr;
  unsigned rateHz = 0;
  unsigned channels = 0;
  unsigned long bufferFrames = 0;
};
#else
// Built without the sound library's header: no output is ever open.
struct SoundToneDevice::Output {};
#endif

SoundToneDevice::SoundToneDevice(Loader load) : load_(load) {}

SoundToneDevice::SoundToneDevice() : SoundToneDevice(loadSoundLibrary) {}

SoundToneDevice::~SoundToneDevice() { close(); }

#if QVEDIT_HAVE_ALSA
namespace {

// What the program's state is while the sound library is at work. Its plugins use other
// libraries (a sound server's client), and some of those write their complaints straight to
// the standard error, which is the user's screen: it is the null device meanwhile. Some start
// threads of their own, which take the signals they do not block, so that a signal the run
// holds back (in the middle of a change to a file) would act there at once: every signal but
// a fault's is blocked meanwhile, and a thread started then inherits that.
class LibraryAtWork {
 public:
  LibraryAtWork() {
    sigset_t all;
    sigfillset(&all);
    const int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
    for (const int fault : kFaults) {
      sigdelset(&all, fault);
    }
    signalsBlocked_ = pthread_sigmask(SIG_BLOCK, &all, &signalsBefore_) == 0;
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) {
      return;
    }
    savedError_ = fcntl(kErrorFd, F_DUPFD_CLOEXEC, kErrorFd + 1);
    if (savedError_ >= 0 && dup2(null, kErrorFd) < 0) {
      ::close(savedError_);
      savedError_ = -1;
    }
    ::close(null);
  }
  ~LibraryAtWork() {
    if (savedError_ >= 0) {
      (void)dup2(savedError_, kErrorFd);
      ::close(savedError_);
    }
    if (signalsBlocked_) {
      (void)pthread_sigmask(SIG_SETMASK, &signalsBefore_, nullptr);
    }
  }
  LibraryAtWork(const LibraryAtWork&) = delete;
  LibraryAtWork& operator=(const LibraryAtWork&) = delete;

 private:
  static constexpr int kErrorFd = 2;
  int savedError_ = -1;
  sigset_t signalsBefore_{};
  bool signalsBlocked_ = false;
};

}  // namespace
#endif

bool SoundToneDevice::ready() {
  if (state_ == State::untried) {
#if QVEDIT_HAVE_ALSA
    const LibraryAtWork atWork;
#endif
    state_ = open() ? State::open : State::silent;
  }
  return state_ == State::open;
}

#if QVEDIT_HAVE_ALSA
namespace {

constexpr unsigned kWantedRateHz = 48000;
// More than any tone of the run needs; the device may give less.
constexpr double kWantedBufferSeconds = 2;

// The library's messages would land on the user's screen, in the middle of the run's own.
void sayNothing(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void SoundToneDevice::start(int frequencyHz, std::chrono::microseconds length) {
  if (!ready()) {
    return;
  }
  const LibraryAtWork atWork;
  snd_pcm_t* pcm = output_->pcm;
  (void)library_->pcmDrop(pcm);
  if (library_->pcmPrepare(pcm) < 0) {
    close();
    return;
  }
  // A tone longer than the buffer is made as long as the buffer, so that it fades out too.
  const Output& out = *output_;
  const std::chrono::microseconds longest(out.bufferFrames * 1'000'000 / out.rateHz);
  std::vector<std::int16_t> wave = toneSamples(frequencyHz, std::min(length, longest), out.rateHz);
  wave.resize(std::min<std::size_t>(wave.size(), out.bufferFrames));
  std::vector<std::int16_t> frames(wave.size() * out.channels);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    frames[i] = wave[i / out.channels];
  }
  // Non-blocking: what does not fit is left out rather than waited for.
  const snd_pcm_sframes_t written = library_->pcmWritei(pcm, frames.data(), wave.size());
  if (written < 0 && written != -EAGAIN) {
    close();
  }
}

void SoundToneDevice::stop() {
  if (state_ == State::open) {
    const LibraryAtWork atWork;
    (void)library_->pcmDrop(output_->pcm);
  }
}

bool SoundToneDevice::open() {
  library_ = load_();
  if (library_ == nullptr) {
    return false;
  }
  const SoundLibrary& f = *library_;
  (void)f.libErrorSetHandler(sayNothing);
  snd_pcm_t* pcm = nullptr;
  // Non-blocking, so that a sound server that does not answer never holds the run.
  if (f.pcmOpen(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    return false;
  }
  output_ = std::make_unique<Output>();
  output_->pcm = pcm;

  snd_pcm_hw_params_t* hw = nullptr;
  if (f.hwParamsMalloc(&hw) < 0) {
    close();
    return false;
  }
  const std::unique_ptr<snd_pcm_hw_params_t, decltype(f.hwParamsFree)> hwOwner(hw, f.hwParamsFree);
  unsigned channels = 1;
  unsigned rate = kWantedRateHz;
  auto buffer = static_cast<snd_pcm_uframes_t>(kWantedBufferSeconds * kWantedRateHz);
  if (f.hwParamsAny(pcm, hw) < 0 ||
      f.hwParamsSetAccess(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      f.hwParamsSetFormat(pcm, hw, SND_PCM_FORMAT_S16) < 0 ||
      f.hwParamsSetChannelsNear(pcm, hw, &channels) < 0 ||
      f.hwParamsSetRateNear(pcm, hw, &rate, nullptr) < 0 ||
      f.hwParamsSetBufferSizeNear(pcm, hw, &buffer) < 0 || f.hwParams(pcm, hw) < 0 ||
      channels == 0 || rate == 0 || buffer == 0) {
    close();
    return false;
  }
  output_->channels = channels;
  output_->rateHz = rate;
  output_->bufferFrames = buffer;

  // Where the output runs on past a tone's end, it plays silence, not what an earlier tone
  // left in its buffer. An output that cannot do this plays the tones all the same.
  snd_pcm_sw_params_t* sw = nullptr;
  if (f.swParamsMalloc(&sw) >= 0) {
    const std::unique_ptr<snd_pcm_sw_params_t, decltype(f.swParamsFree)> swOwner(sw,
                                                                                 f.swParamsFree);
    snd_pcm_uframes_t boundary = 0;
    if (f.swParamsCurrent(pcm, sw) >= 0 && f.swParamsGetBoundary(sw, &boundary) >= 0 &&
        f.swParamsSetSilenceThreshold(pcm, sw, 0) >= 0 &&
        f.swParamsSetSilenceSize(pcm, sw, boundary) >= 0) {
      (void)f.swParams(pcm, sw);
    }
  }
  return true;
}

void SoundToneDevice::close() {
  if (output_ != nullptr) {
    const LibraryAtWork atWork;
    (void)library_->pcmClose(output_->pcm);
    output_.reset();
  }
  if (state_ == State::open) {
    state_ = State::silent;
  }
}
#else
// Built without the sound library's header: there is no output to open, and every tone is
// silent.
void SoundToneDevice::start(int, std::chrono::microseconds) { (void)ready(); }

void SoundToneDevice::stop() {}

bool SoundToneDevice::open() {
  library_ = load_();
  return false;
}

void SoundToneDevice::close() { output_.reset(); }
#endif

}  // namespace qv::platform

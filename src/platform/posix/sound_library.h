#pragma once

// The part of the system's sound library (ALSA's libasound) that the tone device uses. It is
// loaded when the first tone is asked for, not linked: the program starts as fast without it,
// and runs where it is missing. The declarations come from the library's own header at build
// time; a build without that header has no sound library at all.
#if QVEDIT_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace qv::platform {

#if QVEDIT_HAVE_ALSA
// The library's functions, each named after its own (snd_pcm_open is pcmOpen).
struct SoundLibrary {
  decltype(&snd_lib_error_set_handler) libErrorSetHandler;
  decltype(&snd_pcm_open) pcmOpen;
  decltype(&snd_pcm_close) pcmClose;
  decltype(&snd_pcm_hw_params_malloc) hwParamsMalloc;
  decltype(&snd_pcm_hw_params_free) hwParamsFree;
  decltype(&snd_pcm_hw_params_any) hwParamsAny;
  decltype(&snd_pcm_hw_params_set_access) hwParamsSetAccess;
  decltype(&snd_pcm_hw_params_set_format) hwParamsSetFormat;
  decltype(&snd_pcm_hw_params_set_channels_near) hwParamsSetChannelsNear;
  decltype(&snd_pcm_hw_params_set_rate_near) hwParamsSetRateNear;
  decltype(&snd_pcm_hw_params_set_buffer_size_near) hwParamsSetBufferSizeNear;
  decltype(&snd_pcm_hw_params) hwParams;
  decltype(&snd_pcm_sw_params_malloc) swParamsMalloc;
  decltype(&snd_pcm_sw_params_free) swParamsFree;
  decltype(&snd_pcm_sw_params_current) swParamsCurrent;
  decltype(&snd_pcm_sw_params_get_boundary) swParamsGetBoundary;
  decltype(&snd_pcm_sw_params_set_silence_threshold) swParamsSetSilenceThreshold;
  decltype(&snd_pcm_sw_params_set_silence_size) swParamsSetSilenceSize;
  decltype(&snd_pcm_sw_params) swParams;
  decltype(&snd_pcm_prepare) pcmPrepare;
  decltype(&snd_pcm_writei) pcmWritei;
  decltype(&snd_pcm_drop) pcmDrop;
};
#else
struct SoundLibrary {};
#endif

// The sound library, loaded by the first call. nullptr when it is not on the machine, lacks
// one of the functions, or the program was built without its header; later calls give the
// same answer without trying again.
const SoundLibrary* loadSoundLibrary();

}  // namespace qv::platform

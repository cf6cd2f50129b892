/*
 * Binds libasound at run time by filling one static table with function addresses looked up by
 * name. loadSoundLibrary runs load once, load passes each field through find, and callers get
 * either a complete table or nullptr, which they must check for.
 */
#include "platform/posix/sound_library.h"

#if QVEDIT_HAVE_ALSA
#include <dlfcn.h>
#endif

namespace qv::platform {

#if QVEDIT_HAVE_ALSA
namespace {

// A function of the library, or false when it lacks it.
template <typename Function>
bool find(void* library, const char* name, Function& function) {
  // dlsym gives an untyped address, and the cast takes its type from the field passed in. The
  // compiler cannot notice a name paired with the wrong field.
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const SoundLibrary* load() {
  // Kept loaded for the rest of the run: its functions are called until the end.
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    return nullptr;
  }
  // Static, so the pointer returned below outlives this call.
  static SoundLibrary functions;
  SoundLibrary& f = functions;
  // The chain stops at the first missing name, leaving the fields after it null.
  const bool complete =
      find(library, "snd_lib_error_set_handler", f.libErrorSetHandler) &&
      find(library, "snd_pcm_open", f.pcmOpen) && find(library, "snd_pcm_close", f.pcmClose) &&
      find(library, "snd_pcm_hw_params_malloc", f.hwParamsMalloc) &&
      find(library, "snd_pcm_hw_params_free", f.hwParamsFree) &&
      find(library, "snd_pcm_hw_params_any", f.hwParamsAny) &&
      find(library, "snd_pcm_hw_params_set_access", f.hwParamsSetAccess) &&
      find(library, "snd_pcm_hw_params_set_format", f.hwParamsSetFormat) &&
      find(library, "snd_pcm_hw_params_set_channels_near", f.hwParamsSetChannelsNear) &&
      find(library, "snd_pcm_hw_params_set_rate_near", f.hwParamsSetRateNear) &&
      find(library, "snd_pcm_hw_params_set_buffer_size_near", f.hwParamsSetBufferSizeNear) &&
      find(library, "snd_pcm_hw_params", f.hwParams) &&
      find(library, "snd_pcm_sw_params_malloc", f.swParamsMalloc) &&
      find(library, "snd_pcm_sw_params_free", f.swParamsFree) &&
      find(library, "snd_pcm_sw_params_current", f.swParamsCurrent) &&
      find(library, "snd_pcm_sw_params_get_boundary", f.swParamsGetBoundary) &&
      find(library, "snd_pcm_sw_params_set_silence_threshold", f.swParamsSetSilenceThreshold) &&
      find(library, "snd_pcm_sw_params_set_silence_size", f.swParamsSetSilenceSize) &&
      find(library, "snd_pcm_sw_params", f.swParams) &&
      find(library, "snd_pcm_prepare", f.pcmPrepare) &&
      find(library, "snd_pcm_writei", f.pcmWritei) && find(library, "snd_pcm_drop", f.pcmDrop);
  if (!complete) {
    // Fields already filled may point into unloaded code after this, so the table is not handed
    // out.
    dlclose(library);
    return nullptr;
  }
  return &functions;
}

}  // namespace

const SoundLibrary* loadSoundLibrary() {
  // Initialized once even when several threads call first: the others wait for load to finish. A
  // nullptr is kept like a success.
  static const SoundLibrary* const library = load();
  return library;
}
#else
const SoundLibrary* loadSoundLibrary() { return nullptr; }
#endif

}  // namespace qv::platform

// A sound output for the sound library's configuration in a test (loaded by the library as a
// plugin of type "qvheld"): it takes every tone handed to it and plays none of it, as a sound
// server that has fallen behind would, so what the program leaves queued at each moment is
// known without a clock. It writes what it was told into the file named by its "events"
// setting, a line each: "write N" (N frames taken), "drop N" (N frames still queued when told
// to drop them, 0 when nothing was), "close"; at the open, as a sound server's client does, it
// starts a thread, which notes the signals it takes ("thread takes 15", or "thread takes no
// signal": the signals that end or stop a process). With a "complain" setting it also writes that
// text to the standard error at each of them, as the client library of a sound server does
// when its server is not there. No C++ runtime is used: the program that loads it has its own
// linked in.
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct HeldOutput {
  snd_pcm_ioplug_t io;
  std::FILE* events;
  int pollPipe[2];       // never written: the output is never ready for more
  unsigned long queued;  // frames taken since the last drop
  char* complaint;       // nullptr: none
};

HeldOutput* outputOf(snd_pcm_ioplug_t* io) { return static_cast<HeldOutput*>(io->private_data); }

void complain(const char* complaint) {
  if (complaint != nullptr) {
    (void)!write(2, complaint, std::strlen(complaint));
  }
}

void note(snd_pcm_ioplug_t* io, const char* what, unsigned long frames) {
  complain(outputOf(io)->complaint);
  std::FILE* events = outputOf(io)->events;
  if (frames == ~0UL) {
    std::fprintf(events, "%s\n", what);
  } else {
    std::fprintf(events, "%s %lu\n", what, frames);
  }
  std::fflush(events);
}

// The thread's part: the signals of its mask that it does not block.
void* noteSignalsTaken(void* events) {
  sigset_t mask;
  (void)pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  bool takesOne = false;
  const int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGPIPE, SIGALRM};
  for (const int signal : kEnding) {
    if (sigismember(&mask, signal) == 0) {
      std::fprintf(static_cast<std::FILE*>(events), "thread takes %d\n", signal);
      takesOne = true;
    }
  }
  if (!takesOne) {
    std::fprintf(static_cast<std::FILE*>(events), "thread takes no signal\n");
  }
  std::fflush(static_cast<std::FILE*>(events));
  return nullptr;
}

int start(snd_pcm_ioplug_t*) { return 0; }

int stop(snd_pcm_ioplug_t* io) {
  note(io, "drop", outputOf(io)->queued);
  outputOf(io)->queued = 0;
  return 0;
}

// Nothing is ever played: the position stays where the queue began.
snd_pcm_sframes_t pointer(snd_pcm_ioplug_t* io) {
  return static_cast<snd_pcm_sframes_t>(io->hw_ptr % io->buffer_size);
}

snd_pcm_sframes_t transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t*, snd_pcm_uframes_t,
                           snd_pcm_uframes_t size) {
  note(io, "write", size);
  outputOf(io)->queued += size;
  return static_cast<snd_pcm_sframes_t>(size);
}

int closeOutput(snd_pcm_ioplug_t* io) {
  HeldOutput* output = outputOf(io);
  note(io, "close", ~0UL);
  std::fclose(output->events);
  std::free(output->complaint);
  close(output->pollPipe[0]);
  close(output->pollPipe[1]);
  std::free(output);
  return 0;
}

const snd_pcm_ioplug_callback_t kCallbacks = [] {
  snd_pcm_ioplug_callback_t callbacks{};
  callbacks.start = start;
  callbacks.stop = stop;
  callbacks.pointer = pointer;
  callbacks.transfer = transfer;
  callbacks.close = closeOutput;
  return callbacks;
}();

}  // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(qvheld) {
  (void)root;
  const char* eventsPath = nullptr;
  const char* complaint = nullptr;
  snd_config_iterator_t i;
  snd_config_iterator_t next;
  snd_config_for_each(i, next, conf) {
    snd_config_t* entry = snd_config_iterator_entry(i);
    const char* id = nullptr;
    if (snd_config_get_id(entry, &id) < 0) {
      continue;
    }
    if (std::strcmp(id, "events") == 0) {
      (void)snd_config_get_string(entry, &eventsPath);
    } else if (std::strcmp(id, "complain") == 0) {
      (void)snd_config_get_string(entry, &complaint);
    }
  }
  complain(complaint);
  if (eventsPath == nullptr || stream != SND_PCM_STREAM_PLAYBACK) {
    return -EINVAL;
  }
  auto* output = static_cast<HeldOutput*>(std::calloc(1, sizeof(HeldOutput)));
  if (output == nullptr) {
    return -ENOMEM;
  }
  // The configuration's text is gone once the output is open.
  output->complaint = complaint != nullptr ? strdup(complaint) : nullptr;
  output->events = std::fopen(eventsPath, "a");
  if (output->events == nullptr || pipe(output->pollPipe) != 0) {
    std::free(output->complaint);
    std::free(output);
    return -EIO;
  }
  pthread_t thread;
  if (pthread_create(&thread, nullptr, noteSignalsTaken, output->events) == 0) {
    (void)pthread_join(thread, nullptr);
  }
  snd_pcm_ioplug_t& io = output->io;
  io.version = SND_PCM_IOPLUG_VERSION;
  io.name = "held sound output";
  io.callback = &kCallbacks;
  io.private_data = output;
  io.poll_fd = output->pollPipe[0];
  io.poll_events = static_cast<unsigned int>(POLLIN);
  int error = snd_pcm_ioplug_create(&io, name, stream, mode);
  if (error < 0) {
    std::fclose(output->events);
    std::free(output->complaint);
    std::free(output);
    return error;
  }
  const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
  const unsigned int format[] = {SND_PCM_FORMAT_S16};
  if ((error = snd_pcm_ioplug_set_param_list(&io, SND_PCM_IOPLUG_HW_ACCESS, 1, access)) < 0 ||
      (error = snd_pcm_ioplug_set_param_list(&io, SND_PCM_IOPLUG_HW_FORMAT, 1, format)) < 0 ||
      (error = snd_pcm_ioplug_set_param_minmax(&io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2)) < 0 ||
      (error = snd_pcm_ioplug_set_param_minmax(&io, SND_PCM_IOPLUG_HW_RATE, 8000, 48000)) < 0 ||
      (error = snd_pcm_ioplug_set_param_minmax(&io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 256, 65536)) <
          0 ||
      (error = snd_pcm_ioplug_set_param_minmax(&io, SND_PCM_IOPLUG_HW_PERIODS, 2, 64)) < 0) {
    snd_pcm_ioplug_delete(&io);
    return error;
  }
  *pcmp = io.pcm;
  return 0;
}

SND_PCM_PLUGIN_SYMBOL(qvheld)
}

// The audio device through SDL's audio subsystem (no SDL video): one stereo float device at the
// mixer's rate, whose callback pulls the mix. Without a sound card SDL starts but opening the device
// fails, which is what tells the engine to run without sound.
#include <SDL.h>

#include "platform/audio_device.h"

namespace {

SDL_AudioDeviceID g_device = 0;

void Callback(void*, Uint8* stream, int length) {
  AudioMixFrames(reinterpret_cast<float*>(stream), static_cast<uint32_t>(length) / (2 * sizeof(float)));
}

int SdlOpen(void*) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return -1;
  SDL_AudioSpec want = {};
  want.freq = static_cast<int>(kAudioMixRate);
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = Callback;
  SDL_AudioSpec have = {};
  // No changes allowed: SDL converts to whatever the hardware takes.
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (g_device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return -1;
  }
  SDL_PauseAudioDevice(g_device, 0);
  return 0;
}

void SdlClose(void*) {
  if (g_device == 0) return;
  SDL_CloseAudioDevice(g_device);
  g_device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const AudioDeviceBackend kSdlAudio = {SdlOpen, SdlClose, nullptr};

}  // namespace

const AudioDeviceBackend* SdlAudioDeviceBackend() { return &kSdlAudio; }

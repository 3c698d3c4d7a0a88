/*
 * Holds the global switches of the sound code and opens and closes the audio device, with
 * SoundDeviceOpen recording a successful open so that a second release does nothing.
 */
#include "sound/sound_state.h"

#include "platform/audio_device.h"
#include "sound/sound_lock.h"

uint8_t SoundEnabled = 0;
uint8_t SoundDeviceOpen = 0;
uint8_t SoundThreadState = kThreadNotStarted;
uint8_t SoundsPaused = 0;

int InitDirectSound() {
  if (AudioDeviceOpen() != 0) return 0;
  SoundDeviceOpen = 1;
  return 1;
}

void ReleaseDirectSound() {
  if (!SoundDeviceOpen) return;
  AudioDeviceClose();
  SoundDeviceOpen = 0;
}

void ResetSoundState() {
  ReleaseDirectSound();
  SoundEnabled = 0;
  SoundThreadState = kThreadNotStarted;
  SoundsPaused = 0;
}

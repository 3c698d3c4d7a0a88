// The sound subsystem's global switches: the configuration's sound switch, the device, the sound
// thread's state byte and the focus pause.
#pragma once
#include <cstdint>

// The configuration's sound switch, cleared when the device cannot be opened. While 0 the sound
// commands do nothing and channels open no buffers.
extern uint8_t SoundEnabled;
// 1 while an audio device is open.
extern uint8_t SoundDeviceOpen;
// kThreadNotStarted before the sound thread starts, kThreadRunning, kThreadEnded; under the sound lock.
extern uint8_t SoundThreadState;
// 1 while the sound thread holds the whole tree paused because of focus.
extern uint8_t SoundsPaused;

// 1 when the audio device was opened, 0 when none can be (the engine then runs without sound).
int InitDirectSound();
// Closes the device when one was opened.
void ReleaseDirectSound();

// Back to the state before start-up (tests; the sound thread must have ended).
void ResetSoundState();

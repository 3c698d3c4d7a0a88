// The sound side of start-up and shutdown: the sound switch, the device start and release, and the
// sound thread, which start-up starts always (also with sound off) and shutdown waits for.
#pragma once
#include <cstdint>

// The configuration's sound switch, cleared when the device cannot be started.
extern uint8_t SoundEnabled;
// kThreadNotStarted before the thread starts, kThreadRunning, kThreadEnded; under the sound lock.
extern uint8_t SoundThreadState;

// 1 when a sound device was opened, 0 when none can be (the engine then runs without sound).
int InitDirectSound();
// Releases the device when one was opened.
void ReleaseDirectSound();

// Starts the sound thread. 0, or -1 when the thread cannot be made.
int StartSoundThread();
// Waits until the sound thread has ended (StopFlag must be raised) and joins it.
void EndSoundThread();

// Back to the state before start-up (tests; the thread must have ended).
void ResetSoundStart();

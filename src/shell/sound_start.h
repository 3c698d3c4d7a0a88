// The sound side of start-up and shutdown: the sound thread, which start-up starts always (also with
// sound off) and shutdown waits for.
#pragma once
#include <cstdint>

#include "sound/sound_state.h"

// Starts the sound thread. 0, or -1 when the thread cannot be made.
int StartSoundThread();
// Waits until the sound thread has ended (StopFlag must be raised) and joins it.
void EndSoundThread();

// Back to the state before start-up (tests; the thread must have ended).
void ResetSoundStart();

/*
 * Owns the engine's mutex and guards thread-state bytes with it; callers must not already hold it,
 * since one thread cannot lock a std::mutex twice.
 */
#include "sound/sound_lock.h"

#include "platform/clock.h"

std::mutex SoundCriticalSection;

void SetThreadState(uint8_t* state, uint8_t value) {
  std::lock_guard<std::mutex> guard(SoundCriticalSection);
  *state = value;
}

uint8_t ReadThreadState(const uint8_t* state) {
  std::lock_guard<std::mutex> guard(SoundCriticalSection);
  return *state;
}

void WaitForThreadEnd(const uint8_t* state) {
  if (ReadThreadState(state) == kThreadNotStarted) return;
  while (ReadThreadState(state) == kThreadRunning) SleepMs(1);
}

#include "shell/sound_start.h"

#include <thread>

#include "platform/clock.h"
#include "script/vm/stop_flag.h"
#include "shell/sound_lock.h"

uint8_t SoundEnabled = 0;
uint8_t SoundThreadState = kThreadNotStarted;

namespace {

std::thread g_sound_thread;

constexpr uint32_t kIdleCycleMs = 20;

// The thread's cycle: it sleeps a cycle, then looks at the stop flag under the lock, and ends once
// the flag is raised. With no device there are no requests or channels to serve.
void SoundThreadMain() {
  SetThreadState(&SoundThreadState, kThreadRunning);
  for (;;) {
    SleepMs(kIdleCycleMs);
    std::lock_guard<std::mutex> guard(SoundCriticalSection);
    if (StopFlag.load(std::memory_order_relaxed) != 0) break;
  }
  SetThreadState(&SoundThreadState, kThreadEnded);
}

}  // namespace

int InitDirectSound() { return 0; }

void ReleaseDirectSound() {}

int StartSoundThread() {
  // The state is set before the thread runs so that shutdown waits for it even if it has not been
  // scheduled yet.
  SetThreadState(&SoundThreadState, kThreadRunning);
  try {
    g_sound_thread = std::thread(SoundThreadMain);
  } catch (...) {
    SetThreadState(&SoundThreadState, kThreadNotStarted);
    return -1;
  }
  return 0;
}

void EndSoundThread() {
  WaitForThreadEnd(&SoundThreadState);
  if (g_sound_thread.joinable()) g_sound_thread.join();
}

void ResetSoundStart() {
  if (g_sound_thread.joinable()) g_sound_thread.join();
  SoundEnabled = 0;
  SoundThreadState = kThreadNotStarted;
}

#include "shell/sound_start.h"

#include <thread>

#include "sound/sound_lock.h"
#include "sound/sound_ring.h"
#include "sound/sound_thread.h"

namespace {

std::thread g_sound_thread;

}  // namespace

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
  ResetSoundState();
  ResetSoundRequestRing();
}

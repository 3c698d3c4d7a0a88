/*
 * Repeats RunFrame until it returns non-zero, on a thread whose progress is published in
 * FrameThreadState.
 */
#include "shell/frame_thread.h"

#include <thread>

#include "shell/frame_step.h"
#include "shell/process_flags.h"
#include "sound/sound_lock.h"

uint8_t FrameThreadState = kThreadNotStarted;

namespace {

std::thread g_frame_thread;

void FrameLoopThread() {
  SetThreadState(&FrameThreadState, kThreadRunning);
  RunFrameLoop();
  SetThreadState(&FrameThreadState, kThreadEnded);
}

}  // namespace

void RunFrameLoop() {
  while (RunFrame() == 0) {}
  RequestQuit();
}

int StartFrameThread() {
  // Set before the thread is made: set afterwards, it could overwrite the kThreadEnded of a thread
  // that finished at once.
  SetThreadState(&FrameThreadState, kThreadRunning);
  try {
    g_frame_thread = std::thread(FrameLoopThread);
  } catch (...) {
    SetThreadState(&FrameThreadState, kThreadNotStarted);
    return -1;
  }
  return 0;
}

void EndFrameThread() {
  WaitForThreadEnd(&FrameThreadState);
  // The ended state is set just before the thread function returns, so the join is still needed.
  if (g_frame_thread.joinable()) g_frame_thread.join();
}

void ResetFrameThread() {
  if (g_frame_thread.joinable()) g_frame_thread.join();
  FrameThreadState = kThreadNotStarted;
}

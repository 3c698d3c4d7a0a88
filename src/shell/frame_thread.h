// The frame thread of frame-thread mode: it runs the frame steps so that the GUI thread only pumps
// messages, captures input and sleeps.
#pragma once
#include <cstdint>

// kThreadNotStarted, kThreadRunning, kThreadEnded; under the sound lock.
extern uint8_t FrameThreadState;

// Runs frame steps until one returns non-zero, then requests the quit.
void RunFrameLoop();
// Starts the frame thread. 0, or -1 when the thread cannot be made.
int StartFrameThread();
// Waits until the frame thread has ended (StopFlag must be raised) and joins it.
void EndFrameThread();

// Back to "not started" (tests; the thread must have ended).
void ResetFrameThread();

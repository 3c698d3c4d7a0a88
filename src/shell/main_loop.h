// The GUI thread's loop: pump messages, capture the input, run a frame step (or, in frame-thread
// mode, only sleep), until the quit message arrives.
#pragma once
#include <cstdint>

#include "shell/input_capture.h"

// Runs until the quit message has been read; RunningFlag is then 0, and the window system stopped.
void RunMainLoop();
// Stops the window system (its windows first, then the application) and forgets the records' window
// handles: the end of the main loop, and what a failed start-up does in its place.
void EndWindowSystem();
// Start-up, then the main loop when start-up succeeded (else EndWindowSystem), then shutdown.
// Returns start-up's result.
int8_t RunEngine(int argc, char** argv, bool* switch_ended);

// The GUI thread's loop: pump messages, capture the input, run a frame step (or, in frame-thread
// mode, only sleep), until the quit message arrives.
#pragma once

#include "shell/input_capture.h"

// Runs until the quit message has been read; RunningFlag is then 0, and the window system stopped.
void RunMainLoop();

// The GUI thread's loop: pump messages, capture the input, run a frame step (or, in frame-thread
// mode, only sleep), until the quit message arrives.
#pragma once

// Captures which game window is active, the keyboard state and each window's cursor position.
void CaptureOsInput();
// Runs until the quit message has been read; RunningFlag is then 0.
void RunMainLoop();

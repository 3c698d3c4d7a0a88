// Process-wide run flags shared by the entry, the main loop, the frame thread and shutdown.
#pragma once
#include <atomic>
#include <cstdint>

// 1 until the main loop reads the quit message.
extern std::atomic<uint8_t> RunningFlag;
// 1 when the frame thread runs the frame steps (from the game configuration).
extern uint8_t FrameThreadMode;

// Raises the stop flag, gives the main window close mode "quit" and asks it to close; the main loop
// then ends, also when the main window has already gone. Any thread.
void RequestQuit();

// Back to the flags of a fresh process (tests).
void ResetProcessFlags();

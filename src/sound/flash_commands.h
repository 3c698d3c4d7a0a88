// The Flash window commands: define and open the window with its control, close it, read its state.
// No Flash player exists here, so the control is never made and its queries answer 0; the window and
// every setting still behave as the scripts expect.
#pragma once
#include <cstdint>

// Keyword 0 path (a new definition), 1 open (1), 2..5 x, y, width, height with their assignment
// operators, 6 the open value.
int32_t CmdFlashOpen();
int32_t CmdFlashClose();
// Keyword 9 receives the first present of 0 playing, 1 the root variable "kestris", 2..5 the
// rectangle, 6 the current frame, 7 the open value, 8 the total frames.
int32_t CmdFlashGetInfo();

// Releases the newest control when one is held.
void PopReleaseComObject();
// Places the window after the main window's picture changed size or place.
void FitFlashWindow();
// Shutdown: the control released and the window destroyed.
void ReleaseFlashWindow();

int32_t FlashIsPlaying();
int32_t FlashCurrentFrame();
int64_t FlashGetRootVariable(const char* name);

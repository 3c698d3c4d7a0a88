// Presenting a game window in the frame step: its picture when the root CG needs it, or black once
// when its picture is hidden.
#pragma once
#include <cstdint>

#include "graphics/gpu_present.h"

struct CgRecord;
struct WindowRecord;

// Shows window `record`'s picture when its root CG needs it. Returns the stop flag.
int8_t PresentWindow(WindowRecord* record);
// Composes window `record`'s root CG, showing the change at once where the window allows it (graphics'
// ComposeWindowRoot with the window's number, handle and size state). ComposeCgFolder's result.
int8_t ComposeWindowRoot(WindowRecord* record);
// Shows root CG `root`'s picture in window `record` now, as the main window stands (full screen,
// maximised).
void PresentWindowImage(WindowRecord* record, CgRecord* root);
// What the GPU path's presentation needs from the shell: the main window's logical size, the
// full-screen fit mode and whether a movie owns the screen.
GpuFrameFacts ShellGpuFrameFacts();

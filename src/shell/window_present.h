// Presenting a game window in the frame step: its picture when the root CG needs it, or black once
// when its picture is hidden.
#pragma once
#include <cstdint>

struct CgRecord;
struct WindowRecord;

// Shows window `record`'s picture when its root CG needs it. Returns the stop flag.
int8_t PresentWindow(WindowRecord* record);
// Shows root CG `root`'s picture in window `record` now, as the main window stands (full screen,
// maximised).
void PresentWindowImage(WindowRecord* record, CgRecord* root);

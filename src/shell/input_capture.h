// The GUI thread's capture of the operating system's input, once per main-loop pass: which game
// window is active, the keyboard state as down bytes of the key table, and each window's cursor
// position in logical picture coordinates with its outside flags.
#pragma once
#include <cstdint>

struct WindowRecord;

void CaptureOsInput();

// The cursor of window `record` from a point in its client area: for the main window the letterbox
// offset is taken away and the point scaled to logical units; the outside-the-picture flag is set
// beyond the logical size, the outside-the-window flag also beyond the letterbox margins.
void StoreWindowCursor(WindowRecord* record, int32_t client_x, int32_t client_y);

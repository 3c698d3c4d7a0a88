// Shaping the main window after a picture, and flashing a game window's taskbar entry.
#pragma once
#include <cstdint>

struct CgRecord;

// Cuts the main window to the picture's pixels that are not opaque black (blue, green and red all 0),
// row by row. 0, or -1 when there is no picture or window, or the picture needs 2000 runs or more:
// the window keeps its previous shape.
int SetWindowRegionFromPicture(const CgRecord* picture);
// Flashes window `index`'s taskbar entry `count` times, one flash every `timeout_ms` (0: the
// desktop's blink rate). 0, or -1 without such a window.
int FlashGameWindow(int32_t index, int32_t timeout_ms, int32_t count);

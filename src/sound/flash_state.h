// The one Flash window over the main window. The commands change it on the thread that runs the
// script passes; a resize of the main window places the window from the GUI thread, so the rectangle
// and the window are atomic.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int32_t kFlashPathSize = 260;

struct FlashStateRecord {
  std::atomic<int32_t> window;  // the child window, 0 none
  int8_t active;                // 1 from a made window until the close or the next definition
  int32_t total_frames;
  int32_t open_value;
  std::atomic<int32_t> x, y, width, height;  // logical window units
  char path[kFlashPathSize];                 // lower case, '\' separators
  uint32_t control;                          // the hosted control, 0 none
  int32_t control_count;                     // controls made and not yet released
};
extern FlashStateRecord FlashState;

// A fresh start (tests). Releases nothing.
void ResetFlashState();

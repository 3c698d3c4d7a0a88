// The sizes of the desktop and of the main window's picture on it: the desktop the main window stands
// on, the output (the window's client area) and the draw size the picture is scaled to.
#pragma once
#include <atomic>
#include <cstdint>

struct DisplayGeometryRecord {
  // Changed by the GUI thread when the main window moves to another monitor; read by the scripts.
  std::atomic<int32_t> desktop_width, desktop_height;
  int32_t colour_depth;
  int32_t refresh_rate;  // -1 below 60
  int32_t output_width, output_height;
  int32_t draw_width, draw_height;  // the picture's size on screen
  int32_t fullscreen_depth;
};
extern DisplayGeometryRecord DisplayGeometry;
// Every field back to 0 (start-up's reset, tests).
void ResetDisplayGeometry();

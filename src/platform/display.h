// The monitors of the desktop. Without a window system there are none: the work area then reads
// false and the monitor list is empty. Any thread.
//
// The free functions go to the installed backend (the Qt screens, installed by GuiStart; a fake in
// tests).
#pragma once
#include <cstdint>
#include <vector>

struct DisplayRect {
  int32_t x, y, width, height;
};

// The monitors, the primary one first.
std::vector<DisplayRect> DisplayMonitors();
// The primary monitor's work area (the desktop less panels and task bars). false when unknown.
bool DisplayWorkArea(DisplayRect* out);
// The index in DisplayMonitors() of the monitor nearest to the screen point; 0 when there is none.
int32_t DisplayMonitorNearest(int32_t x, int32_t y);

struct DisplayBackend {
  std::vector<DisplayRect> (*monitors)(void* ctx);
  bool (*work_area)(void* ctx, DisplayRect* out);
  void* ctx;
};

// Installs `backend` (null restores the default: no monitors).
void SetDisplayBackend(const DisplayBackend* backend);

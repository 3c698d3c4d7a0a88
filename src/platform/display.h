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

// Display modes of a monitor. A monitor is named by its rectangle as DisplayMonitors() gives it. X
// keeps no depth per mode: every mode reports the desktop's depth (HostDesktopGeometry).
struct DisplayMode {
  int32_t width, height, depth;
};

enum DisplayModeResult : int32_t {
  kDisplayModeApplied = 0,
  kDisplayModeMissing = 1,  // the monitor has no such mode (or is not known)
  kDisplayModeRefused = 2,  // the display system refused the change
};

// The modes the monitor can take, its current one included. Without mode changes (Wayland,
// offscreen, no RandR) the list holds only the monitor's current size.
std::vector<DisplayMode> DisplayModesOf(const DisplayRect& monitor);
// Sets the monitor's mode; the mode it had before the first change is kept for DisplayRestoreModes.
int32_t DisplaySetMode(const DisplayRect& monitor, const DisplayMode& mode);
// Puts every changed monitor back to the mode it had. Safe to call again, from any thread, at exit.
void DisplayRestoreModes();
// The same from a fatal signal's handler: nothing is waited for, so a change that the crashed thread
// was making (its lock held) is left as it is.
void DisplayRestoreModesAfterCrash();

struct DisplayModeBackend {
  std::vector<DisplayMode> (*modes)(void* ctx, const DisplayRect& monitor);
  int32_t (*set_mode)(void* ctx, const DisplayRect& monitor, const DisplayMode& mode);
  void (*restore)(void* ctx);
  void (*restore_after_crash)(void* ctx);
  void* ctx;
};

// Installs `backend` (null restores the default: only the current mode, nothing to restore). The
// backend's changes are restored before it is replaced.
void SetDisplayModeBackend(const DisplayModeBackend* backend);

// Other applications' windows: their places are saved before a mode change and put back after it,
// where the window system lets a client do so (X11 with a window manager's client list).
void SaveWindowPlacements();
void RestoreWindowPlacements();

struct WindowPlacementBackend {
  void (*save)(void* ctx);
  void (*restore)(void* ctx);
  void* ctx;
};
// Installs `backend` (null: nothing is saved).
void SetWindowPlacementBackend(const WindowPlacementBackend* backend);

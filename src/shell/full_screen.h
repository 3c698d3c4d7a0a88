// Full screen for the main window: on the monitor that holds it, optionally in the smallest display
// mode of that monitor's aspect ratio that holds the game, and back to a window with the desktop's
// mode, the frame, the menu and other applications' window places restored.
#pragma once
#include <cstdint>

struct WindowRecord;

constexpr int32_t kMonitorSlots = 16;

// The monitors in the order the display lists them; at most 15 are counted.
struct MonitorRectsRecord {
  int32_t left[kMonitorSlots], top[kMonitorSlots], width[kMonitorSlots], height[kMonitorSlots];
  int32_t count;
};
extern MonitorRectsRecord MonitorRects;

// Refills MonitorRects from the display.
void EnumMonitorRects();
// The index in MonitorRects of the monitor nearest to the main window's centre (0 without a
// window); an entry of zero width or height gives way to the first whole one.
int32_t FindWindowMonitor();

// The main window into full screen. 0, or -1 when it stayed windowed (no usable monitor, no such
// mode, the change refused).
int32_t SwitchToFullscreen(WindowRecord* record);
// Sets the display mode of the output size on monitor `monitor`. 0 when set; -1 after going back to
// a window (the notice for a missing mode, error 105210 for a refused change).
int32_t ChangeToFullscreenMode(WindowRecord* record, int32_t monitor);
// Back to a window at the logical size. 0.
int32_t SwitchToWindowed(WindowRecord* record);
// The desktop's modes, the frame, other windows' places and the menu back. 0.
int32_t WindowedViaGdi(WindowRecord* record);

// Shutdown: a main window still in full screen goes back to a window (and the desktop's modes).
void LeaveFullScreenAtShutdown();
// The frame step, when the sizing border that leaving full screen gave the window is to go again.
void DropSizingBorderAfterSwitch();

// The menu bar's part in full screen. The menus install these; without them there is no menu bar.
struct FullScreenMenuHooks {
  void (*detach)(WindowRecord* record);  // takes the menu off the window (and the full-screen bar)
  // Builds the record's menu bar again: on the full-screen bar window, or on the window itself.
  void (*rebuild)(WindowRecord* record, bool full_screen);
  // The full-screen menu-bar window: whether the menu-bar set holds a menu, its height, show or hide.
  bool (*has_menu)();
  int32_t (*bar_height)();
  void (*show_bar)(bool shown);
};
void SetFullScreenMenuHooks(const FullScreenMenuHooks* hooks);

// Clears the monitor list and the switch state (tests).
void ResetFullScreen();

// Display modes on an X server through RandR, on a connection of their own (the toolkit's stays
// untouched). Modes are listed as the CRTC shows them (a portrait monitor's sides swapped), and the
// screen grows to hold a mode that reaches past it. Each CRTC's mode and the screen's size from
// before the first change are kept and put back by restore, which also runs at process exit and,
// without waiting for anything, from a fatal signal's handler.
#pragma once
#include <cstdint>

struct DisplayModeBackend;
struct WindowPlacementBackend;

// The backend for the display named by DISPLAY; null when it cannot be opened or has no RandR 1.2.
const DisplayModeBackend* X11DisplayModeBackend();
// Other programs' windows through the window manager's client list (_NET_CLIENT_LIST): at most
// 1024 visible, titled windows keep their place across a mode change. Null without a display.
const WindowPlacementBackend* X11WindowPlacementBackend();
// Restarts the X server's screen-saver idle time (nothing without a display).
void X11ResetScreenSaver();
// Whether X window `id` exists on the display, and its size (false when there is no display).
bool X11WindowSize(uint64_t id, int32_t* width, int32_t* height);

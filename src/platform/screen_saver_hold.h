// Holding the desktop's screen saver off while a game plays. The free function goes to the installed
// backend (Qt, installed by GuiStart: the freedesktop ScreenSaver inhibit call over the session bus,
// else X11's screen-saver reset); without a window system nothing is held. Any thread.
#pragma once

// Holds the screen saver off, or lets it go again. Asking for the state it is in changes nothing.
void HostHoldScreenSaver(bool held);

struct ScreenSaverHoldBackend {
  void (*set_held)(void* ctx, bool held);
  void* ctx;
};
// Installs `backend` (null restores the default: nothing held). A backend that is replaced lets go.
void SetScreenSaverHoldBackend(const ScreenSaverHoldBackend* backend);

// The menu bar while the main window is full screen: a bar window of its own at the top of the
// monitor, made once at start-up, that the full-screen switches move the menu-bar set onto and off
// again, and that the frame step shows while the cursor is over the top rows.
#pragma once

// Start-up, after the main window exists: makes the bar window, hidden, as wide as the main window's
// logical size. Without it the menu bar simply has no place in full screen.
void CreateMenuBarWindow();
// Whether menu bars now go onto the bar window rather than onto their own window.
bool MenuBarOnFullScreenWindow();
// Gives the full-screen switches the menu bar's part (detach, rebuild, show).
void InstallFullScreenMenuHooks();
// Menu bars back onto their windows (tests).
void ResetFullScreenMenuBar();

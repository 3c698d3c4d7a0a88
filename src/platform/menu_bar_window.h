// The full-screen menu bar: a borderless top-level window of its own that carries the menu bar while
// the main window fills a monitor and has no frame to hold one. It is owned by the main window, stays
// hidden until shown, cannot be closed by the user, and its choices arrive as kMenuCommand on window 0,
// exactly like those of the main window's own bar. The free functions go to the installed backend (Qt,
// installed by GuiStart); without one there is no bar window and they do nothing.
#pragma once
#include <cstdint>

#include "platform/window_host.h"

// Makes the bar window, hidden and empty, `width` pixels wide. false when none can be made; the calls
// below then do nothing. A second call keeps the window there is.
bool HostMenuBarWindowCreate(int32_t width);
void HostMenuBarWindowDestroy();
// Whether the bar window exists.
bool HostMenuBarWindowExists();
// Gives the bar menu `root` of `set` (copied); null, or a malformed set, takes its menus away.
void HostMenuBarWindowSetMenu(const HostMenuSet* set, int32_t root);
// Puts the bar's top left at screen point (x, y) and makes it `width` wide (at least 1).
void HostMenuBarWindowPlace(int32_t x, int32_t y, int32_t width);
// Shows the bar above the other windows, without taking the keyboard from the game, or hides it.
void HostMenuBarWindowShow(bool shown);
// The window system's menu-bar height in pixels; 0 without a bar window.
int32_t HostMenuBarWindowHeight();

struct MenuBarWindowBackend {
  bool (*create)(void* ctx, int32_t width);
  void (*destroy)(void* ctx);
  bool (*exists)(void* ctx);
  void (*set_menu)(void* ctx, const HostMenuSet* set, int32_t root);
  void (*place)(void* ctx, int32_t x, int32_t y, int32_t width);
  void (*show)(void* ctx, bool shown);
  int32_t (*height)(void* ctx);
  void* ctx;
};
// Installs `backend` (null restores the default: no bar window). A backend that is replaced loses its
// bar window.
void SetMenuBarWindowBackend(const MenuBarWindowBackend* backend);

// The full-screen menu-bar window in memory for tests: whether it exists, where it stands, whether it
// is shown, and the menus it carries. A choice on it is queued on the fake window host as the window
// system would send it.
#pragma once
#include <cstdint>
#include <mutex>

#include "platform/menu_bar_window.h"

struct FakeMenuBar {
  bool create_fails = false;  // the window system refuses the bar window
  int32_t height = 19;        // the menu-bar height the window system reports
  bool exists = false;
  bool shown = false;
  int32_t x = 0, y = 0, width = 0;
  bool has_menu = false;
  HostMenuSet menu;  // the set the bar carries
  int32_t menu_root = 0;
  int32_t creates = 0, shows = 0, hides = 0;
};
struct FakeMenuBarWindow {
  std::mutex lock;  // the engine calls from any thread
  FakeMenuBar bar;
  // A copy of the bar as it stands now.
  FakeMenuBar Now();
};
extern FakeMenuBarWindow TheFakeMenuBarWindow;

// Installs the fake bar window, not yet made; RemoveFakeMenuBarWindow restores the default (none).
void InstallFakeMenuBarWindow();
void RemoveFakeMenuBarWindow();

// The user chooses the item with `id` on the bar: false (nothing sent) unless the bar is shown and one
// of its menus holds an enabled item with that id; else kMenuCommand for window 0 is queued on the
// fake window host.
bool FakeMenuBarWindowChoose(uint32_t id);

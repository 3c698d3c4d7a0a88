#include "shell/full_screen_menu_bar.h"

#include <atomic>
#include <mutex>

#include "platform/menu_bar_window.h"
#include "platform/window_host.h"
#include "shell/full_screen.h"
#include "shell/menu_sets.h"
#include "shell/window_records.h"

namespace {

// Set by the switches' rebuild: true from entering full screen until the rebuild on leaving it.
std::atomic<bool> g_on_bar_window{false};

void Detach(WindowRecord* record) {
  HostWindowSetMenuBar(record->index, nullptr, 0);
  HostMenuBarWindowSetMenu(nullptr, 0);
}

void Rebuild(WindowRecord* record, bool full_screen) {
  g_on_bar_window.store(full_screen);
  BuildMenuBar(record->menu_path, record);
}

bool BarSetHoldsMenu() {
  std::lock_guard<std::mutex> g(MenuSets.lock);
  return !MenuSets.sets[kMenuSetBar].menus.empty();
}

int32_t BarHeight() { return HostMenuBarWindowHeight(); }

void ShowBar(bool shown) {
  if (shown) {
    // Over the top rows of the full-screen window, wherever its monitor lies.
    HostWindowGeometry g;
    if (HostWindowGetGeometry(0, &g)) HostMenuBarWindowPlace(g.client_x, g.client_y, g.client_width);
  }
  HostMenuBarWindowShow(shown);
}

const FullScreenMenuHooks kHooks = {Detach, Rebuild, BarSetHoldsMenu, BarHeight, ShowBar};

}  // namespace

void CreateMenuBarWindow() {
  const WindowRecord* main = MainWindowRecord();
  HostMenuBarWindowCreate(main ? main->logical_size.load().width : 1);
}

bool MenuBarOnFullScreenWindow() { return g_on_bar_window.load(); }

void InstallFullScreenMenuHooks() { SetFullScreenMenuHooks(&kHooks); }

void ResetFullScreenMenuBar() { g_on_bar_window.store(false); }

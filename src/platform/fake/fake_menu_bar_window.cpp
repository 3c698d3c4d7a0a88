/*
 * Keeps one menu-bar window as a record behind a lock and carries out the engine's calls on it.
 * Setting a menu, placing and showing do nothing until Create has made the bar. A simulated choice
 * is checked against the menus in the record and then queued on the fake window host, so the
 * engine gets it only when that host's pump runs.
 */
#include "platform/fake/fake_menu_bar_window.h"

#include "platform/fake/fake_window_host.h"

FakeMenuBarWindow TheFakeMenuBarWindow;

FakeMenuBar FakeMenuBarWindow::Now() {
  std::lock_guard<std::mutex> g(lock);
  return bar;
}

namespace {

using Guard = std::lock_guard<std::mutex>;

FakeMenuBarWindow& Window(void* ctx) { return *static_cast<FakeMenuBarWindow*>(ctx); }

bool Create(void* ctx, int32_t width) {
  FakeMenuBarWindow& w = Window(ctx);
  Guard g(w.lock);
  FakeMenuBar& b = w.bar;
  // A second Create succeeds but keeps the old width and position and is not counted. Because this
  // comes first, create_fails affects only a bar that does not exist yet.
  if (b.exists) return true;
  if (b.create_fails) return false;
  b.exists = true;
  b.shown = false;
  b.x = b.y = 0;
  b.width = width;
  ++b.creates;
  return true;
}

void Destroy(void* ctx) {
  FakeMenuBarWindow& w = Window(ctx);
  Guard g(w.lock);
  FakeMenuBar& b = w.bar;
  // The counters stay, so a test can add up creates and shows over several lives of the bar.
  b.exists = b.shown = b.has_menu = false;
  b.menu = HostMenuSet{};
}

bool Exists(void* ctx) {
  FakeMenuBarWindow& w = Window(ctx);
  Guard g(w.lock);
  FakeMenuBar& b = w.bar;
  return b.exists;
}

void SetMenu(void* ctx, const HostMenuSet* set, int32_t root) {
  FakeMenuBarWindow& w = Window(ctx);
  Guard g(w.lock);
  FakeMenuBar& b = w.bar;
  if (!b.exists) return;
  b.has_menu = set != nullptr;
  b.menu = set ? *set : HostMenuSet{};
  b.menu_root = set ? root : 0;
}

void Place(void* ctx, int32_t x, int32_t y, int32_t width) {
  FakeMenuBarWindow& w = Window(ctx);
  Guard g(w.lock);
  FakeMenuBar& b = w.bar;
  if (!b.exists) return;
  b.x = x;
  b.y = y;
  b.width = width;
}

void Show(void* ctx, bool shown) {
  FakeMenuBarWindow& w = Window(ctx);
  Guard g(w.lock);
  FakeMenuBar& b = w.bar;
  // Only real changes count: showing the bar twice in a row adds 1 to shows, not 2.
  if (!b.exists || b.shown == shown) return;
  b.shown = shown;
  ++(shown ? b.shows : b.hides);
}

int32_t Height(void* ctx) {
  FakeMenuBarWindow& w = Window(ctx);
  Guard g(w.lock);
  FakeMenuBar& b = w.bar;
  return b.exists ? b.height : 0;
}

const MenuBarWindowBackend kFakeBarWindow = {Create, Destroy, Exists, SetMenu,
                                             Place,  Show,    Height, &TheFakeMenuBarWindow};

}  // namespace

void InstallFakeMenuBarWindow() {
  SetMenuBarWindowBackend(nullptr);
  {
    Guard g(TheFakeMenuBarWindow.lock);
    TheFakeMenuBarWindow.bar = FakeMenuBar{};
  }
  SetMenuBarWindowBackend(&kFakeBarWindow);
}

void RemoveFakeMenuBarWindow() { SetMenuBarWindowBackend(nullptr); }

bool FakeMenuBarWindowChoose(uint32_t id) {
  {
    Guard g(TheFakeMenuBarWindow.lock);
    const FakeMenuBar& b = TheFakeMenuBarWindow.bar;
    if (!b.exists || !b.shown || !b.has_menu) return false;
    bool found = false;
    for (const auto& menu : b.menu.menus) {
      for (const HostMenuItem& item : menu) {
        // Separators and items that open a submenu cannot be chosen. The search covers all menus
        // of the set, whether or not they hang below menu_root.
        if (!item.separator && item.submenu < 0 && item.enabled && item.id == id) found = true;
      }
    }
    if (!found) return false;
  }
  HostEvent ev{};
  ev.kind = HostEventKind::kMenuCommand;
  ev.window = 0;
  ev.code = id;
  FakePostHostEvent(ev);
  return true;
}

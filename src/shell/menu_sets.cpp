/*
 * Turns folders of the menu tree into menu sets, and hands those to the window system as a menu
 * bar or a popup. A build numbers menus depth first from MenuSets.counter, so the counter must be
 * set before BuildMenuItems is called. MenuSets.lock is not recursive: functions that take it are
 * called with it released. A popup passes through PopupRequest: RequestPopup fills it in, and
 * ShowRequestedPopup later shows a copy of the set and publishes the chosen id.
 */
#include "shell/menu_sets.h"

#include <cstring>

#include "graphics/letterbox.h"
#include "platform/menu_bar_window.h"
#include "script/errors/error_report.h"
#include "script/object_tree.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "shell/frame_step.h"
#include "shell/full_screen_menu_bar.h"
#include "shell/menu_items.h"
#include "shell/window_messages.h"
#include "shell/window_records.h"

MenuSetsRecord MenuSets;

namespace {

// Menu `k` of `set` exists (an empty menu), under the lock.
void CreateMenuAt(HostMenuSet* set, int32_t k) {
  if (set->menus.size() <= static_cast<size_t>(k)) set->menus.resize(static_cast<size_t>(k) + 1);
  set->menus[static_cast<size_t>(k)].clear();
}

int BuildItemsLocked(HostMenuSet* set, ObjectTreeNode* folder) {
  // The caller has already created menu k; this call claims its number and moves the counter to
  // the next free one. With the counter at 127 the claim makes it 128 and fails, so menu 127
  // exists but stays empty.
  const int32_t k = MenuSets.counter;
  if (++MenuSets.counter >= kMenuSetSlots) return -1;
  const int32_t count = static_cast<int32_t>(folder->child_count);
  for (int32_t n = 1; n <= count; ++n) {
    ObjectTreeNode* child = TreeNthChild(folder, n);
    const MenuItemPayload* payload = MenuItemOf(child);
    // A hidden child is skipped with everything below it and uses up no menu number.
    if (!child || !payload || payload->shown == 0) continue;
    HostMenuItem item;
    item.id = static_cast<uint32_t>(payload->command_id);
    item.enabled = payload->enabled != 0;
    item.checked = payload->checked == 1;
    if (payload->text[0] == '\0') {
      item.separator = true;
      item.enabled = false;
    } else {
      item.text = payload->text;
    }
    // An empty text wins over children: such a folder becomes a separator and its contents are not
    // built.
    const bool submenu = !item.separator && child->is_folder && child->child_count > 0;
    if (submenu) {
      // The recursive call claims this same number. If the top menu 0 holds folders A and C, and A
      // holds a folder B, they get A 1, B 2 and C 3, provided none is empty.
      item.submenu = MenuSets.counter;
      CreateMenuAt(set, item.submenu);
    }
    // The menu is looked up by index each time, since creating a submenu may resize the vector and
    // move its menus. The item is moved from here, so the recursion uses child instead.
    set->menus[static_cast<size_t>(k)].push_back(std::move(item));
    if (submenu && BuildItemsLocked(set, child) != 0) return -1;
  }
  return 0;
}

}  // namespace

int BuildMenuItems(int32_t set, ObjectTreeNode* folder) {
  std::lock_guard<std::mutex> g(MenuSets.lock);
  HostMenuSet* s = &MenuSets.sets[set];
  CreateMenuAt(s, MenuSets.counter);
  return BuildItemsLocked(s, folder);
}

void DestroyMenuSet(int32_t set) {
  std::lock_guard<std::mutex> g(MenuSets.lock);
  MenuSets.sets[set].menus.clear();
}

void DestroyAllMenuSets() {
  for (int32_t s = 0; s < kMenuSetCount; ++s) DestroyMenuSet(s);
  // Taken after the loop because DestroyMenuSet locks the same mutex itself.
  std::lock_guard<std::mutex> g(MenuSets.lock);
  MenuSets.counter = 0;
}

ObjectTreeNode* FindMenuNode(const char* path) { return FindTreeNode(&MenuTreeRoot, path, 2); }

int AttachMenuBar(WindowRecord* record, bool attach) {
  const bool bar_window = MenuBarOnFullScreenWindow();
  if (!attach) {
    if (bar_window) {
      HostMenuBarWindowSetMenu(nullptr, 0);
    } else {
      HostWindowSetMenuBar(record->index, nullptr, 0);
    }
    return 0;
  }
  std::lock_guard<std::mutex> g(MenuSets.lock);
  if (bar_window) {
    HostMenuBarWindowSetMenu(&MenuSets.sets[kMenuSetBar], 0);
  } else {
    HostWindowSetMenuBar(record->index, &MenuSets.sets[kMenuSetBar], 0);
  }
  return 0;
}

int BuildMenuBar(const char* path, WindowRecord* record) {
  if (path[0] == '\0') {
    DestroyMenuSet(kMenuSetBar);
    MenuSets.counter = 0;
    return AttachMenuBar(record, false);
  }
  ObjectTreeNode* folder = FindMenuNode(path);
  // This check precedes the destruction, so a wrong path leaves the present bar in place.
  if (!folder) return RaiseScriptErrorF(101250, 1, CommandName(kSlotWindow), path);
  DestroyMenuSet(kMenuSetBar);
  MenuSets.counter = 0;
  if (BuildMenuItems(kMenuSetBar, folder) != 0) {
    // No bar may keep showing menus that are gone: the partial set goes and so does the bar.
    DestroyMenuSet(kMenuSetBar);
    MenuSets.counter = 0;
    return AttachMenuBar(record, false);
  }
  return AttachMenuBar(record, true);
}

void BuildPopupSet(int32_t set, ObjectTreeNode* folder) {
  {
    std::lock_guard<std::mutex> g(MenuSets.lock);
    HostMenuSet& s = MenuSets.sets[set];
    s.menus.clear();
    CreateMenuAt(&s, 0);
    CreateMenuAt(&s, 1);
    HostMenuItem head;
    head.text = "MENUSET";
    head.id = 1;
    head.submenu = 1;
    s.menus[0].push_back(std::move(head));
    // Menus 0 and 1 are in use by now; the build starts at 1 and gives submenus 2 and up. The
    // block ends here to release the lock before BuildMenuItems takes it.
    MenuSets.counter = 1;
  }
  // A full set shows what was built.
  BuildMenuItems(set, folder);
}

void RequestPopup(int32_t set) {
  int32_t x = 0, y = 0;
  HostCursorPos(&x, &y);
  // The popup position is kept relative to the letterbox offset: a cursor at x 500 with an offset
  // of 160 gives 340.
  PopupRequest.x.store(x - LetterboxOffset.x.load(std::memory_order_relaxed));
  PopupRequest.y.store(y - LetterboxOffset.y.load(std::memory_order_relaxed));
  // Stored last, so a reader that sees the set number also sees its coordinates.
  PopupRequest.set_index.store(static_cast<uint8_t>(set));
}

void ShowRequestedPopup() {
  const uint8_t set = PopupRequest.set_index.load();
  // 0 stands for no request, which is why the bar's set cannot be shown as a popup.
  if (set == 0 || set >= kMenuSetCount) {
    PopupRequest.set_index.store(0);
    return;
  }
  // Working on a copy means the lock is not held while the popup is open.
  HostMenuSet copy;
  int32_t root = -1;
  {
    std::lock_guard<std::mutex> g(MenuSets.lock);
    copy = MenuSets.sets[set];
    if (!copy.menus.empty() && !copy.menus[0].empty()) root = copy.menus[0][0].submenu;
  }
  const uint32_t id = root > 0 ? HostPopupMenu(0, &copy, root, PopupRequest.x.load(), PopupRequest.y.load()) : 0;
  PopupRequest.set_index.store(0);
  // Just the low 16 bits of the id are reported: an item with id 65537 arrives as 1.
  MenuCommand.store(id & 0xFFFF);
}

// The three menu sets built from the menu tree: set 0 the menu bar, set 1 the script's popup, set 2
// the tray icon's popup. Each set holds at most 128 menus (kept as values; the window system builds
// its own menus from a copy). One counter, shared by the sets, gives the next free menu while a set
// is built.
#pragma once
#include <cstdint>
#include <mutex>

#include "platform/window_host.h"

struct ObjectTreeNode;
struct WindowRecord;

constexpr int kMenuSetCount = 3;
constexpr int kMenuSetBar = 0, kMenuSetPopup = 1, kMenuSetTray = 2;
constexpr int32_t kMenuSetSlots = 128;

struct MenuSetsRecord {
  // Guards the sets: a popup takes a copy of its set while a script may rebuild it.
  std::mutex lock;
  HostMenuSet sets[kMenuSetCount];  // menu k of a set exists while k < its menus' count
  int32_t counter = 0;
};
extern MenuSetsRecord MenuSets;

// Fills menu `counter` of `set` with the shown children of `folder` (submenus recursively). 0, or -1
// when the set is full (the 128th menu).
int BuildMenuItems(int32_t set, ObjectTreeNode* folder);
// Forgets every menu of `set`.
void DestroyMenuSet(int32_t set);
// Builds the menu bar from the folder at `path` (resolved) and gives it to window `record`; an empty
// path removes the bar. 0, or -1 after an error (101250 for a missing folder).
int BuildMenuBar(const char* path, WindowRecord* record);
// Shows menu 0 of set 0 as the window's menu bar, or removes the bar (`attach` false); while the main
// window is full screen the bar goes onto the full-screen bar window instead.
int AttachMenuBar(WindowRecord* record, bool attach);
// Builds a popup set (1 or 2) from `folder`: menu 0 holds one item "MENUSET" whose submenu, menu 1,
// receives the folder's items.
void BuildPopupSet(int32_t set, ObjectTreeNode* folder);
// Asks for popup set `set` at the cursor; the frame step shows it.
void RequestPopup(int32_t set);
// The frame step's last act: shows the requested popup, clears the request and reports the choice
// (0 when dismissed) as the menu command.
void ShowRequestedPopup();
// Finds the folder for a popup or a menu bar by its resolved path: folders on the way must exist
// (100230), the last component is any child of that name. Null when not found.
ObjectTreeNode* FindMenuNode(const char* path);

// Forgets all three sets (shutdown, tests).
void DestroyAllMenuSets();

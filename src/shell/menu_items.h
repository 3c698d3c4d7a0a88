// The menu tree's items: every node under "M0" carries one payload with the item's text, switches and
// command id; a folder is a menu and its children are the menu's items in order-key order.
#pragma once
#include <cstdint>

#include "script/object_tree.h"

constexpr int kMenuTextSize = 261;  // 260 bytes of Shift-JIS text and the NUL

struct MenuItemPayload {
  char* text;  // own kMenuTextSize buffer; empty makes the item a separator
  uint8_t shown;
  int16_t enabled;  // 0 greys the item out
  uint8_t checked;
  int64_t command_id;
};

inline MenuItemPayload* MenuItemOf(const ObjectTreeNode* node) {
  return node ? static_cast<MenuItemPayload*>(node->payload) : nullptr;
}

// Gives `node` a fresh payload (shown, enabled 256) holding a copy of `text`, cut to 260 bytes at a
// character boundary. Null for a null node; null after 100010 when memory runs out.
MenuItemPayload* CreateNamedPayload(ObjectTreeNode* node, const char* text);
// Replaces the item's text (cut as above).
void SetMenuItemText(MenuItemPayload* item, const char* text);
// Unlinks one node from its parent and frees its name, payload and text.
void FreeMenuNode(ObjectTreeNode* node);
// Frees everything below `node`, depth first.
void DeleteMenuDescendants(ObjectTreeNode* node);
// Frees everything below `node`, then `node` itself.
void DeleteMenuFolder(ObjectTreeNode* node);

// The menu tree's first folder "M0" with its payload; 0, or -1 (reported). The current folder becomes
// "M0".
int CreateMenuTree();
// Frees the whole menu tree (tests, restarts).
void FreeMenuTree();

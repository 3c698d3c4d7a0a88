/*
 * Owns the memory of the menu tree's items: a node holds a payload, and the payload holds a
 * fixed-size text buffer. Creation allocates both blocks before it touches the node, so running
 * out of memory leaves the node as it was. Deletion works from the leaves up, because a node's
 * children are reached through the node.
 */
#include "shell/menu_items.h"

#include <cstdlib>
#include <cstring>

#include "script/errors/error_report.h"
#include "script/object_tree.h"
#include "script/vars/variables.h"

void SetMenuItemText(MenuItemPayload* item, const char* text) {
  if (!text) text = "";
  // Cut where a two-byte character would be split, never inside it.
  const uint32_t length = SjisFitLength(text, static_cast<uint32_t>(std::strlen(text)), kMenuTextSize - 1);
  std::memcpy(item->text, text, length);
  item->text[length] = '\0';
}

MenuItemPayload* CreateNamedPayload(ObjectTreeNode* node, const char* text) {
  if (!node) return nullptr;
  auto* item = static_cast<MenuItemPayload*>(std::calloc(1, sizeof(MenuItemPayload)));
  char* buffer = static_cast<char*>(std::calloc(1, kMenuTextSize));
  if (!item || !buffer) {
    std::free(item);
    std::free(buffer);
    RaiseScriptError(100010, 1);
    return nullptr;
  }
  item->text = buffer;
  SetMenuItemText(item, text);
  item->shown = 1;
  item->enabled = 256;
  std::free(node->payload);
  node->payload = item;
  return item;
}

void FreeMenuNode(ObjectTreeNode* node) {
  if (!node) return;
  // Unlinking comes first, while the node is still intact; the text goes before the payload that
  // points to it.
  UnlinkTreeNode(node);
  if (MenuItemPayload* item = MenuItemOf(node)) std::free(item->text);
  std::free(node->payload);
  node->payload = nullptr;
  FreeTreeNode(node);
}

void DeleteMenuDescendants(ObjectTreeNode* node) {
  if (!node) return;
  // FreeMenuNode unlinks the child, which moves first_child on and lets the loop end.
  while (ObjectTreeNode* child = node->first_child) {
    DeleteMenuDescendants(child);
    FreeMenuNode(child);
  }
}

void DeleteMenuFolder(ObjectTreeNode* node) {
  DeleteMenuDescendants(node);
  FreeMenuNode(node);
}

int CreateMenuTree() {
  std::strcpy(MenuCurrentDir, "M0");
  ObjectTreeNode* folder = CreateTreeNode(&MenuTreeRoot, "M0", 1, 0);
  if (!folder) return -1;
  return CreateNamedPayload(folder, "M0") ? 0 : -1;
}

void FreeMenuTree() { DeleteMenuDescendants(&MenuTreeRoot); }

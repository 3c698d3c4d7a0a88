/*
 * Answers one query about a menu item and stores the answer in the script's result variable. The
 * path is resolved against MenuCurrentDir, the node is looked up, and the first given query in
 * kQueryOrder decides what is stored. Failed decoding or path resolution returns -1, while a
 * missing item goes through StoreNoAnswer and returns 0.
 */
#include "script/object_tree.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "shell/command_results.h"
#include "shell/menu_commands.h"
#include "shell/menu_items.h"

namespace {

enum Keyword : uint8_t {
  kResult = 0,
  kPath = 1,
  kText = 2,
  kExists = 3,
  kOrder = 4,
  kShown = 5,
  kEnabled = 6,
  kChecked = 7,
  kId = 8,
};

// The first query given, in this order, is the one answered.
constexpr uint8_t kQueryOrder[] = {kExists, kShown, kEnabled, kOrder, kChecked, kId, kText};

}  // namespace

int32_t CmdMenuGetInfo() {
  if (DecodeCommandArgs(kSlotMenuGetInfo) != 0) return -1;
  char path[kTreePathSize];
  const int8_t kind = ResolveTreePath(path, ArgGiven(kPath) ? ArgStrValue(kPath) : "", MenuCurrentDir, 0);
  if (kind < 0) return -1;
  const ObjectTreeNode* node = FindTreeNode(&MenuTreeRoot, path, static_cast<uint8_t>(kind));
  if (!ArgGiven(kResult)) return 0;
  const ArgVarRefRecord ref = ArgVarRef(kResult);
  // MenuItemOf takes a null node, so one test covers a missing node and one without a payload;
  // past it, node is not null.
  const MenuItemPayload* item = MenuItemOf(node);
  if (!item) {
    StoreNoAnswer(ref);
    return 0;
  }
  // With both kExists and kText given, 1 is stored and the text is not read.
  for (uint8_t q : kQueryOrder) {
    if (!ArgGiven(q)) continue;
    switch (q) {
      case kExists: SetArrayElementInt(ref.var_id, ref.element, 1); break;
      case kShown: SetArrayElementInt(ref.var_id, ref.element, item->shown); break;
      case kEnabled: SetArrayElementInt(ref.var_id, ref.element, item->enabled); break;
      case kOrder: SetArrayElementInt(ref.var_id, ref.element, node->order_key); break;
      case kChecked: SetArrayElementInt(ref.var_id, ref.element, item->checked); break;
      case kId: SetArrayElementInt(ref.var_id, ref.element, item->command_id); break;
      default:
        if (IsStringVariable(ref)) StoreStringElement(ref.var_id, ref.element, item->text);
        break;
    }
    return 0;
  }
  return 0;
}

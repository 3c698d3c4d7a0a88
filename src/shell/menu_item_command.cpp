/*
 * Creates a menu item or changes an existing one, depending on whether the resolved path finds a
 * node. A new item needs both a text and an order key; an existing one changes just in the
 * keywords given. Both ways then meet at the switches and the command id, which are written
 * straight into the payload.
 */
#include <cstdint>

#include "script/errors/error_report.h"
#include "script/object_tree.h"
#include "script/vars/assign_op.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "shell/menu_commands.h"
#include "shell/menu_items.h"

namespace {

enum Keyword : uint8_t { kPath = 0, kText = 1, kOrder = 2, kShown = 3, kEnabled = 4, kChecked = 5, kId = 6 };

int64_t AtLeastOne(int64_t v) { return v < 1 ? 1 : v; }

}  // namespace

// Subtraction, multiplication and division are held at 1 or more, but set and add are not: from
// base 5, subtracting 9 gives 1, while adding -9 gives -4. The unsigned arithmetic makes overflow
// wrap instead of being undefined.
int32_t MenuOrderKey(uint8_t op, int64_t base, int64_t value) {
  const uint64_t b = static_cast<uint64_t>(base), v = static_cast<uint64_t>(value);
  int64_t key = base;
  switch (op) {
    case kAssignSet: key = value; break;
    case kAssignAdd: key = static_cast<int64_t>(b + v); break;
    case kAssignSub: key = AtLeastOne(static_cast<int64_t>(b - v)); break;
    case kAssignMul: key = AtLeastOne(static_cast<int64_t>(b * v)); break;
    case kAssignDiv:
      // The base is a 32-bit key, so the quotient cannot overflow.
      if (value != 0) key = AtLeastOne(base / value);
      break;
    default: break;
  }
  // The cut comes after the floor, so a key can still turn negative: 65536 * 32768 passes as
  // 2147483648 and becomes -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(key)));
}

int32_t CmdMenuItemSet() {
  if (DecodeCommandArgs(kSlotMenuItemSet) != 0) return -1;
  char path[kTreePathSize];
  const int8_t kind = ResolveTreePath(path, ArgGiven(kPath) ? ArgStrValue(kPath) : "", MenuCurrentDir, 0);
  if (kind < 0) return -1;
  // A null node alone does not tell a free path from a broken one; a risen error count does.
  const uint32_t errors_before = FatalErrorCount.load();
  ObjectTreeNode* node = FindTreeNode(&MenuTreeRoot, path, static_cast<uint8_t>(kind));
  // A folder missing on the way has been reported; nothing can be made there.
  if (!node && FatalErrorCount.load() != errors_before) return -1;

  // A key given as "= -1" is a key like any other: whether it was given is kept apart.
  const bool key_given = ArgGiven(kOrder);
  int32_t key = -1;
  if (key_given) {
    const int64_t base = node ? static_cast<int32_t>(static_cast<uint32_t>(node->order_key)) : 1;
    key = MenuOrderKey(ArgAssignOp(kOrder), base, ArgIntValue(kOrder));
  }

  MenuItemPayload* item = MenuItemOf(node);
  if (node) {
    if (key_given) SetNodeOrder(node, key);
    if (item && ArgGiven(kText)) SetMenuItemText(item, ArgStrValue(kText));
  } else {
    if (!ArgGiven(kText)) return RaiseScriptErrorF(100260, 1, CommandName(kSlotMenuItemSet), path);
    if (!key_given) return RaiseScriptErrorF(100240, 1, CommandName(kSlotMenuItemSet));
    node = CreateTreeNode(&MenuTreeRoot, path, kind == 1 ? 1 : 0, key);
    if (!node) return -1;
    item = CreateNamedPayload(node, ArgStrValue(kText));
    // Without its payload the new node is taken out again, so a failed creation leaves no empty
    // item in the tree.
    if (!item) {
      FreeMenuNode(node);
      return -1;
    }
  }
  if (!item) return 0;
  // The casts drop high bits: 256 makes shown 0 but stays 256 in the 16-bit enabled, where 65536
  // becomes 0.
  if (ArgGiven(kShown)) item->shown = static_cast<uint8_t>(ArgIntValue(kShown));
  if (ArgGiven(kEnabled)) item->enabled = static_cast<int16_t>(static_cast<uint16_t>(ArgIntValue(kEnabled)));
  if (ArgGiven(kChecked)) item->checked = static_cast<uint8_t>(ArgIntValue(kChecked));
  if (ArgGiven(kId)) item->command_id = ArgIntValue(kId);
  return 0;
}

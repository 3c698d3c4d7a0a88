// Exchanging two CG nodes' names and order keys, so that each name shows the other's image.
#pragma once
#include <cstdint>

#include "script/object_tree.h"

// Exchanges the nodes' order keys, re-inserting the first, then the second. 0 when either is null,
// else 1.
int SwapNodeOrder(ObjectTreeNode* first, ObjectTreeNode* second);

// Marks both areas dirty, exchanges order keys and leaf names (each node keeps its parent, children,
// record and folder flag; the name hashes are recomputed for each node's own kind), then mode 1
// exchanges the records' x and y, mode 2 also visible, opacity, mask level and softness and blend
// mode. 0.
int SwapCgNodes(ObjectTreeNode* first, ObjectTreeNode* second, int32_t mode);

// Folder composition: brings a folder's picture up to date inside its dirty rectangle (only in the
// changed places its dirty parts name, when it has them) from its children, bottom to top, with each
// child's blend mode, opacity, alpha and rule mask.
#pragma once
#include <cstdint>

#include "script/object_tree.h"

// nested 0 for a window's root CG (which then has alpha), 1 for a folder inside another folder or
// recomposed on demand. 0 done or nothing to do; -1 when a rule mask path cannot be resolved or the
// mask CG's size differs from its child's (error 100310 raised); the folder is then partly composed.
int8_t ComposeCgFolder(ObjectTreeNode* folder, uint8_t nested);

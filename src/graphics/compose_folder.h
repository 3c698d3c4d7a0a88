// Folder composition: brings a folder's picture up to date inside its dirty rectangle (only in the
// changed places its dirty parts name, when it has them) from its children, bottom to top, with each
// child's blend mode, opacity, alpha and rule mask.
//
// Every pixel drawn gets the value that drawing the whole rectangle gives it. A pixel of the rectangle
// outside the changed places keeps the value its last composition gave it; the two differ only where
// a kernel finished the pixel with its unpaired-pixel formula in one of them and not in the other (at
// the ends of a blit, which move with the rectangle): a step in a colour byte, or the fourth byte.
#pragma once
#include <cstdint>

#include "graphics/compose_plan.h"
#include "script/object_tree.h"

// nested 0 for a window's root CG (which then has alpha), 1 for a folder inside another folder or
// recomposed on demand. 0 done or nothing to do; -1 when a rule mask path cannot be resolved or the
// mask CG's size differs from its child's (error 100310 raised); the folder is then partly composed.
int8_t ComposeCgFolder(ObjectTreeNode* folder, uint8_t nested);

// The first half of ComposeCgFolder: everything but drawing the folder's own pixels (the nested folders
// recomposed, the dirty rectangle merged into the update rectangle, the errors raised), the drawing
// left in `plan` for RunComposePlan. Same result; an empty plan when there is nothing to draw.
int8_t PlanCgFolder(ObjectTreeNode* folder, uint8_t nested, ComposePlan* plan);

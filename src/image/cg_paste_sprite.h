// Handing a CG to the GPU path's sprite upload (the CG operate command's keyword 52).
#pragma once
#include <cstdint>

#include "script/object_tree.h"

// Fills SpriteDrawParams from the output CG (its size, sprite position as floats, sprite mode and
// values; the operand's own when no output is named) and the two records, then runs the upload with
// argument 1. 0 when the upload succeeded, -1 otherwise (also without an operand record).
int32_t PasteSprite(ObjectTreeNode* operand, ObjectTreeNode* output);

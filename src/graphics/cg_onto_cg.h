// Drawing one CG into another at an offset: 'over' compositing, crossfading two CGs, and pixel
// comparison. The callers mark dirty areas themselves.
#pragma once
#include <cstdint>

#include "graphics/cg_record.h"
#include "script/object_tree.h"

// Clips `source` placed at (x, y) in `target` against the target's bounds into BlitRect. The code
// names the edges that stick out (kOverlapRight when source width + x > target width, and so on).
void ClipOffsetBlit(const CgRecord* target, const CgRecord* source, int code, int32_t x, int32_t y);
// The overlap code of a source at (x, y) in a target, for ClipOffsetBlit.
int OffsetBlitCode(const CgRecord* target, const CgRecord* source, int32_t x, int32_t y);

// Source 'over' target onto the target's own alpha, at the source's opacity. 0.
int DrawCgOntoCg(ObjectTreeNode* source, ObjectTreeNode* target, int32_t x, int32_t y);
// As DrawCgOntoCg with the target's opacity first folded into its alpha. 0.
int DrawCgOntoCg2(ObjectTreeNode* source, ObjectTreeNode* target, int32_t x, int32_t y);
// Crossfade from `first` to `second` (read at the same positions) by t (0..255 and above), into the
// target. 0.
int DrawCgOntoCg3(ObjectTreeNode* first, ObjectTreeNode* second, ObjectTreeNode* target, int32_t x, int32_t y,
                  int32_t t);
// Target pixels equal to the source's become 0, the others the source's. 0.
int DrawCgOntoCg4(ObjectTreeNode* source, ObjectTreeNode* target, int32_t x, int32_t y);
// Target pixels equal to the source's stay, the others become 0. 0.
int DrawCgOntoCg5(ObjectTreeNode* source, ObjectTreeNode* target, int32_t x, int32_t y);

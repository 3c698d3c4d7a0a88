// The CG information command (command slot 4): reads one property of a CG into a script variable
// element: existence, attributes, the pixel under a point of a game window or at a point of the CG,
// and the edges of the CG's opaque area.
#pragma once
#include <cstdint>

#include "graphics/cg_record.h"
#include "script/object_tree.h"

// 0, or -1 after an error. A missing CG gives 0 (or an empty text) whatever the query.
int32_t CmdCgGetInfo();

// The pixel queries. Window query: the pixel of `node` under (x, y) of window `window` (clamped to
// 0..3); an absent coordinate (has_x / has_y false) is the window's cursor position. `part` 14
// colour 0xRRGGBB, 15 alpha, 16 the whole pixel as a signed 32-bit number. -1 outside the window
// or the CG.
int64_t CgWindowPixelQuery(const ObjectTreeNode* node, int64_t window, bool has_x, int64_t x, bool has_y, int64_t y,
                           uint32_t part);
// Colour 0xRRGGBB of the CG's own pixel (x, y); -1 outside the CG.
int64_t CgPointColour(const CgRecord* record, int64_t x, int64_t y);
// One edge of the smallest box around the pixels whose alpha is not 0: 1 top row, 2 bottom row,
// 3 left column, 4 right column; -1 for those when no pixel has alpha; 0 for any other `edge`.
int64_t CgOpaqueEdge(const CgRecord* record, int64_t edge);

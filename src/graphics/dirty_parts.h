// The changed places of a folder kept as a few rectangles beside its one dirty rectangle: added to as
// changes are marked, turned into disjoint rectangles for composition and presentation.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/cg_record.h"

// Starts the parts anew, valid, with the part of `r` inside a CG of width x height (none when `r`
// lies outside it).
void StartDirtyParts(CgDirtyParts* parts, const CgRect64& r, int32_t width, int32_t height);
// Adds the part of `r` inside the CG to valid parts. A rectangle is merged with another when their
// bounding rectangle is no larger than the two apart (a sprite's old and new place); when the slots
// are full, the two whose bounding rectangle adds the least area are merged. Invalid parts stay so.
void AddDirtyPart(CgDirtyParts* parts, const CgRect64& r, int32_t width, int32_t height);
// True when the parts are valid and their bounding rectangle is `r` (a rectangle written whole,
// without its parts, does not match them).
bool DirtyPartsSpan(const CgDirtyParts& parts, const CgRect64& r);
// Forgets the parts: the rectangle they refine counts whole.
void InvalidateDirtyParts(CgDirtyParts* parts);

// Disjoint rectangles, inside `within`, that together cover exactly what the parts cover inside it:
// horizontal bands, each split at the parts' left and right edges, neighbouring bands of the same
// spans joined. Appended to `out` top to bottom.
void DisjointDirtyParts(const CgDirtyParts& parts, const CgRect64& within, std::vector<CgRect64>* out);

// Result buffers of the CG transforms (scaling, rotation, filters, cropping, canvas): new buffers
// start transparent black, sizes are checked in 64 bits, and a result is installed only when done.
#pragma once
#include <cstdint>

#include "graphics/cg_record.h"
#include "script/object_tree.h"

// A zeroed buffer of width x height pixels (the record layout's spare row and pixel included). A
// side above 8192 shows the size notice and raises 100010, as does a side below 1 or a failed
// allocation; null then.
uint8_t* NewCgTransformBuffer(int64_t width, int64_t height);

// Marks the node's old area dirty, frees the record's old pixels, installs `pixels` with its size
// and marks the new area dirty.
void InstallCgTransformBuffer(ObjectTreeNode* node, CgRecord* record, uint8_t* pixels, int32_t width, int32_t height);

// True when writing into `target` would overwrite the pixels being read from `source`.
inline bool CgPixelsAlias(const CgRecord* source, const CgRecord* target) {
  return source == target || (target->pixels != nullptr && target->pixels == source->pixels);
}

// The output record (the output node's when `to_output` is set and it has one, else the source's)
// and its node.
struct CgTransformTarget {
  ObjectTreeNode* node;
  CgRecord* record;
};
CgTransformTarget CgTransformTargetOf(ObjectTreeNode* source, ObjectTreeNode* output, int32_t to_output);

// Scaling a rectangle of a CG to a target size, in place or into an output CG.
#pragma once
#include <cstdint>

#include "script/object_tree.h"

// Scaling methods (the operate command builds 10, 20 + v, 30 + v, 40 + v, 50 + v).
enum CgScaleMethod : int32_t {
  kScaleNearest = 10,
  kScaleBilinear = 21,
  kScaleBicubic = 31,
  kScaleReduceBilinear4 = 41,
  kScaleReduceAverage8 = 42,
  kScaleReduceAverage4 = 43,
  kScaleBoxReduce = 44,
  kScaleLanczos2 = 51,
};

// The source rectangle (x, y) .. (r, b) inclusive and the target size, all in hundredths of a pixel
// (whole pixels are the hundredths truncated toward zero). The output is `output` when `to_output`
// is set, else the source. An output CG of the target size keeps its buffer, as does one with the
// keep-buffer flag that is larger on both sides; otherwise a new buffer (transparent black where the
// method writes nothing) replaces the old one and the output takes the source's has-alpha flag.
// A source without pixels, an empty or inverted rectangle, a target side below 1 pixel or a
// rectangle edge outside -8192 .. 16383 does nothing. 0, or -1 when no buffer could be had
// (reported).
int ScaleCg(ObjectTreeNode* source, ObjectTreeNode* output, int64_t x, int64_t y, int64_t r, int64_t b,
            int64_t width100, int64_t height100, int32_t to_output, int32_t method);

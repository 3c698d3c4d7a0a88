// Per-pixel filters on a rectangle of a CG: brightness, blur, copy, shuffle, mirror, colour balance,
// threshold, mosaic, fills, negative, saturation, flip and sepia.
#pragma once
#include <cstdint>

#include "graphics/cg_record.h"
#include "script/object_tree.h"

enum PixelFilterCode : int32_t {
  kFilterBrightness = 1,
  kFilterBlur = 2,
  kFilterCopyAll = 3,  // the output also takes over the operand's attributes
  kFilterCopy = 4,
  kFilterShuffle = 5,
  kFilterMirror = 6,
  kFilterColorBalance = 7,
  kFilterThreshold = 13,
  kFilterMosaic = 14,
  kFilterFill = 15,  // 15 to 17, by fill mode
  kFilterNegative = 18,
  kFilterSaturation = 20,
  kFilterFlip = 28,
  kFilterSepia = 29,
};

// Runs filter `code` on the rectangle (x1, y1) .. (x2, y2) of the operand (clipped to it; empty or
// inverted does nothing). With an output CG (mode 1 or 2) the result replaces the output's pixels
// (rectangle-sized; CG-sized for threshold and fills, which then work on a whole copy) and the
// output takes the operand's has-alpha flag. Without one, threshold and fills change the operand's
// own rectangle, and every other filter shrinks the operand to its filtered rectangle. 0 (also for
// an operand without pixels), or -1 when no result buffer could be had (reported).
int ApplyPixelFilter(int32_t code, ObjectTreeNode* operand, ObjectTreeNode* output, int64_t x1, int64_t y1, int64_t x2,
                     int64_t y2, int32_t param, int32_t mode, int32_t fill_mode);

// The rectangle a filter works on, inside a CG of width x height pixels.
struct FilterRect {
  int32_t x1, y1, x2, y2;
  int32_t width, height;  // of the CG
  int32_t rw() const { return x2 - x1 + 1; }
  int32_t rh() const { return y2 - y1 + 1; }
};

// Filters that write a rectangle-sized result `out` from the CG pixels `in`.
void FilterBrightness(uint8_t* out, const uint8_t* in, const FilterRect& r, int32_t p);
void FilterBlur(uint8_t* out, const uint8_t* in, const FilterRect& r, int32_t p, uint8_t has_alpha);
void FilterCopy(uint8_t* out, const uint8_t* in, const FilterRect& r);
void FilterShuffle(uint8_t* out, const uint8_t* in, const FilterRect& r, int32_t p);
void FilterMirror(uint8_t* out, const uint8_t* in, const FilterRect& r);
void FilterColorBalance(uint8_t* out, const uint8_t* in, const FilterRect& r, int32_t p);
void FilterMosaic(uint8_t* out, const uint8_t* in, const FilterRect& r, int32_t p);
void FilterNegative(uint8_t* out, const uint8_t* in, const FilterRect& r);
void FilterSaturation(uint8_t* out, const uint8_t* in, const FilterRect& r, int32_t p);
void FilterFlip(uint8_t* out, const uint8_t* in, const FilterRect& r);
void FilterSepia(uint8_t* out, const uint8_t* in, const FilterRect& r);
// Filters that change the rectangle of a CG-sized buffer in place.
void FilterThreshold(uint8_t* pixels, const FilterRect& r, int32_t p);
// Fill modes 1 opaque colour, 2 alpha only, 3 whole pixel; modes 2 and 3 set the record's has-alpha
// flag (0 when alpha 255 covers the whole CG, else 1). Other modes do nothing.
void FilterFill(uint8_t* pixels, const FilterRect& r, int32_t p, CgRecord* record, int32_t fill_mode);

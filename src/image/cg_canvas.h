// Changing a CG's canvas without scaling: cropping to the opaque area, and margins on each side.
// Both keep the CG's position.
#pragma once
#include <cstdint>

#include "script/object_tree.h"

// Sides mask bits of CropCg.
constexpr int32_t kCropTop = 8, kCropBottom = 4, kCropLeft = 2, kCropRight = 1;

// Cuts the image down to the bounding box of its pixels with non-zero alpha on the sides in the
// mask (other sides keep the full extent). A CG without pixels or without any such pixel stays as
// it is. 0, or -1 when no buffer could be had (reported).
int CropCg(ObjectTreeNode* source, ObjectTreeNode* output, int32_t to_output, int32_t sides);

// Adds (positive) or cuts (negative) margins. A new size below 1 x 1 shows "リサイズ後のサイズが不正です。"
// and gives -1; so does a buffer that cannot be had (reported). New canvas area is TransparentColor.
int ResizeCanvas(ObjectTreeNode* source, ObjectTreeNode* output, int32_t to_output, int64_t left, int64_t right,
                 int64_t top, int64_t bottom);

// Copies the part of a source of src_width x src_height pixels placed with its top-left pixel at
// (x, y) that falls on a canvas of canvas_width x canvas_height pixels.
void CopyIntoCanvas(uint8_t* canvas, const uint8_t* src, int64_t x, int64_t y, int32_t src_width, int32_t src_height,
                    int32_t canvas_width, int32_t canvas_height);

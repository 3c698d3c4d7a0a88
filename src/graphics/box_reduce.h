// Integer-factor box reduction over the pixel workers (job 41): every destination pixel is the
// truncated per-channel average of a k x k block of the source, k = source row width / destination
// width.
#pragma once
#include <cstdint>

#include "graphics/pixel_workers.h"

// Destination pixel (c, r) averages the block whose top-left pixel is (left + k c, top + k r) of a
// source of rows of `src_row_width` pixels and `src_height` rows; a block that does not lie wholly
// inside the source gives transparent black. k below 1, or a destination side below 1, writes
// nothing. k = 2 runs the 2 x 2 kernel of the pixel kernel table, each pixel with the value a kernel
// call over the whole destination row gives it.
void BoxReduceMT(uint8_t* dst, const uint8_t* src, int32_t left, int32_t top, int32_t src_row_width, int32_t dst_width,
                 int32_t dst_height, int32_t src_height);

// The row job of the workers (41).
void RunTextureConvertJob(PixelWorkerJob* job);

// The plain kernel set: 8-byte groups from the start of each run, the rest one by one.
#include <algorithm>
#include <cstring>

#include "graphics/pixel_kernel_formulas.h"
#include "graphics/pixel_kernels.h"
#include "graphics/pixel_kernels_shared.h"

namespace {

using kernel_formula::Div255;
using kernel_formula::Lerp;

// Only whole pixels are written: with nbytes 10, bytes 8 and 9 keep their old values. The memcpy
// lets dst start at an address that is not a multiple of 4.
void PlainFillPixels(uint8_t* dst, int32_t nbytes, uint32_t pixel) {
  for (int32_t i = 0; i + 4 <= nbytes; i += 4) std::memcpy(dst + i, &pixel, 4);
}

void PlainLerpConst(uint8_t* dst, const uint8_t* src, int32_t a, int32_t nbytes) {
  int32_t i = 0;
  // Halving each side first drops both low bits, so 255 over 255 gives 127 + 127 = 254 in the
  // groups, while Lerp gives 255 in the last bytes. For another a, i is still 0 and Lerp takes the
  // whole run.
  if (a == 128) {
    const int32_t grouped = nbytes & ~7;
    for (; i < grouped; ++i) dst[i] = static_cast<uint8_t>((dst[i] >> 1) + (src[i] >> 1));
  }
  for (; i < nbytes; ++i) dst[i] = Lerp(dst[i], src[i], a);
}

void PlainAlphaLerp(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  const int32_t grouped = nbytes & ~7;
  int32_t i = 0;
  // Groups blend the alpha byte too, and halving the difference costs precision: opaque 255 over 0
  // gives (255 * 127) >> 7 = 253.
  for (; i < grouped; i += 4) {
    const int sa = src[i + 3];
    for (int c = 0; c < 4; ++c) {
      const int d = dst[i + c];
      // A black source pixel over an odd dark byte would step one below zero; hold it at zero.
      dst[i + c] = static_cast<uint8_t>(std::max(0, d + ((sa * ((src[i + c] - d) >> 1)) >> 7)));
    }
  }
  // At most one whole pixel is left. It keeps its alpha, and at sA 255 its weight of 256 copies
  // the colour exactly.
  for (; i + 4 <= nbytes; i += 4) kernel_formula::AlphaLerpPixel(dst + i, src + i);
}

void PlainAlphaLerpOpacity(uint8_t* dst, const uint8_t* src, int32_t opacity, int32_t nbytes) {
  const int32_t grouped = nbytes & ~7;
  int32_t i = 0;
  for (; i < grouped; i += 4) {
    const int w = (src[i + 3] * opacity) >> 8;
    for (int c = 0; c < 4; ++c) {
      // The weights add up to 257, so two bytes of 255 give 65535 >> 8 = 255 and no clamp is
      // needed.
      dst[i + c] = static_cast<uint8_t>((dst[i + c] * (256 - w) + src[i + c] * (w + 1)) >> 8);
    }
  }
  for (; i + 4 <= nbytes; i += 4) {
    const int w = (src[i + 3] * opacity) >> 8;
    for (int c = 0; c < 3; ++c) {
      // Here each product is floored on its own: with d = s = 1 and w = 128 this gives 0, where
      // the group formula gives 257 >> 8 = 1.
      dst[i + c] = static_cast<uint8_t>(((dst[i + c] * (256 - w)) >> 8) + ((src[i + c] * (w + 1)) >> 8));
    }
  }
}

// Level and softness are ignored: the weights come from MaskWeightTable, which must already hold
// the wanted ramp.
void PlainMaskLerp(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t, int32_t, int32_t nbytes) {
  for (int32_t i = 0; i + 4 <= nbytes; i += 4) kernel_formula::MaskLerpPixel(dst + i, src + i, mask + i);
}

void PlainLerp3(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t t, int32_t nbytes) {
  int32_t i = 0;
  if (t == 128) {
    // As in PlainLerpConst, the halved groups can come out one below Lerp.
    const int32_t grouped = nbytes & ~7;
    for (; i < grouped; ++i) out[i] = static_cast<uint8_t>((a[i] >> 1) + (b[i] >> 1));
  }
  for (; i < nbytes; ++i) out[i] = Lerp(a[i], b[i], t);
}

void PlainMultiply(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  const int32_t whole = nbytes & ~3;
  int32_t i = 0;
  // Adding 1 to s makes 255 keep d exactly. The rounding differs from the tail: d = 2, s = 127
  // gives 1 here and 254 / 255 = 0 there.
  for (; i < whole; ++i) dst[i] = static_cast<uint8_t>((dst[i] * (src[i] + 1)) >> 8);
  for (; i < nbytes; ++i) dst[i] = static_cast<uint8_t>(Div255(src[i] * dst[i]));
}

void PlainScreen(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  const int32_t grouped = nbytes & ~7;
  int32_t i = 0;
  for (; i < grouped; ++i) {
    const int d = dst[i], s = src[i];
    // The result stays within a byte without a clamp: s = 255 gives 255 + d - d, and s = 0 gives
    // d.
    dst[i] = static_cast<uint8_t>(s + d - ((d * (s + 1)) >> 8));
  }
  for (; i < nbytes; ++i) dst[i] = kernel_formula::ScreenByte(dst[i], src[i]);
}

void PlainMax(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  for (int32_t i = 0; i < nbytes; ++i) dst[i] = std::max(dst[i], src[i]);
}

void PlainMin(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  for (int32_t i = 0; i < nbytes; ++i) dst[i] = std::min(dst[i], src[i]);
}

void PlainBoxAverage2x2(uint8_t* dst, const uint8_t* src, int32_t src_row_pixels, int32_t count) {
  // The row length is in pixels and is widened before the multiply. Both rows must hold 2 * count
  // readable pixels.
  const uint8_t* below = src + static_cast<int64_t>(src_row_pixels) * 4;
  for (int32_t i = 0; i < count; ++i) kernel_formula::BoxAveragePixel(dst, src, below, i);
}

}  // namespace

// Entries are matched to slots by position alone. Many share a signature, so swapping two, such as
// PlainMax and PlainMin, would still compile.
const PixelKernelTable PlainPixelKernels = {
    KernelZeroFill, KernelFillBytes,   PlainFillPixels,       KernelCopy,
    PlainLerpConst, PlainAlphaLerp,    PlainAlphaLerpOpacity, PlainMaskLerp,
    PlainLerp3,     KernelAddSaturate, KernelAddScaled,       KernelSubtract,
    PlainMultiply,  PlainScreen,       KernelScreenOpacity,   PlainMax,
    PlainMin,       KernelLinearBurn,  KernelLinearLight,     PlainBoxAverage2x2,
    KernelOver,     KernelOverOpacity, KernelOverDestScale,   KernelOverDestScaleOpacity,
};

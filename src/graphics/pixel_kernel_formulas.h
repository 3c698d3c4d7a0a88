// Per-byte and per-pixel formulas shared by the two kernel sets: the single bytes and pixels that do
// not fill an 8-byte group are finished with these in both sets.
#pragma once
#include <cstdint>

#include "graphics/blend_tables.h"

namespace kernel_formula {

// d + (((s - d) * a) >> 8), stored as the low 8 bits.
inline uint8_t Lerp(int d, int s, int a) { return static_cast<uint8_t>(d + (((s - d) * a) >> 8)); }

// Slot 5 on one pixel: weight sA + 1 on B, G, R; alpha kept.
inline void AlphaLerpPixel(uint8_t* d, const uint8_t* s) {
  const int w = s[3] + 1;
  for (int c = 0; c < 3; ++c) d[c] = Lerp(d[c], s[c], w);
}

// Slot 6 on one pixel: w = (sA * opacity) >> 8, weight w + 1 on B, G, R; alpha kept.
inline void AlphaLerpOpacityPixel(uint8_t* d, const uint8_t* s, int opacity) {
  const int w = ((s[3] * opacity) >> 8) + 1;
  for (int c = 0; c < 3; ++c) d[c] = Lerp(d[c], s[c], w);
}

// Slot 7 on one pixel with the table weight of the mask pixel's first byte; alpha kept.
inline void MaskLerpPixel(uint8_t* d, const uint8_t* s, const uint8_t* m) {
  const int32_t w = MaskWeightTable[m[0]];
  if (w <= 1) return;
  for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(d[c] - (((d[c] - s[c]) * w) >> 8));
}

// Slot 7 on one byte with the table weight of the mask byte at the same position.
inline uint8_t MaskLerpByte(int d, int s, int m) {
  const int32_t w = MaskWeightTable[m];
  if (w <= 1) return static_cast<uint8_t>(d);
  return static_cast<uint8_t>(d - (((d - s) * w) >> 8));
}

// Output pixel i of the 2x2 box average: the mean of source pixels 2i and 2i + 1 of this row and the
// row below.
inline void BoxAveragePixel(uint8_t* dst, const uint8_t* src, const uint8_t* below, int64_t i) {
  for (int c = 0; c < 4; ++c) {
    const int64_t p = i * 8 + c;
    dst[i * 4 + c] = static_cast<uint8_t>((src[p] + src[p + 4] + below[p] + below[p + 4]) >> 2);
  }
}

// floor(s * d / 255) for bytes.
inline int Div255(int x) { return x / 255; }

inline uint8_t ScreenByte(int d, int s) { return static_cast<uint8_t>(s + d - Div255(s * d)); }

}  // namespace kernel_formula

#include "graphics/pixel_kernels_shared.h"

#include <algorithm>
#include <cstring>

#include "graphics/pixel_kernel_formulas.h"

using kernel_formula::Div255;

void KernelZeroFill(uint8_t* dst, int32_t nbytes) {
  if (nbytes > 0) std::memset(dst, 0, static_cast<size_t>(nbytes));
}

void KernelFillBytes(uint8_t* dst, int32_t nbytes, int32_t value) {
  if (nbytes > 0) std::memset(dst, value & 0xFF, static_cast<size_t>(nbytes));
}

void KernelCopy(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  // memmove: a record shared between a folder and one of its children makes both runs one.
  if (nbytes > 0) std::memmove(dst, src, static_cast<size_t>(nbytes));
}

void KernelAddSaturate(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  for (int32_t i = 0; i < nbytes; ++i) dst[i] = static_cast<uint8_t>(std::min(255, dst[i] + src[i]));
}

void KernelAddScaled(uint8_t* dst, const uint8_t* src, int32_t k, int32_t nbytes) {
  const int32_t grouped = nbytes & ~7;
  int32_t i = 0;
  for (; i < grouped; ++i) dst[i] = static_cast<uint8_t>(std::min(255, dst[i] + ((src[i] * k) >> 8)));
  for (; i < nbytes; ++i) {
    const int d = dst[i];
    dst[i] = static_cast<uint8_t>(d + (((std::min(255, d + src[i]) - d) * k) >> 8));
  }
}

void KernelSubtract(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  for (int32_t i = 0; i < nbytes; ++i) dst[i] = static_cast<uint8_t>(std::max(0, src[i] - dst[i]));
}

void KernelScreenOpacity(uint8_t* dst, const uint8_t* src, int32_t opacity, int32_t nbytes) {
  for (int32_t i = 0; i < nbytes; ++i) {
    const int d = dst[i];
    const int screen = kernel_formula::ScreenByte(d, src[i]);
    dst[i] = static_cast<uint8_t>(d + (((screen - d) * opacity) >> 8));
  }
}

void KernelLinearBurn(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  for (int32_t i = 0; i < nbytes; ++i) dst[i] = static_cast<uint8_t>(std::max(0, dst[i] + src[i] - 255));
}

void KernelLinearLight(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  for (int32_t i = 0; i < nbytes; ++i) { dst[i] = static_cast<uint8_t>(std::clamp(dst[i] + 2 * src[i] - 256, 0, 255)); }
}

namespace {

// 'over' of one pixel onto a destination whose alpha is `dest_alpha`.
inline void OverPixel(uint8_t* d, const uint8_t* s, int dest_alpha) {
  const int sa = s[3];
  const int oa = dest_alpha + sa - Div255(dest_alpha * sa);
  const int w = oa == 0 ? 0 : AlphaDivisionTable[oa][sa];
  for (int c = 0; c < 3; ++c) d[c] = kernel_formula::Lerp(d[c], s[c], w);
  d[3] = static_cast<uint8_t>(oa);
}

}  // namespace

void KernelOver(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  for (int32_t i = 0; i + 4 <= nbytes; i += 4) OverPixel(dst + i, src + i, dst[i + 3]);
}

void KernelOverOpacity(uint8_t* dst, const uint8_t* src, int32_t opacity, int32_t nbytes) {
  for (int32_t i = 0; i + 4 <= nbytes; i += 4) {
    uint8_t* d = dst + i;
    const uint8_t* s = src + i;
    const int sa = s[3];
    const int da = d[3];
    const int oa = da + (((sa - Div255(da * sa)) * opacity) >> 8);
    int32_t w = 0;
    if (oa != 0) w = static_cast<int32_t>(std::min<int64_t>(65536, int64_t{sa * 256 / oa} * opacity));
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(d[c] + (((s[c] - d[c]) * w) >> 16));
    d[3] = static_cast<uint8_t>(oa);
  }
}

void KernelOverDestScale(uint8_t* dst, const uint8_t* src, int32_t k, int32_t nbytes) {
  // A scale above 256 would push the alpha past a byte and the division table; keep it a byte.
  for (int32_t i = 0; i + 4 <= nbytes; i += 4) {
    OverPixel(dst + i, src + i, std::clamp((dst[i + 3] * k) >> 8, 0, 255));
  }
}

void KernelOverDestScaleOpacity(uint8_t* dst, const uint8_t* src, int32_t k, int32_t opacity, int32_t nbytes) {
  for (int32_t i = 0; i + 4 <= nbytes; i += 4) {
    uint8_t* d = dst + i;
    const uint8_t* s = src + i;
    const int sa = s[3];
    const int da = (d[3] * k) >> 8;
    const int oa = (da + (((sa - (((sa + 1) * da) >> 8)) * opacity) >> 8)) & 0xFF;
    for (int c = 0; c < 3; ++c) {
      const int dv = d[c];
      const int sv = s[c];
      const int scaled = ((sv - dv) * opacity) >> 8;
      // A blend of two bytes stays between them. The floor of a negative difference, multiplied up
      // by sA / (oA + 1) when the result alpha is small, would otherwise carry the byte past the
      // source, as far as the other end of the range.
      d[c] = static_cast<uint8_t>(std::clamp(dv + (scaled * sa) / (oa + 1), std::min(dv, sv), std::max(dv, sv)));
    }
    d[3] = static_cast<uint8_t>(oa);
  }
}

// Row routines of the blend modes. Each mode's result byte comes from its lookup table (Normal, Add
// and Subtract from their own small tables); the plainer routines forward to kernel slots.
#include "graphics/blend_rows.h"

#include <utility>

#include "graphics/blend_tables.h"
#include "graphics/pixel_kernels.h"

namespace {

template <int kMode>
inline int Blend(int s, int d) {
  if constexpr (kMode == kBlendNormal) {
    return s;
  } else if constexpr (kMode == kBlendAdd) {
    return SaturatedSumTable[s + d];
  } else if constexpr (kMode == kBlendSubtract) {
    return ClampedDifferenceTable[s - d + 255];
  } else {
    return BlendLookupTables[kMode][(s << 8) | d];
  }
}

// A mode's routine of a kind is BlendRow followed by the mode and the kind (Full, none, AlphaFull,
// Alpha, Mask, MaskAlpha). The templates below give most of them: BlendRowMultiply is
// BlendRowPlain<kBlendMultiply>, BlendRowMultiplyAlphaFull is BlendRowAlphaFull<kBlendMultiply>,
// BlendRowPinLightMaskAlpha is BlendRowMaskAlpha<kBlendPinLight>, and Normal's Mask routine below
// opacity 256, BlendRowNormalMask, is BlendRowMask<kBlendNormal>. The routines that forward to a
// kernel slot are written out under their names further down.

// Full: every byte, alpha included, becomes f.
template <int kMode>
void BlendRowFull(uint8_t* dst, const uint8_t* src, int32_t, int32_t nbytes) {
  for (int32_t i = 0; i < nbytes; ++i) dst[i] = static_cast<uint8_t>(Blend<kMode>(src[i], dst[i]));
}

// Below opacity 256: every byte moves from d toward f by the opacity.
template <int kMode>
void BlendRowPlain(uint8_t* dst, const uint8_t* src, int32_t opacity, int32_t nbytes) {
  for (int32_t i = 0; i < nbytes; ++i) {
    const int d = dst[i];
    const int f = Blend<kMode>(src[i], d);
    if constexpr (kMode == kBlendDifference) {
      // Rounded toward zero, not down.
      dst[i] = static_cast<uint8_t>(d + (opacity * (f - d)) / 256);
    } else {
      dst[i] = static_cast<uint8_t>(d + (((f - d) * opacity) >> 8));
    }
  }
}

// B, G, R toward f by the weight `w` (>> `kShift`); alpha kept.
template <int kMode, int kShift>
inline void BlendPixel(uint8_t* d, const uint8_t* s, int32_t w) {
  for (int c = 0; c < 3; ++c) {
    const int dc = d[c];
    d[c] = static_cast<uint8_t>(dc + (((Blend<kMode>(s[c], dc) - dc) * w) >> kShift));
  }
}

template <int kMode>
void BlendRowAlphaFull(uint8_t* dst, const uint8_t* src, int32_t, int32_t nbytes) {
  for (int32_t i = 0; i + 4 <= nbytes; i += 4) BlendPixel<kMode, 8>(dst + i, src + i, src[i + 3] + 1);
}

template <int kMode>
void BlendRowAlpha(uint8_t* dst, const uint8_t* src, int32_t opacity, int32_t nbytes) {
  for (int32_t i = 0; i + 4 <= nbytes; i += 4) {
    BlendPixel<kMode, 8>(dst + i, src + i, ((src[i + 3] + 1) * opacity) >> 8);
  }
}

template <int kMode>
void BlendRowMask(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t, int32_t, int32_t nbytes) {
  for (int32_t i = 0; i + 4 <= nbytes; i += 4) {
    const int32_t w = MaskWeightTable[mask[i]];
    if (w > 1) BlendPixel<kMode, 8>(dst + i, src + i, w);
  }
}

template <int kMode>
void BlendRowMaskAlpha(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t, int32_t, int32_t nbytes) {
  for (int32_t i = 0; i + 4 <= nbytes; i += 4) {
    const int32_t w = MaskWeightTable[mask[i]];
    if (w <= 1) continue;
    // Normal weighs by sA, the other modes by sA + 1.
    const int32_t alpha_weight = kMode == kBlendNormal ? src[i + 3] : src[i + 3] + 1;
    BlendPixel<kMode, 16>(dst + i, src + i, alpha_weight * w);
  }
}

// Routines that forward to kernel slots (called through the table at run time, so they follow the
// installed set).
void BlendRowNormalFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.KernelCopy(d, s, n); }
void BlendRowNormal(uint8_t* d, const uint8_t* s, int32_t op, int32_t n) { PixelKernels.KernelLerpConst(d, s, op, n); }
void BlendRowNormalAlphaFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) {
  PixelKernels.KernelAlphaLerp(d, s, n);
}
void BlendRowNormalAlpha(uint8_t* d, const uint8_t* s, int32_t op, int32_t n) {
  PixelKernels.KernelAlphaLerpOpacity(d, s, op, n);
}
void BlendRowAddFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.KernelAddSaturate(d, s, n); }
void BlendRowAdd(uint8_t* d, const uint8_t* s, int32_t op, int32_t n) { PixelKernels.KernelAddScaled(d, s, op, n); }
void BlendRowSubtractFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.KernelSubtract(d, s, n); }
void BlendRowMultiplyFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.KernelMultiply(d, s, n); }
void BlendRowScreenFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.KernelScreen(d, s, n); }
void BlendRowScreen(uint8_t* d, const uint8_t* s, int32_t op, int32_t n) {
  PixelKernels.KernelScreenOpacity(d, s, op, n);
}
void BlendRowLightenFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.KernelMax(d, s, n); }
void BlendRowDarkenFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.KernelMin(d, s, n); }
void BlendRowLinearBurnFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) {
  PixelKernels.KernelLinearBurn(d, s, n);
}
void BlendRowLinearLightFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) {
  PixelKernels.KernelLinearLight(d, s, n);
}

template <int kMode>
void InstallMode() {
  BlendRowTable[2 * kMode] = BlendRowPlain<kMode>;
  BlendRowTable[2 * kMode + 1] = BlendRowFull<kMode>;
  BlendRowAlphaTable[2 * kMode] = BlendRowAlpha<kMode>;
  BlendRowAlphaTable[2 * kMode + 1] = BlendRowAlphaFull<kMode>;
  BlendRowMaskTable[2 * kMode] = BlendRowMask<kMode>;
  BlendRowMaskTable[2 * kMode + 1] = BlendRowMask<kMode>;
  BlendRowMaskAlphaTable[2 * kMode] = BlendRowMaskAlpha<kMode>;
  BlendRowMaskAlphaTable[2 * kMode + 1] = nullptr;
}

template <int... kModes>
void InstallModes(std::integer_sequence<int, kModes...>) {
  (InstallMode<kModes>(), ...);
}

}  // namespace

BlendRowFn BlendRowTable[2 * kBlendModeCount];
BlendRowFn BlendRowAlphaTable[2 * kBlendModeCount];
BlendRowMaskFn BlendRowMaskTable[2 * kBlendModeCount];
BlendRowMaskFn BlendRowMaskAlphaTable[2 * kBlendModeCount];

void BlendRowNormalMaskFast(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t level, int32_t softness,
                            int32_t nbytes) {
  PixelKernels.KernelMaskLerp(dst, src, mask, level, softness, nbytes);
}

bool BlendRowPairsByAddress(const void* routine) {
  return KernelSetLevel >= 2 && (routine == reinterpret_cast<const void*>(BlendRowNormal) ||
                                 routine == reinterpret_cast<const void*>(BlendRowNormalAlphaFull) ||
                                 routine == reinterpret_cast<const void*>(BlendRowNormalAlpha));
}

void InstallBlendRowRoutines() {
  InstallModes(std::make_integer_sequence<int, kBlendModeCount>{});
  BlendRowTable[2 * kBlendNormal + 1] = BlendRowNormalFull;
  BlendRowTable[2 * kBlendNormal] = BlendRowNormal;
  BlendRowAlphaTable[2 * kBlendNormal + 1] = BlendRowNormalAlphaFull;
  BlendRowAlphaTable[2 * kBlendNormal] = BlendRowNormalAlpha;
  BlendRowMaskTable[2 * kBlendNormal + 1] = BlendRowNormalMaskFast;
  BlendRowTable[2 * kBlendAdd + 1] = BlendRowAddFull;
  BlendRowTable[2 * kBlendAdd] = BlendRowAdd;
  BlendRowTable[2 * kBlendSubtract + 1] = BlendRowSubtractFull;
  BlendRowTable[2 * kBlendMultiply + 1] = BlendRowMultiplyFull;
  BlendRowTable[2 * kBlendScreen + 1] = BlendRowScreenFull;
  BlendRowTable[2 * kBlendScreen] = BlendRowScreen;
  BlendRowTable[2 * kBlendLighten + 1] = BlendRowLightenFull;
  BlendRowTable[2 * kBlendDarken + 1] = BlendRowDarkenFull;
  BlendRowTable[2 * kBlendLinearBurn + 1] = BlendRowLinearBurnFull;
  BlendRowTable[2 * kBlendLinearLight + 1] = BlendRowLinearLightFull;
}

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

// Full: every byte, alpha included, becomes f.
template <int kMode>
void RowFull(uint8_t* dst, const uint8_t* src, int32_t, int32_t nbytes) {
  for (int32_t i = 0; i < nbytes; ++i) dst[i] = static_cast<uint8_t>(Blend<kMode>(src[i], dst[i]));
}

// Below opacity 256: every byte moves from d toward f by the opacity.
template <int kMode>
void RowPlain(uint8_t* dst, const uint8_t* src, int32_t opacity, int32_t nbytes) {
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
void RowAlphaFull(uint8_t* dst, const uint8_t* src, int32_t, int32_t nbytes) {
  for (int32_t i = 0; i + 4 <= nbytes; i += 4) BlendPixel<kMode, 8>(dst + i, src + i, src[i + 3] + 1);
}

template <int kMode>
void RowAlpha(uint8_t* dst, const uint8_t* src, int32_t opacity, int32_t nbytes) {
  for (int32_t i = 0; i + 4 <= nbytes; i += 4) {
    BlendPixel<kMode, 8>(dst + i, src + i, ((src[i + 3] + 1) * opacity) >> 8);
  }
}

template <int kMode>
void RowMask(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t, int32_t, int32_t nbytes) {
  for (int32_t i = 0; i + 4 <= nbytes; i += 4) {
    const int32_t w = MaskWeightTable[mask[i]];
    if (w > 1) BlendPixel<kMode, 8>(dst + i, src + i, w);
  }
}

template <int kMode>
void RowMaskAlpha(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t, int32_t, int32_t nbytes) {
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
void NormalFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.copy(d, s, n); }
void NormalPlain(uint8_t* d, const uint8_t* s, int32_t op, int32_t n) { PixelKernels.lerp_const(d, s, op, n); }
void NormalAlphaFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.alpha_lerp(d, s, n); }
void NormalAlpha(uint8_t* d, const uint8_t* s, int32_t op, int32_t n) { PixelKernels.alpha_lerp_opacity(d, s, op, n); }
void AddFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.add_saturate(d, s, n); }
void AddPlain(uint8_t* d, const uint8_t* s, int32_t op, int32_t n) { PixelKernels.add_scaled(d, s, op, n); }
void SubtractFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.subtract(d, s, n); }
void MultiplyFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.multiply(d, s, n); }
void ScreenFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.screen(d, s, n); }
void ScreenPlain(uint8_t* d, const uint8_t* s, int32_t op, int32_t n) { PixelKernels.screen_opacity(d, s, op, n); }
void LightenFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.max(d, s, n); }
void DarkenFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.min(d, s, n); }
void LinearBurnFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.linear_burn(d, s, n); }
void LinearLightFull(uint8_t* d, const uint8_t* s, int32_t, int32_t n) { PixelKernels.linear_light(d, s, n); }

template <int kMode>
void InstallMode() {
  BlendRowTable[2 * kMode] = RowPlain<kMode>;
  BlendRowTable[2 * kMode + 1] = RowFull<kMode>;
  BlendRowAlphaTable[2 * kMode] = RowAlpha<kMode>;
  BlendRowAlphaTable[2 * kMode + 1] = RowAlphaFull<kMode>;
  BlendRowMaskTable[2 * kMode] = RowMask<kMode>;
  BlendRowMaskTable[2 * kMode + 1] = RowMask<kMode>;
  BlendRowMaskAlphaTable[2 * kMode] = RowMaskAlpha<kMode>;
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
  PixelKernels.mask_lerp(dst, src, mask, level, softness, nbytes);
}

bool BlendRowPairsByAddress(const void* routine) {
  return KernelSetLevel >= 2 && (routine == reinterpret_cast<const void*>(NormalPlain) ||
                                 routine == reinterpret_cast<const void*>(NormalAlphaFull) ||
                                 routine == reinterpret_cast<const void*>(NormalAlpha));
}

void InstallBlendRowRoutines() {
  InstallModes(std::make_integer_sequence<int, kBlendModeCount>{});
  BlendRowTable[2 * kBlendNormal + 1] = NormalFull;
  BlendRowTable[2 * kBlendNormal] = NormalPlain;
  BlendRowAlphaTable[2 * kBlendNormal + 1] = NormalAlphaFull;
  BlendRowAlphaTable[2 * kBlendNormal] = NormalAlpha;
  BlendRowMaskTable[2 * kBlendNormal + 1] = BlendRowNormalMaskFast;
  BlendRowTable[2 * kBlendAdd + 1] = AddFull;
  BlendRowTable[2 * kBlendAdd] = AddPlain;
  BlendRowTable[2 * kBlendSubtract + 1] = SubtractFull;
  BlendRowTable[2 * kBlendMultiply + 1] = MultiplyFull;
  BlendRowTable[2 * kBlendScreen + 1] = ScreenFull;
  BlendRowTable[2 * kBlendScreen] = ScreenPlain;
  BlendRowTable[2 * kBlendLighten + 1] = LightenFull;
  BlendRowTable[2 * kBlendDarken + 1] = DarkenFull;
  BlendRowTable[2 * kBlendLinearBurn + 1] = LinearBurnFull;
  BlendRowTable[2 * kBlendLinearLight + 1] = LinearLightFull;
}

// The 19 blend modes: their per-byte lookup tables, the row routines reached through four dispatch
// tables indexed by [2 * mode + column], and the rule-mask weights.
#pragma once
#include <cstdint>

#include "graphics/pixel_kernels.h"

enum BlendMode : int8_t {
  kBlendNormal = 0,
  kBlendAdd = 1,
  kBlendSubtract = 2,  // the layer minus the background
  kBlendMultiply = 3,
  kBlendDivide = 4,
  kBlendScreen = 5,
  kBlendLighten = 6,
  kBlendDarken = 7,
  kBlendDifference = 8,
  kBlendExclusion = 9,
  kBlendOverlay = 10,
  kBlendColorDodge = 11,
  kBlendColorBurn = 12,
  kBlendLinearBurn = 13,
  kBlendHardLight = 14,
  kBlendSoftLight = 15,
  kBlendVividLight = 16,
  kBlendLinearLight = 17,
  kBlendPinLight = 18,
};
constexpr int kBlendModeCount = 19;

// f(L, B) of a mode for a layer byte L and a background byte B, computed from the mode's formula
// (the tables below hold exactly these values).
uint8_t BlendModeFormula(int mode, int layer, int background);

// Per-mode lookup tables for modes 3..18: [L][B] = f(L, B); null entries for modes 0..2.
extern uint8_t* BlendLookupTables[kBlendModeCount];
extern uint8_t SaturatedSumTable[511];       // min(i, 255)
extern uint8_t ClampedDifferenceTable[511];  // max(0, i - 255)
// Row r (1..255), column c: floor(256 * c / r); row 0 all 0.
extern uint16_t AlphaDivisionTable[256][256];

// Row routines: dst, src, opacity, nbytes (no mask) or dst, src, mask, level, softness, nbytes.
using BlendRowFn = KernelRowParamFn;
using BlendRowMaskFn = KernelRowMaskFn;
// Column: opacity >> 8 (1 at opacity 256). BlendRowMaskAlphaTable uses column 0 only.
extern BlendRowFn BlendRowTable[2 * kBlendModeCount];
extern BlendRowFn BlendRowAlphaTable[2 * kBlendModeCount];
extern BlendRowMaskFn BlendRowMaskTable[2 * kBlendModeCount];
extern BlendRowMaskFn BlendRowMaskAlphaTable[2 * kBlendModeCount];

// Weight per rule-mask byte that the mask row routines read; 1 or less leaves the pixel unchanged.
// Each thread has its own, so that threads blending different masked children at once never share one.
extern thread_local constinit int32_t MaskWeightTable[256];
// Fills `weights` (256 entries) for a child's mask level, mask softness and opacity.
void BuildMaskWeights(int32_t* weights, int32_t level, int32_t softness, int32_t opacity);
// Rebuilds this thread's MaskWeightTable.
void BuildMaskWeightTable(int32_t level, int32_t softness, int32_t opacity);

// Fills the dispatch tables and the lookup tables (after BuildArithmeticTables, which it runs when
// that has not happened yet). Later calls do nothing.
void FillBlendTables();

// Makes the pixel tables usable before start-up has chosen them (tests and tools): installs the
// kernels for this processor with both permissions on when none are installed, and fills the blend
// tables. Start-up's own choice, once made, is never changed.
void EnsurePixelTables();

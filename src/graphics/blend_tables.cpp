// The blend modes' formulas and lookup tables, and the rule-mask weights.
#include "graphics/blend_tables.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "graphics/blend_rows.h"
#include "graphics/startup_tables.h"

// Sixteen tables of 64 KB, 1 MB in all: modes 0 to 2 have none, so mode m is stored at index m -
// 3.
uint8_t BlendLookupStorage[kBlendModeCount - 3][256 * 256];
uint8_t* BlendLookupTables[kBlendModeCount];
uint8_t SaturatedSumTable[511];
uint8_t ClampedDifferenceTable[511];
uint16_t AlphaDivisionTable[256][256];
thread_local constinit int32_t MaskWeightTable[256] = {};

namespace {

// Set with release after the last table is written and read with acquire, so a thread that sees
// true also sees the finished tables.
std::atomic<bool> blend_tables_filled{false};

// floor(a / b) for b > 0 and any sign of a.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Moves b by an amount that grows with the distance of l from 128; l = 128 returns b unchanged.
// The right shift rounds negative products down: l = 0, b = 255 gives t1 = 16383, a step of -64
// and the result 191.
int SoftLight(int l, int b) {
  const double root = std::sqrt(static_cast<double>(256 - b));
  const int t1 = static_cast<int>(16384.0 - root);
  const int t2 = static_cast<int>(16384.0 - root * static_cast<double>(768 - 8 * b));
  int r;
  if (l < 128) {
    r = b + (((l - 128) * t1) >> 15);
  } else if (b <= 32) {
    r = b + (((l - 128) * t2) >> 15);
  } else {
    r = b + (((l - 128) * t1) >> 16);
  }
  return std::clamp(r, 0, 255);
}

}  // namespace

uint8_t BlendModeFormula(int mode, int l, int b) {
  int r = 0;
  switch (mode) {
    case kBlendNormal: r = l; break;
    case kBlendAdd: r = std::min(255, l + b); break;
    case kBlendSubtract: r = std::max(0, l - b); break;
    case kBlendMultiply: r = l * b / 255; break;
    // A zero background is handled first because it cannot be a divisor; 0 over 0 counts as 0.
    // Otherwise l = 100, b = 200 gives 25500 / 200 = 127.
    case kBlendDivide: r = b == 0 ? (l == 0 ? 0 : 255) : std::min(255, 255 * l / b); break;
    case kBlendScreen: r = l + b - l * b / 255; break;
    case kBlendLighten: r = std::max(l, b); break;
    case kBlendDarken: r = std::min(l, b); break;
    case kBlendDifference: r = std::abs(l - b); break;
    case kBlendExclusion: r = l + b - 2 * (l * b / 255); break;
    case kBlendOverlay:
      // b = 128 has its own case: the upper formula would give -1 there for l = 0, which the final
      // cast would turn into 255.
      if (b < 128)
        r = 2 * l * b / 255;
      else if (b == 128)
        r = l;
      else
        r = 2 * b - 257 + 2 * l * (256 - b) / 255;
      break;
    // The divisor 256 - l stays at 1 or more even for l = 255, as does l + 1 in the burn below for
    // l = 0.
    case kBlendColorDodge: r = std::min(255, 256 * b / (256 - l)); break;
    case kBlendColorBurn: r = std::max(0, 255 - 256 * (255 - b) / (l + 1)); break;
    case kBlendLinearBurn: r = std::max(0, l + b - 255); break;
    case kBlendHardLight:
      if (l < 128)
        r = 2 * l * b / 255;
      else if (l == 128)
        r = b;
      else
        r = 2 * l - 257 + 2 * b * (256 - l) / 255;
      break;
    case kBlendSoftLight: r = SoftLight(l, b); break;
    case kBlendVividLight:
      // l = 0 and l = 255 are split off because the divisors 2 * l and 510 - 2 * l would be zero
      // there.
      if (l == 0)
        r = 0;
      else if (l < 128)
        r = std::max(0, FloorDiv(255 * (2 * l + b - 255), 2 * l));
      else if (l < 255)
        r = std::min(255, 255 * b / (510 - 2 * l));
      else
        r = 255;
      break;
    case kBlendLinearLight: r = std::clamp(b + 2 * l - 256, 0, 255); break;
    case kBlendPinLight: r = l < 128 ? std::min(b, 2 * l) : std::max(b, 2 * l - 255); break;
    default: r = l; break;
  }
  return static_cast<uint8_t>(r);
}

void BuildMaskWeights(int32_t* weights, int32_t level, int32_t softness, int32_t opacity) {
  const int64_t op = std::clamp(opacity, 0, 256);
  const int64_t v = level, k = softness;
  // Offset that slides the ramp with the level. Softness 2 and level 128 give c = 256 - 256 = 0,
  // so mask byte i weighs i + 1; softness 0 ignores the mask byte and gives level + 1, at most
  // 256.
  const int64_t c = v * (1 + (k >> 1)) - 128 * k;
  for (int i = 0; i < 256; ++i) {
    int64_t w;
    if (k == 256) {
      // Softness 256 is a hard edge: level 100 gives bytes from 156 up the full weight 256 and the
      // rest 0.
      w = i < 256 - v ? 0 : 256;
    } else {
      w = std::min<int64_t>(255, ((i * k) >> 1) + c) + 1;
    }
    // Weights of 1 or less all mean "unchanged", so a far negative weight may be held at the bottom.
    weights[i] = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, (w * op) >> 8));
  }
}

void BuildMaskWeightTable(int32_t level, int32_t softness, int32_t opacity) {
  BuildMaskWeights(MaskWeightTable, level, softness, opacity);
}

void FillBlendTables() {
  if (blend_tables_filled.load(std::memory_order_acquire)) return;
  BuildArithmeticTables();
  InstallBlendRowRoutines();
  // Row 0 is skipped as a zero divisor and keeps its static zeros. The largest entry, 256 * 255 /
  // 1 = 65280, still fits 16 bits.
  for (int r = 1; r < 256; ++r) {
    for (int c = 0; c < 256; ++c) AlphaDivisionTable[r][c] = static_cast<uint16_t>(256 * c / r);
  }
  for (int i = 0; i < 511; ++i) {
    SaturatedSumTable[i] = static_cast<uint8_t>(std::min(i, 255));
    ClampedDifferenceTable[i] = static_cast<uint8_t>(std::max(0, i - 255));
  }
  for (int mode = 0; mode < kBlendModeCount; ++mode) {
    if (mode < kBlendMultiply) {
      BlendLookupTables[mode] = nullptr;
      continue;
    }
    uint8_t* table = BlendLookupStorage[mode - kBlendMultiply];
    for (int l = 0; l < 256; ++l) {
      for (int b = 0; b < 256; ++b) table[l * 256 + b] = BlendModeFormula(mode, l, b);
    }
    BlendLookupTables[mode] = table;
  }
  blend_tables_filled.store(true, std::memory_order_release);
}

void EnsurePixelTables() {
  // Draws call this each time; once everything is set up it costs one comparison and one atomic
  // load.
  if (KernelSetLevel == 0) SelectPixelKernels(1, 1);
  FillBlendTables();
}

// Blend tables against their formulas (every entry), the sample values, the row routines of each
// kind against a per-byte model, and the rule-mask weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/blend_tables.h"
#include "graphics/pixel_kernels.h"
#include "graphics/startup_tables.h"

namespace {

// The modes written out once more, independently of the engine's code.
int Floor(double v) { return static_cast<int>(std::floor(v)); }

// Takes the source byte l and the destination byte b, both 0 to 255, and gives the blended byte; F
// passes them in that order. Quotients are floored, not rounded, and the branches keep each
// divisor away from zero. An unknown mode gives -1, which is no byte value.
int Formula(int mode, int l, int b) {
  switch (mode) {
    case 0: return l;
    case 1: return std::min(255, l + b);
    case 2: return std::max(0, l - b);
    case 3: return Floor(l * b / 255.0);
    // b = 0 is handled before the division: 0 over 0 gives 0, a brighter l over 0 gives 255.
    // Otherwise l = 50 over b = 100 gives floor(127.5) = 127.
    case 4: return b == 0 ? (l == 0 ? 0 : 255) : std::min(255, Floor(255.0 * l / b));
    case 5: return l + b - Floor(l * b / 255.0);
    case 6: return std::max(l, b);
    case 7: return std::min(l, b);
    case 8: return std::abs(l - b);
    case 9: return l + b - 2 * Floor(l * b / 255.0);
    case 10:
      if (b < 128) return Floor(2.0 * l * b / 255.0);
      if (b == 128) return l;
      // b = 192 with l = 64 gives 384 - 257 + floor(32.1) = 159.
      return 2 * b - 257 + Floor(2.0 * l * (256 - b) / 255.0);
    // l is at most 255, so the divisor stays at least 1: l = 64, b = 128 gives floor(32768 / 192)
    // = 170.
    case 11: return std::min(255, Floor(256.0 * b / (256 - l)));
    case 12: return std::max(0, 255 - Floor(256.0 * (255 - b) / (l + 1)));
    case 13: return std::max(0, l + b - 255);
    case 14:
      if (l < 128) return Floor(2.0 * l * b / 255.0);
      if (l == 128) return b;
      return 2 * l - 257 + Floor(2.0 * b * (256 - l) / 255.0);
    case 15: {
      // b is at most 255, so the root is taken of 1 or more. For l of 128 and up the factor
      // changes between b = 32 and b = 33: at l = 192 the first uses t2 = 8721 and gives 32 + 17 =
      // 49, the second uses t1 = 16369 and gives 33 + 15 = 48.
      const double root = std::sqrt(256.0 - b);
      const long t1 = static_cast<long>(std::trunc(16384.0 - root));
      const long t2 = static_cast<long>(std::trunc(16384.0 - root * (768 - 8 * b)));
      long r;
      if (l < 128)
        r = b + Floor((l - 128) * t1 / 32768.0);
      else if (b <= 32)
        r = b + Floor((l - 128) * t2 / 32768.0);
      else
        r = b + Floor((l - 128) * t1 / 65536.0);
      return static_cast<int>(std::clamp(r, 0L, 255L));
    }
    case 16:
      if (l == 0) return 0;
      // The ends l = 0 and l = 255 have their own returns because 2 * l or 510 - 2 * l would be
      // zero there. l = 64, b = 192 gives floor(255 * 65 / 128) = 129; a small b makes the
      // numerator negative, and the result is held at 0.
      if (l < 128) return std::max(0, Floor(255.0 * (2 * l + b - 255) / (2 * l)));
      if (l < 255) return std::min(255, Floor(255.0 * b / (510 - 2 * l)));
      return 255;
    case 17: return std::min(255, std::max(0, b + 2 * l - 256));
    case 18: return l < 128 ? std::min(b, 2 * l) : std::max(b, 2 * l - 255);
  }
  return -1;
}

// Gives each fixture test kernel set 1 and freshly filled tables. The MaskWeights tests stand
// outside it because they build the one table they read.
class BlendTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallPixelKernels(1);
    FillBlendTables();
  }
};

TEST_F(BlendTablesTest, EveryTableEntryIsItsFormula) {
  for (int mode = 0; mode < kBlendModeCount; ++mode) {
    for (int l = 0; l < 256; ++l) {
      for (int b = 0; b < 256; ++b) {
        const int want = Formula(mode, l, b);
        ASSERT_EQ(BlendModeFormula(mode, l, b), want) << "mode " << mode << " L " << l << " B " << b;
        // A lookup table is indexed with l as the row and b as the column. The modes before
        // kBlendMultiply have a null table, as checked below, so they must not be indexed.
        if (mode >= kBlendMultiply) { ASSERT_EQ(BlendLookupTables[mode][l * 256 + b], want) << "mode " << mode; }
      }
    }
  }
  for (int mode = 0; mode < kBlendMultiply; ++mode) EXPECT_EQ(BlendLookupTables[mode], nullptr);
  // 511 entries cover the sums 0 to 510 of two bytes. The difference table is biased by 255 so
  // that negative differences can be indexed: entry 355 stands for +100 and holds 100, entries 0
  // to 255 hold 0.
  for (int i = 0; i < 511; ++i) {
    ASSERT_EQ(SaturatedSumTable[i], std::min(i, 255));
    ASSERT_EQ(ClampedDifferenceTable[i], std::max(0, i - 255));
  }
  for (int r = 0; r < 256; ++r) {
    for (int c = 0; c < 256; ++c) ASSERT_EQ(AlphaDivisionTable[r][c], r == 0 ? 0 : 256 * c / r);
  }
}

TEST_F(BlendTablesTest, StartUpTablesHoldTheirDefinitions) {
  // The scale runs to 256 inclusive, and column 255 is a delta of zero. Products are cut toward
  // zero: r = 128 with a delta of -3 gives -1, where a floor would give -2.
  for (int r = 0; r <= 256; ++r) {
    for (int j = 0; j < 512; ++j) {
      ASSERT_EQ(DeltaScaleTable256[r][j], static_cast<int>(std::trunc(r * (j - 255) / 256.0)));
      ASSERT_EQ(DeltaScaleTable255[r][j], static_cast<int>(std::trunc(r * (j - 255) / 255.0)));
    }
  }
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) ASSERT_EQ(ProductTable255[a][b], a * b / 255);
  }
  EXPECT_EQ(DeltaScaleTable255[200][255 + 100], 200 * 100 / 255);
}

struct Sample {
  int mode, l, b, f;
};

// The results are literals, so a mistake made alike in Formula and in the engine's formula, which
// the comparison of the two would let through, still shows here.
TEST_F(BlendTablesTest, SampleEntries) {
  const Sample samples[] = {
      {10, 0, 192, 127},  {10, 0, 255, 253},   {10, 64, 192, 159},  {10, 255, 128, 255}, {10, 192, 255, 254},
      {14, 64, 255, 128}, {14, 192, 0, 127},   {14, 255, 0, 253},   {14, 255, 128, 254}, {15, 0, 128, 64},
      {15, 0, 255, 191},  {15, 64, 64, 32},    {15, 192, 0, 8},     {15, 192, 32, 49},   {15, 192, 33, 48},
      {15, 255, 0, 15},   {15, 255, 128, 159}, {16, 64, 128, 1},    {16, 64, 192, 129},  {16, 127, 255, 255},
      {16, 192, 64, 129}, {16, 192, 33, 66},   {11, 64, 128, 170},  {11, 192, 33, 132},  {12, 64, 192, 7},
      {12, 192, 64, 2},   {12, 192, 128, 87},  {2, 50, 200, 0},     {2, 200, 50, 150},   {12, 0, 254, 0},
      {11, 255, 1, 255},  {17, 128, 77, 77},   {18, 127, 255, 254}, {4, 0, 0, 0},        {4, 1, 0, 255},
  };
  for (const Sample& s : samples) {
    EXPECT_EQ(BlendModeFormula(s.mode, s.l, s.b), s.f) << "mode " << s.mode << " (" << s.l << ", " << s.b << ")";
  }
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(BlendModeFormula(kBlendOverlay, 77, 128), 77);
    EXPECT_EQ(BlendModeFormula(kBlendHardLight, 128, b), b);
    EXPECT_EQ(BlendModeFormula(kBlendVividLight, 0, b), 0);
    EXPECT_EQ(BlendModeFormula(kBlendVividLight, 255, b), 255);
  }
}

// ---- Row routines --------------------------------------------------------------------------------

int F(int mode, int s, int d) { return Formula(mode, s, d); }
// Keeps the low 8 bits, so an out-of-range value wraps instead of saturating: -1 becomes 255.
uint8_t B8(int v) { return static_cast<uint8_t>(v & 0xFF); }

// The kinds as written in the blend table, for the modes that do not forward to a kernel there.
void ModelRow(int mode, int kind, uint8_t* d, const uint8_t* s, const uint8_t* m, int op, int n) {
  // Kinds 0 and 1 treat each byte alike, the fourth one included. Kinds 2 to 5 leave the switch
  // for the pixel loop below.
  switch (kind) {
    case 0:  // Full
      for (int i = 0; i < n; ++i) d[i] = B8(F(mode, s[i], d[i]));
      return;
    case 1:  // plain
      for (int i = 0; i < n; ++i) {
        const int f = F(mode, s[i], d[i]);
        if (mode == kBlendDifference) {
          // This mode rounds toward zero while the others shift, which rounds down. For a delta of
          // -3 at op 100, x is -300 and the step is -1; the shift would make it -2.
          const int x = op * (f - d[i]);
          d[i] = B8(d[i] + (x >= 0 ? x / 256 : -(-x / 256)));
        } else {
          d[i] = B8(d[i] + (((f - d[i]) * op) >> 8));
        }
      }
      return;
  }
  // Goes by whole pixels of four bytes. The fourth source byte serves as a weight, and the fourth
  // destination byte is left as it was.
  for (int i = 0; i + 4 <= n; i += 4) {
    int w = 0, shift = 8;
    // Adding 1 turns alpha 255 into weight 256, which gives the blended value exactly. Alpha 0
    // still has weight 1, so a negative delta lowers the byte by 1.
    if (kind == 2) w = s[i + 3] + 1;
    if (kind == 3) w = ((s[i + 3] + 1) * op) >> 8;
    if (kind >= 4) {
      // The first mask byte of each pixel picks the weight. Weights up to 1 skip the pixel;
      // otherwise a weight of 1 would darken it by 1 wherever the delta is negative.
      w = MaskWeightTable[m[i]];
      if (w <= 1) continue;
      if (kind == 5) {
        // Two weights of up to 256 are multiplied, hence the shift of 16. Normal mode takes alpha
        // without the added 1, so even at full weight and alpha 255 a delta of 200 moves the byte
        // by 199.
        w *= mode == kBlendNormal ? s[i + 3] : s[i + 3] + 1;
        shift = 16;
      }
    }
    for (int c = 0; c < 3; ++c) d[i + c] = B8(d[i + c] + (((F(mode, s[i + c], d[i + c]) - d[i + c]) * w) >> shift));
  }
}

// Which routines forward to a kernel (their results are those of the kernel, tested with it).
bool Forwards(int mode, int kind) {
  // The row test asks for kinds 0 to 5, so for normal mode it compares just the two mask kinds, 4
  // and 5.
  if (mode == kBlendNormal) return kind <= 3 || kind == 6;
  if (kind == 0) {
    return mode == kBlendAdd || mode == kBlendSubtract || mode == kBlendMultiply || mode == kBlendScreen ||
           mode == kBlendLighten || mode == kBlendDarken || mode == kBlendLinearBurn || mode == kBlendLinearLight;
  }
  return kind == 1 && (mode == kBlendAdd || mode == kBlendScreen);
}

TEST_F(BlendTablesTest, RowRoutinesOfEveryKindMatchTheirModel) {
  std::mt19937 rng(99);
  for (int mode = 0; mode < kBlendModeCount; ++mode) {
    for (int kind = 0; kind < 6; ++kind) {
      if (Forwards(mode, kind)) continue;
      for (int round = 0; round < 30; ++round) {
        // Lengths are 0 to 156 bytes in whole pixels, so empty rows are covered too.
        const int n = static_cast<int>(rng() % 40) * 4;
        const int op = static_cast<int>(rng() % 256);
        std::vector<uint8_t> d(n), s(n), m(n);
        for (auto* v : {&d, &s, &m}) {
          for (auto& b : *v) b = static_cast<uint8_t>(rng());
        }
        // The weight table is global and is read by both the model and the mask routines. This
        // test therefore checks how weights are applied; their values are checked by the
        // MaskWeights tests.
        BuildMaskWeightTable(static_cast<int>(rng() % 257), static_cast<int>(rng() % 256), 256);
        std::vector<uint8_t> want = d;
        ModelRow(mode, kind, want.data(), s.data(), m.data(), op, n);
        switch (kind) {
          // Odd columns hold the full-opacity routines and even ones those that take an opacity,
          // so op reaches the even columns alone and stays below 256.
          case 0: BlendRowTable[2 * mode + 1](d.data(), s.data(), 256, n); break;
          case 1: BlendRowTable[2 * mode](d.data(), s.data(), op, n); break;
          case 2: BlendRowAlphaTable[2 * mode + 1](d.data(), s.data(), 256, n); break;
          case 3: BlendRowAlphaTable[2 * mode](d.data(), s.data(), op, n); break;
          case 4: BlendRowMaskTable[2 * mode](d.data(), s.data(), m.data(), 0, 0, n); break;
          case 5: BlendRowMaskAlphaTable[2 * mode](d.data(), s.data(), m.data(), 0, 0, n); break;
        }
        ASSERT_EQ(d, want) << "mode " << mode << " kind " << kind << " op " << op;
      }
    }
  }
}

TEST_F(BlendTablesTest, DispatchTablesAreFullExceptMaskAlphaColumnOne) {
  for (int mode = 0; mode < kBlendModeCount; ++mode) {
    for (int col = 0; col < 2; ++col) {
      EXPECT_NE(BlendRowTable[2 * mode + col], nullptr);
      EXPECT_NE(BlendRowAlphaTable[2 * mode + col], nullptr);
      EXPECT_NE(BlendRowMaskTable[2 * mode + col], nullptr);
    }
    EXPECT_NE(BlendRowMaskAlphaTable[2 * mode], nullptr);
    // Column one is null here, so a caller must use the even column of this table in all modes.
    EXPECT_EQ(BlendRowMaskAlphaTable[2 * mode + 1], nullptr);
    if (mode != kBlendNormal) { EXPECT_EQ(BlendRowMaskTable[2 * mode], BlendRowMaskTable[2 * mode + 1]); }
  }
  EXPECT_NE(BlendRowMaskTable[0], BlendRowMaskTable[1]);
}

TEST_F(BlendTablesTest, FullRoutinesBlendAlphaAndOtherKindsKeepIt) {
  uint8_t d[4] = {10, 20, 30, 40}, s[4] = {200, 150, 100, 250};
  BlendRowTable[2 * kBlendOverlay + 1](d, s, 256, 4);
  // Alpha goes through the formula like a colour: 250 over 40 gives floor(78.4) = 78.
  EXPECT_EQ(d[3], Formula(kBlendOverlay, 250, 40));
  uint8_t d2[4] = {10, 20, 30, 40};
  BlendRowAlphaTable[2 * kBlendOverlay](d2, s, 100, 4);
  EXPECT_EQ(d2[3], 40);
}

// 200 * 200 / 255 is 156.86: the kernel gives 157, the table 156. This is why Forwards keeps
// full-opacity multiply out of the model comparison.
TEST_F(BlendTablesTest, MultiplyAtFullOpacityUsesTheKernelProduct) {
  uint8_t d[4] = {200, 200, 200, 200}, s[4] = {200, 200, 200, 200};
  BlendRowTable[2 * kBlendMultiply + 1](d, s, 256, 4);
  EXPECT_EQ(d[0], 157);
  EXPECT_EQ(BlendLookupTables[kBlendMultiply][200 * 256 + 200], 156);
}

// ---- Rule-mask weights ---------------------------------------------------------------------------

TEST(MaskWeights, HardRuleShowsTheBrightestMaskBytesFirst) {
  // Softness 256 gives a hard edge at mask byte 256 minus the value: at 64, bytes from 192 up get
  // the full weight and 191 gets none.
  BuildMaskWeightTable(64, 256, 256);
  EXPECT_EQ(MaskWeightTable[191], 0);
  EXPECT_EQ(MaskWeightTable[192], 256);
  BuildMaskWeightTable(0, 256, 256);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(MaskWeightTable[i], 0);
  // The last argument scales the weights, so a fully shown rule at opacity 128 gives 128
  // throughout.
  BuildMaskWeightTable(256, 256, 128);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(MaskWeightTable[i], 128);
}

TEST(MaskWeights, SoftRuleIsARampScaledByOpacity) {
  BuildMaskWeightTable(100, 0, 256);  // softness 0: a uniform fade
  for (int i = 0; i < 256; ++i) EXPECT_EQ(MaskWeightTable[i], 101);
  // The uniform weight is value + 1, capped at 256.
  BuildMaskWeightTable(300, 0, 256);
  EXPECT_EQ(MaskWeightTable[0], 256);
  BuildMaskWeightTable(100, 16, 256);  // weight v + 1 at mask byte 256 - v
  EXPECT_EQ(MaskWeightTable[156], 101);
  EXPECT_EQ(MaskWeightTable[157], 109);
  BuildMaskWeightTable(100, 16, 128);
  EXPECT_EQ(MaskWeightTable[156], (101 * 128) >> 8);
  BuildMaskWeightTable(10, 200, 256);  // far below zero at dark bytes: left unchanged
  // A bound is enough here, because the mask rows skip weights up to 1.
  EXPECT_LE(MaskWeightTable[0], 1);
  BuildMaskWeightTable(32767, 32767, 256);  // script-sized values do not overflow
  EXPECT_EQ(MaskWeightTable[255], 256);
  BuildMaskWeightTable(-32768, 32767, 256);
  EXPECT_LE(MaskWeightTable[0], 1);
}

}  // namespace

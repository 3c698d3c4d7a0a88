// CG scaling: every method against a reference computed here from the scalers' formulas, buffer
// reuse, in-place work, and the refused sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "graphics/cpu_scalers.h"
#include "graphics/pixel_kernels.h"
#include "graphics/pixel_workers.h"
#include "graphics/present_settings.h"
#include "image/cg_scale.h"
#include "image/cg_scalers.h"
#include "image/image_test_util.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

using Words = std::vector<uint32_t>;

// Channels in the order blue, green, red, alpha, widened to int32_t so that differences can go
// negative and sums can pass 255.
struct Px {
  int32_t c[4];
};

// The source pixel (x, y) of the test pictures: every channel differs and varies with x and y.
uint32_t Pattern(int32_t x, int32_t y) {
  // The masks let values wrap within a byte. Pixel (2, 1) has blue 85, green 63, red 11 and alpha
  // 248, so it reads 0xF80B3F55.
  const uint32_t b = (x * 37 + y * 11) & 0xFF, g = (x * 5 + y * 53) & 0xFF, r = (x * x + y * 7) & 0xFF;
  const uint32_t a = (255 - x * 3 - y) & 0xFF;
  return a << 24 | r << 16 | g << 8 | b;
}

Px PixelOf(const Words& src, int32_t sw, int64_t index) {
  // There is no bounds check here; callers must pass an index inside the picture.
  const uint32_t v = src[static_cast<size_t>(index)];
  (void)sw;
  return Px{{int32_t(v & 0xFF), int32_t(v >> 8 & 0xFF), int32_t(v >> 16 & 0xFF), int32_t(v >> 24)}};
}
// Each channel must already lie in 0 to 255, since a larger or negative value would spill into its
// neighbours.
uint32_t Pack(const int32_t c[4]) {
  return uint32_t(c[3]) << 24 | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[0]);
}

// Bicubic and Lanczos-2: taps around the mapped position, normalised by the weights used.
Words FilteredReference(const Words& src, int32_t sw, int32_t sh, int32_t x, int32_t y, int32_t r, int32_t b, int32_t w,
                        int32_t h, bool lanczos) {
  // Weight for a distance t in 1/256 pixel, scaled so that 1.0 is 256. Distance 0 gives 256, half
  // a pixel gives 160, one pixel gives 0, and one and a half gives -32.
  auto cubic = [](int32_t t) {
    const double s = t / 256.0;
    return int64_t(std::lround(256 * (s <= 1 ? 1 - 2 * s * s + s * s * s : 4 - 8 * s + 5 * s * s - s * s * s)));
  };
  auto sinc = [](double v) { return v == 0 ? 1.0 : std::sin(3.1415926535 * v) / (3.1415926535 * v); };
  auto lz = [&](int32_t t) {
    const double v = t / 256.0;
    // The distance is truncated before the comparison, so the cut-off starts at 3, not 2. The
    // farthest tap is 767/256 away and therefore still gets its computed weight. The weight is
    // truncated too, where the cubic one is rounded.
    return int64_t(std::trunc(256 * (std::trunc(std::fabs(v)) > 2 ? 0 : sinc(v) * sinc(v / 2))));
  };
  // Bicubic uses 4x4 taps, from -1 to 2; Lanczos uses 5x5, from -2 to 2.
  const int lo = lanczos ? -2 : -1, hi = 2;
  Words out(size_t(w) * h, 0xDEADBEEF);
  bool row_past = false;
  for (int32_t j = 0; j < h; ++j) {
    // Position in 1/256 source row, relative to y. With h = 4 and a rectangle of 9 rows, row 1
    // gives 16384 * 9 / 256 = 576, which is 2 whole rows and a fraction of 64. The inner division
    // comes first, and its truncation is part of the expected result.
    const int64_t my = (int64_t(j) * 65536 / h) * (b - y + 1) / 256;
    const int64_t py = y + (my >> 8);
    const int32_t fy = int32_t(my & 255);
    if (py >= sh) row_past = true;
    bool col_past = false;
    for (int32_t i = 0; i < w; ++i) {
      const int64_t mx = (int64_t(i) * 65536 / w) * (r - x + 1) / 256;
      const int64_t px = x + (mx >> 8);
      const int32_t fx = int32_t(mx & 255);
      if (px >= sw) col_past = true;
      // A target pixel whose mapped position is outside the source becomes transparent, even if
      // some of its taps would land inside.
      if (py < 0 || row_past || px < 0 || col_past) {
        out[size_t(j) * w + i] = 0;
        continue;
      }
      int64_t sum[4] = {0, 0, 0, 0}, ws = 0;
      for (int dy = lo; dy <= hi; ++dy) {
        for (int dx = lo; dx <= hi; ++dx) {
          // Only the linear index is checked, so a tap left of column 0 reads the end of the row
          // above. In a picture 12 wide, row 3, column -1 is index 35, the last pixel of row 2.
          // Taps are dropped only before the first pixel or after the last.
          const int64_t index = (py + dy) * sw + px + dx;
          if (index < 0 || index >= int64_t(sw) * sh) continue;
          const int32_t ry = std::abs(dy * 256 - fy), rx = std::abs(dx * 256 - fx);
          // The cubic product is brought back to a scale of 256 and truncated, while the Lanczos
          // product stays at 65536. Dividing by the weight sum below removes either scale.
          const int64_t wt = lanczos ? lz(ry) * lz(rx) : cubic(ry) * cubic(rx) / 256;
          const Px p = PixelOf(src, sw, index);
          for (int c = 0; c < 4; ++c) sum[c] += p.c[c] * wt;
          ws += wt;
        }
      }
      // Guards the division in case the used weights cancel out or are all zero.
      if (ws == 0) ws = 1;
      int32_t c4[4];
      // Negative weights can push a channel below 0 or above 255, so it is clamped before packing.
      for (int c = 0; c < 4; ++c) c4[c] = int32_t(std::clamp<int64_t>(sum[c] / ws, 0, 255));
      out[size_t(j) * w + i] = Pack(c4);
    }
  }
  return out;
}

class CgScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallPixelKernels(1);
    ResetTestCgTree(640, 480);
    AddTestCgFolder("W0", 1, 64, 64);
    // These switches are globals that tests change, so TearDown puts the saved values back for
    // whatever runs next.
    saved_sse_ = CpuFeatureFlags.sse;
    saved_allow_ = AllowSse;
  }
  void TearDown() override {
    CpuFeatureFlags.sse = saved_sse_;
    AllowSse = saved_allow_;
    ClearTestCgTree();
  }

  static ObjectTreeNode* Source(const char* path, int32_t w, int32_t h) {
    ObjectTreeNode* n = AddTestCg(path, 1, w, h, 0);
    FillCgPixels(CgRecordOf(n), Pattern);
    return n;
  }
  // Scales "W0/s" (x, y, r, b in pixels) into a new CG "W0/o"; its pixels.
  static Words ScaleInto(int32_t method, int32_t x, int32_t y, int32_t r, int32_t b, int32_t w, int32_t h) {
    // The source is found by path, so a test must create "W0/s" first. The output is made on the
    // first call and reused by later ones in the same tree.
    ObjectTreeNode* s = FindTreeNode(&CgTreeRoot, "W0/s", 0);
    ObjectTreeNode* o = FindTreeNode(&CgTreeRoot, "W0/o", 0);
    if (!o) o = AddTestCg("W0/o", 2, 1, 1, 0x11223344);
    // ScaleCg takes hundredths of a pixel, hence the factor 100. The right and bottom edges are
    // inclusive: 0 to 1100 spans 12 columns.
    EXPECT_EQ(ScaleCg(s, o, x * 100, y * 100, r * 100, b * 100, w * 100, h * 100, 1, method), 0);
    EXPECT_EQ(CgRecordOf(o)->width, w);
    EXPECT_EQ(CgRecordOf(o)->height, h);
    return CgPixelWords(CgRecordOf(o));
  }

  uint8_t saved_sse_ = 0, saved_allow_ = 1;
  kxt::ErrorWatch errors_;
};

// Source size, then the rectangle with inclusive r and b, then the target size, all in whole
// pixels.
struct Geometry {
  int32_t sw, sh, x, y, r, b, w, h;
};
// Reductions, enlargements, and rectangles reaching past each edge.
constexpr Geometry kGeometries[] = {
    {12, 9, 0, 0, 11, 8, 5, 4},  {7, 5, 0, 0, 6, 4, 11, 8},   {16, 16, 2, 3, 13, 12, 6, 5},
    {10, 8, -3, -2, 9, 7, 7, 6}, {10, 8, 4, 3, 15, 12, 9, 7}, {1, 1, 0, 0, 0, 0, 3, 2},
};

TEST_F(CgScaleTest, BicubicAndLanczosFollowTheirTapFormulas) {
  for (const Geometry& g : kGeometries) {
    for (const bool lanczos : {false, true}) {
      SCOPED_TRACE(testing::Message() << g.sw << "x" << g.sh << " -> " << g.w << "x" << g.h << " lanczos " << lanczos);
      // The source path repeats for each geometry, so the tree is rebuilt before the next picture
      // is added.
      ClearTestCgTree();
      ResetTestCgTree(640, 480);
      AddTestCgFolder("W0", 1, 64, 64);
      Source("W0/s", g.sw, g.sh);
      const Words src = CgPixelWords(CgRecordOf(FindTreeNode(&CgTreeRoot, "W0/s", 0)));
      EXPECT_EQ(ScaleInto(lanczos ? kScaleLanczos2 : kScaleBicubic, g.x, g.y, g.r, g.b, g.w, g.h),
                FilteredReference(src, g.sw, g.sh, g.x, g.y, g.r, g.b, g.w, g.h, lanczos));
    }
  }
}

// Each channel is colour * ws / ws, which is exact. This holds at the borders too, because a
// dropped tap is missing from both sums.
TEST_F(CgScaleTest, BicubicOfAUniformColourIsThatColour) {
  AddTestCg("W0/s", 1, 9, 7, 0x80A0B0C0);
  const Words out = ScaleInto(kScaleBicubic, 0, 0, 8, 6, 20, 15);
  for (uint32_t v : out) ASSERT_EQ(v, 0x80A0B0C0u);
}

TEST_F(CgScaleTest, KernelsAtTheirDefiningPoints) {
  EXPECT_EQ(Sinc(0), 1.0);
  // sin(pi / 2) / (pi / 2) is 2 / pi.
  EXPECT_NEAR(Sinc(0.5), 2 / 3.1415926535, 1e-12);
  EXPECT_EQ(Lanczos2Kernel(3.0), 0.0);
  // Between 2 and 3 the product is not cut off.
  EXPECT_NE(Lanczos2Kernel(2.5), 0.0);
  // The true value is 0, but a shortened pi leaves a tiny remainder, so the check allows a
  // tolerance.
  EXPECT_NEAR(Lanczos2Kernel(1.0), 0.0, 1e-9);
}

// Reference of methods 41 to 43 and 44, written from their descriptions.
Words ReduceReference(int32_t method, const Words& src, int32_t sw, int32_t sh, int32_t x, int32_t y, int32_t r,
                      int32_t b, int32_t w, int32_t h, bool rounding) {
  const int64_t spw = r - x + 1, sph = b - y + 1;
  // Starts out transparent; target pixels that the loops skip stay that way.
  Words out(size_t(w) * h, 0);
  auto px = [&](int64_t cx, int64_t cy) { return PixelOf(src, sw, cy * sw + cx); };
  if (method == 44) {
    // The block side comes from the widths alone, not from the rectangle or the heights: 24 to 7
    // gives 3.
    const int64_t k = sw / w;
    for (int32_t j = 0; j < h; ++j) {
      for (int32_t i = 0; i < w; ++i) {
        const int64_t bx = x + k * i, by = y + k * j;
        // A block that is only partly inside is skipped, not averaged over fewer pixels. With x =
        // -4 and k = 3, columns 0 and 1 start at -4 and -1 and stay empty; column 2 starts at 2.
        if (bx < 0 || by < 0 || bx + k > sw || by + k > sh) continue;
        int64_t sum[4] = {0, 0, 0, 0};
        for (int64_t v = 0; v < k; ++v)
          for (int64_t u = 0; u < k; ++u)
            for (int c = 0; c < 4; ++c) sum[c] += px(bx + u, by + v).c[c];
        int32_t c4[4];
        for (int c = 0; c < 4; ++c) c4[c] = int32_t(sum[c] / (k * k));
        out[size_t(j) * w + i] = Pack(c4);
      }
    }
    return out;
  }
  // Sub-sample positions per target pixel along each axis.
  const int per = method == 42 ? 4 : 2;
  // Method 41 keeps 8 fraction bits, while the others go straight to whole source pixels. For w =
  // 7 over 24 columns, sub-sample 3 is 1316 in method 41 (column 5 and 36/256), and 3 * 24 / 14 =
  // 5 in method 43.
  auto col = [&](int64_t k) { return method == 41 ? (k * 65536 / (per * w)) * spw / 256 : k * spw / (per * w); };
  auto row = [&](int64_t k) { return method == 41 ? (k * 65536 / (per * h)) * sph / 256 : k * sph / (per * h); };
  const int shift = method == 41 ? 8 : 0;
  // A column is valid with all of its sub-samples inside, a row with its first one inside.
  const int last_col_entry = method == 42 ? 2 : 1;
  // Returns a half-open range [f, e): f skips entries whose first sample lies before the picture,
  // and e stops at the first entry whose checked sample reaches its end. For columns of method 42
  // the checked sample is entry 2, because only entries 0 and 2 are read.
  auto valid = [&](auto map, int32_t n, int64_t base, int64_t size, int last) {
    int32_t f = 0;
    while (f < n && base + (map(int64_t(f) * per) >> shift) < 0) ++f;
    int32_t e = f;
    while (e < n && base + (map(int64_t(e) * per + last) >> shift) < size) ++e;
    return std::pair<int32_t, int32_t>(f, e);
  };
  const auto [c0, c1] = valid(col, w, x, sw, last_col_entry);
  const auto [r0, r1] = valid(row, h, y, sh, 0);
  for (int32_t j = r0; j < r1; ++j) {
    for (int32_t i = c0; i < c1; ++i) {
      int32_t c4[4] = {0, 0, 0, 0};
      if (method == 41) {
        // Method 41 leaves the last two valid rows and the last valid column transparent.
        if (j >= r1 - 2 || i >= c1 - 1) continue;
        for (int sj = 0; sj < 2; ++sj) {
          for (int si = 0; si < 2; ++si) {
            const int64_t rm = row(2 * j + sj), cm = col(2 * i + si);
            const int64_t sy = y + (rm >> 8), sx = x + (cm >> 8);
            // The second row and column of the interpolation are held at the picture's edge, so
            // nothing past it is read.
            const int64_t sy1 = std::min<int64_t>(sy + 1, sh - 1), sx1 = std::min<int64_t>(sx + 1, sw - 1);
            const int32_t fy = int32_t(rm & 255), fx = int32_t(cm & 255);
            for (int c = 0; c < 4; ++c) {
              // Blends across first, then down. The shift rounds negative steps downwards: from 10
              // to 5 at fraction 128 the step is -640 >> 8 = -3, giving 7.
              const int32_t t = px(sx, sy).c[c] + (((px(sx1, sy).c[c] - px(sx, sy).c[c]) * fx) >> 8);
              const int32_t u = px(sx, sy1).c[c] + (((px(sx1, sy1).c[c] - px(sx, sy1).c[c]) * fx) >> 8);
              c4[c] += t + (((u - t) * fy) >> 8);
            }
          }
        }
        for (int c = 0; c < 4; ++c) c4[c] >>= 2;
      } else if (method == 42) {
        // The last valid row is only known to have its first source row inside, so it averages 2
        // samples (shift 1). Other rows average 4 rows of 2 samples (shift 3).
        const bool last = j == r1 - 1;
        for (int k = 0; k < (last ? 1 : 4); ++k) {
          for (int e : {0, 2}) {
            for (int c = 0; c < 4; ++c) c4[c] += px(x + col(4 * i + e), y + row(4 * j + k)).c[c];
          }
        }
        for (int c = 0; c < 4; ++c) c4[c] >>= last ? 1 : 3;
      } else {
        const Px p00 = px(x + col(2 * i), y + row(2 * j)), p01 = px(x + col(2 * i + 1), y + row(2 * j));
        // As in method 42, the last valid row uses its first source row only.
        if (j == r1 - 1) {
          for (int c = 0; c < 4; ++c) c4[c] = (p00.c[c] + p01.c[c]) >> 1;
        } else {
          const Px p10 = px(x + col(2 * i), y + row(2 * j + 1)), p11 = px(x + col(2 * i + 1), y + row(2 * j + 1));
          for (int c = 0; c < 4; ++c) {
            // Chained rounding averages do not weigh samples equally: p11 counts half, p10 a
            // quarter, p00 and p01 an eighth each. For samples 0, 0, 0, 100 the chain gives 50 and
            // the plain mean 25.
            c4[c] = rounding ? (((((p00.c[c] + p01.c[c] + 1) >> 1) + p10.c[c] + 1) >> 1) + p11.c[c] + 1) >> 1
                             : (p00.c[c] + p01.c[c] + p10.c[c] + p11.c[c]) >> 2;
          }
        }
      }
      out[size_t(j) * w + i] = Pack(c4);
    }
  }
  return out;
}

TEST_F(CgScaleTest, ReductionsFollowTheirSampleFormulas) {
  constexpr Geometry kReductions[] = {
      {24, 18, 0, 0, 23, 17, 7, 5},
      {20, 20, 3, 2, 19, 17, 4, 4},
      {16, 12, -4, -2, 15, 11, 5, 4},
      {16, 12, 2, 2, 21, 19, 6, 5},
  };
  for (const Geometry& g : kReductions) {
    for (const int32_t method : {41, 42, 43, 44}) {
      for (const uint8_t sse : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "method " << method << " sse " << int(sse) << " " << g.sw << "x" << g.sh
                                        << " -> " << g.w << "x" << g.h);
        // The processor flag stays on, so AllowSse alone selects the variant. In the reference
        // this changes only method 43; the other three must give the same pixels both ways.
        CpuFeatureFlags.sse = 1;
        AllowSse = sse;
        ClearTestCgTree();
        ResetTestCgTree(640, 480);
        AddTestCgFolder("W0", 1, 64, 64);
        Source("W0/s", g.sw, g.sh);
        const Words src = CgPixelWords(CgRecordOf(FindTreeNode(&CgTreeRoot, "W0/s", 0)));
        EXPECT_EQ(ScaleInto(method, g.x, g.y, g.r, g.b, g.w, g.h),
                  ReduceReference(method, src, g.sw, g.sh, g.x, g.y, g.r, g.b, g.w, g.h, sse != 0));
      }
    }
  }
}

TEST_F(CgScaleTest, AReductionRowCountsWhileItsFirstSourceRowIsInside) {
  // Five rows of blue 40 x row, reduced from a rectangle three rows taller than the picture.
  ObjectTreeNode* s = AddTestCg("W0/s", 1, 4, 5, 0);
  FillCgPixels(CgRecordOf(s), [](int32_t, int32_t y) { return 0xFF000000u | uint32_t(40 * y); });
  struct Case {
    int32_t method, w, h;
    std::vector<uint32_t> blue;  // per target row, column 0
  } cases[] = {
      // Rows 0+1, 2+3, then row 4 alone (the last valid row averages its first source row), then none.
      {43, 2, 4, {20, 100, 160, 0}},
      {42, 1, 2, {60, 160}},
      // The last two valid rows are left: only row 0 is written.
      {41, 2, 4, {20, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // The rectangle covers rows 0 to 7 of a five-row picture. With method 43, target rows start at
    // source rows 0, 2, 4 and 6, so the third is still valid and the fourth is not.
    const Words out = ScaleInto(c.method, 0, 0, 3, 7, c.w, c.h);
    for (int32_t j = 0; j < c.h; ++j) EXPECT_EQ(out[size_t(j) * c.w] & 0xFF, c.blue[size_t(j)]) << j;
  }
}

TEST_F(CgScaleTest, ScalersOverTheWorkersMatchTheirReferences) {
  // A global, set back to 16384 at the end of the test once the workers have stopped.
  SmallPixelJobLimit = 0;
  ASSERT_EQ(StartPixelWorkers(2), 0);
  Source("W0/s", 64, 40);
  const Words src = CgPixelWords(CgRecordOf(FindTreeNode(&CgTreeRoot, "W0/s", 0)));
  // These widths give block sides 2, 4, 3 and 12, with target heights 20, 10, 13 and 3.
  for (const int32_t w : {32, 16, 21, 5}) {
    SCOPED_TRACE(w);
    EXPECT_EQ(ScaleInto(44, 0, 0, 63, 39, w, 40 / (64 / w)),
              ReduceReference(44, src, 64, 40, 0, 0, 63, 39, w, 40 / (64 / w), false));
  }
  // The filtered scalers hand their rows to the workers too.
  for (const bool lanczos : {false, true}) {
    EXPECT_EQ(ScaleInto(lanczos ? kScaleLanczos2 : kScaleBicubic, -2, 1, 60, 41, 90, 53),
              FilteredReference(src, 64, 40, -2, 1, 60, 41, 90, 53, lanczos));
  }
  StopPixelWorkers();
  SmallPixelJobLimit = 16384;
}

TEST_F(CgScaleTest, ReductionOnlyMethodsLeaveAnEnlargementTransparent) {
  Source("W0/s", 4, 4);
  // The target is 8x8 from a 4x4 source, twice the size each way; the call still succeeds but
  // yields only zeros.
  for (const int32_t method : {41, 42, 43}) {
    const Words out = ScaleInto(method, 0, 0, 3, 3, 8, 8);
    EXPECT_EQ(out, Words(64, 0u)) << method;
  }
  // A method no scaler handles gives a transparent picture, never old memory.
  EXPECT_EQ(ScaleInto(22, 0, 0, 3, 3, 6, 6), Words(36, 0u));
}

TEST_F(CgScaleTest, NearestMapsEachTargetPixelToItsSourcePixel) {
  Source("W0/s", 10, 6);
  const Words src = CgPixelWords(CgRecordOf(FindTreeNode(&CgTreeRoot, "W0/s", 0)));
  const Words out = ScaleInto(kScaleNearest, 0, 0, 9, 5, 4, 3);
  for (int32_t j = 0; j < 3; ++j) {
    for (int32_t i = 0; i < 4; ++i) {
      // The step is a truncated 16.16 ratio. From 10 to 4 columns it is 2.5, picking columns 0, 2,
      // 5 and 7; from 6 to 3 rows it picks rows 0, 2 and 4.
      const uint32_t sx = (uint32_t(i) * ((10 * 65536) / 4)) >> 16, sy = (uint32_t(j) * ((6 * 65536) / 3)) >> 16;
      EXPECT_EQ(out[size_t(j) * 4 + i], src[sy * 10 + sx]);
    }
  }
}

TEST_F(CgScaleTest, BilinearFollowsTheSseSwitch) {
  Source("W0/s", 30, 20);
  const CgRecord* s = CgRecordOf(FindTreeNode(&CgTreeRoot, "W0/s", 0));
  for (const uint8_t allow : {0, 1}) {
    SCOPED_TRACE(int(allow));
    CpuFeatureFlags.sse = 1;
    AllowSse = allow;
    // The buffer has one row and 64 bytes more than the 13x9 result needs; only the bytes of the
    // result are compared.
    std::vector<uint8_t> want(size_t(13) * 4 * 10 + 64, 0);
    if (allow) {
      ScaleBilinearSimdMT(want.data(), s->pixels, 150, 120, 2850, 1890, 30, 20, 1300, 900);
    } else {
      ScaleBilinear(want.data(), s->pixels, 150, 120, 2850, 1890, 30, 20, 1300, 900);
    }
    ObjectTreeNode* o = AddTestCg(allow ? "W0/b1" : "W0/b0", 3, 1, 1, 0);
    // Calls ScaleCg directly because the rectangle has fractions, from (1.5, 1.2) to (28.5, 18.9),
    // which ScaleInto cannot express.
    ASSERT_EQ(ScaleCg(FindTreeNode(&CgTreeRoot, "W0/s", 0), o, 150, 120, 2850, 1890, 1300, 900, 1, kScaleBilinear), 0);
    ASSERT_EQ(CgRecordOf(o)->width, 13);
    ASSERT_EQ(CgRecordOf(o)->height, 9);
    EXPECT_EQ(std::memcmp(CgRecordOf(o)->pixels, want.data(), size_t(13) * 9 * 4), 0);
  }
}

TEST_F(CgScaleTest, InPlaceScalingEqualsScalingIntoANewCg) {
  for (const int32_t method : {10, 21, 31, 41, 42, 43, 44, 51}) {
    SCOPED_TRACE(method);
    ClearTestCgTree();
    ResetTestCgTree(640, 480);
    AddTestCgFolder("W0", 1, 64, 64);
    ObjectTreeNode* s = Source("W0/s", 20, 16);
    // This has to run first, since the in-place call replaces the source's pixels.
    const Words other = ScaleInto(method, 0, 0, 19, 15, 10, 8);
    ASSERT_EQ(ScaleCg(s, nullptr, 0, 0, 1900, 1500, 1000, 800, 0, method), 0);
    EXPECT_EQ(CgPixelWords(CgRecordOf(s)), other);
  }
}

TEST_F(CgScaleTest, OutputBuffersAreReusedOnlyWhenTheyCanBe) {
  ObjectTreeNode* s = Source("W0/s", 100, 100);
  ObjectTreeNode* same = AddTestCg("W0/same", 2, 50, 50, 0);
  uint8_t* before = CgRecordOf(same)->pixels;
  // The output is already 50x50, so the pixel pointer must not change.
  ASSERT_EQ(ScaleCg(s, same, 0, 0, 9900, 9900, 5000, 5000, 1, 43), 0);
  EXPECT_EQ(CgRecordOf(same)->pixels, before);

  ObjectTreeNode* kept = AddTestCg("W0/kept", 3, 200, 200, 0);
  // With keep_buffer set, the 200x200 buffer also serves the smaller 100x100 result: the pointer
  // stays and only the recorded size shrinks.
  CgRecordOf(kept)->keep_buffer = 1;
  before = CgRecordOf(kept)->pixels;
  ASSERT_EQ(ScaleCg(s, kept, 0, 0, 9900, 9900, 10000, 10000, 1, 10), 0);
  EXPECT_EQ(CgRecordOf(kept)->pixels, before);
  EXPECT_EQ(CgRecordOf(kept)->width, 100);

  // An output sharing the source's record never scales into the buffer it reads.
  CgRecord* src = CgRecordOf(s);
  // Computed before the shared call below, which overwrites the source.
  const Words want = ScaleInto(31, 0, 0, 99, 99, 100, 100);
  // Same size: an aliasing output must still get a fresh buffer.
  ObjectTreeNode* shared = CreateTreeNode(&CgTreeRoot, "W0/shared", 0, 4);
  AttachCgRecord(shared, src);
  ASSERT_EQ(ScaleCg(s, shared, 0, 0, 9900, 9900, 10000, 10000, 1, 31), 0);
  // Both nodes hold the same record, so the result is read through the source's pointer.
  EXPECT_EQ(CgPixelWords(src), want);

  // An output without pixels is never "already this size".
  ObjectTreeNode* empty = AddTestCg("W0/empty", 5, 1, 1, 0);
  FreeCgPixels(CgRecordOf(empty)->pixels);
  CgRecordOf(empty)->pixels = nullptr;
  // The recorded size is made to match the 10x10 request, so that only the missing pixels can
  // force a new buffer.
  CgRecordOf(empty)->width = 10;
  CgRecordOf(empty)->height = 10;
  ASSERT_EQ(ScaleCg(s, empty, 0, 0, 9900, 9900, 1000, 1000, 1, 10), 0);
  ASSERT_NE(CgRecordOf(empty)->pixels, nullptr);
}

TEST_F(CgScaleTest, RefusedAndEmptyRequests) {
  ObjectTreeNode* s = Source("W0/s", 8, 8);
  ObjectTreeNode* o = AddTestCg("W0/o", 2, 3, 3, 0x01020304);
  const Words before = CgPixelWords(CgRecordOf(o));
  // Inverted rectangle, zero target, and a rectangle beyond what a map can span: nothing happens.
  EXPECT_EQ(ScaleCg(s, o, 700, 0, 100, 700, 400, 400, 1, 10), 0);
  // A width of 50 hundredths comes to zero whole pixels.
  EXPECT_EQ(ScaleCg(s, o, 0, 0, 700, 700, 50, 400, 1, 10), 0);
  EXPECT_EQ(ScaleCg(s, o, 0, 0, int64_t{1} << 40, 700, 400, 400, 1, 31), 0);
  EXPECT_EQ(CgPixelWords(CgRecordOf(o)), before);
  // These three requests are passed over quietly: they return 0 and report no error code, unlike
  // the oversized ones below.
  EXPECT_EQ(errors_.FirstCode(), 0);
  // A side over 8192: the size notice and 100010; the output keeps its pixels.
  EXPECT_EQ(ScaleCg(s, o, 0, 0, 700, 700, 819300, 400, 1, 10), -1);
  EXPECT_EQ(errors_.FirstCode(), 100010);
  errors_.Reset();
  // 819300 hundredths is 8193 pixels, one over the limit, tested here for the height after the
  // width above.
  EXPECT_EQ(ScaleCg(s, o, 0, 0, 700, 700, 400, 819300, 1, 10), -1);
  EXPECT_EQ(errors_.FirstCode(), 100010);
  EXPECT_EQ(CgPixelWords(CgRecordOf(o)), before);
  // A source without pixels does nothing.
  FreeCgPixels(CgRecordOf(s)->pixels);
  // Cleared after the free because the record stays in the tree and would otherwise point to
  // released memory.
  CgRecordOf(s)->pixels = nullptr;
  errors_.Reset();
  EXPECT_EQ(ScaleCg(s, o, 0, 0, 700, 700, 400, 400, 1, 10), 0);
  EXPECT_EQ(CgPixelWords(CgRecordOf(o)), before);
}

}  // namespace

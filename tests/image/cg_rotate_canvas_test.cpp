// Rotation by whole degrees with both methods, cropping to the opaque area and canvas margins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphics/pixel_kernels.h"
#include "image/cg_canvas.h"
#include "image/cg_rotate.h"
#include "image/image_test_util.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

using Words = std::vector<uint32_t>;

// Puts x in the low byte and y in the next, with full alpha, so a misplaced pixel shows which
// source position it came from: (3, 2) gives 0xFF000203. Coordinates must stay below 256, or x
// would run into y.
uint32_t Numbered(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(y) << 8 | uint32_t(x); }

// The rotation's sampling written out: 16.16 positions, floor (method 11) or truncation (12).
Words RotateReference(const Words& src, int32_t w, int32_t h, int32_t angle, int32_t method, const Words& before) {
  // The C++ remainder keeps the sign, so negative angles need one turn added: -145 becomes 215,
  // while 450 has already become 90.
  int32_t a = angle % 360;
  if (a < 0) a += 360;
  const double t = a * 3.1415926535 / 180;
  // Rounding matters at quarter turns: the shortened pi leaves a tiny cosine at 90 degrees, which
  // lround turns into exactly 0.
  const int64_t s = std::lround(65536 * std::sin(t)), c = std::lround(65536 * std::cos(t));
  const int64_t cx = w / 2, cy = h / 2;
  Words out = before;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // The mapping runs backwards, from target to source, so no target pixel is missed or hit
      // twice. At 90 degrees in a 20x10 picture the centre is (10, 5), and target (10, 0) reads
      // source (15, 5).
      const int64_t u = c * (x - cx) - s * (y - cy) + 65536 * cx;
      const int64_t v = s * (x - cx) + c * (y - cy) + 65536 * cy;
      // The two roundings differ just below zero: u = -1 gives column -1 by shifting, which is
      // outside, but column 0 by division, which is inside.
      const int64_t sx = method == 11 ? u >> 16 : u / 65536, sy = method == 11 ? v >> 16 : v / 65536;
      if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
        out[size_t(y) * w + x] = src[size_t(sy) * w + sx];
      } else if (method == 11) {
        out[size_t(y) * w + x] = 0;
      }
    }
  }
  return out;
}

class CgTransformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallPixelKernels(1);
    ResetTestCgTree(640, 480);
    AddTestCgFolder("W0", 1, 256, 256);
  }
  void TearDown() override { ClearTestCgTree(); }

  // The zero fill is overwritten at once, so each pixel of the returned CG carries its own
  // coordinates.
  static ObjectTreeNode* Picture(const char* path, int32_t w, int32_t h) {
    ObjectTreeNode* n = AddTestCg(path, 1, w, h, 0);
    FillCgPixels(CgRecordOf(n), Numbered);
    return n;
  }

  kxt::ErrorWatch errors_;
};

TEST_F(CgTransformTest, RotationByEachAngleAndMethod) {
  // The list mixes quarter turns, angles beyond one turn, negative angles, and two (33 and -145)
  // whose sine and cosine are not whole numbers.
  for (const int32_t angle : {0, 90, 180, 270, 360, 450, -90, 33, -145}) {
    for (const int32_t method : {11, 12}) {
      SCOPED_TRACE(testing::Message() << "angle " << angle << " method " << method);
      // Each combination rebuilds the tree, because the paths repeat and the in-place call below
      // overwrites the source.
      ClearTestCgTree();
      ResetTestCgTree(640, 480);
      AddTestCgFolder("W0", 1, 256, 256);
      ObjectTreeNode* s = Picture("W0/s", 20, 10);
      const Words src = CgPixelWords(CgRecordOf(s));
      // Into an output of equal size: method 12 keeps its old pixels where no source pixel lands.
      ObjectTreeNode* o = AddTestCg("W0/o", 2, 20, 10, 0x55667788);
      const Words before = CgPixelWords(CgRecordOf(o));
      ASSERT_EQ(RotateCg(s, o, 0, 0, 0, 0, angle, 1, method), 0);
      Words want = RotateReference(src, 20, 10, angle, method, before);
      if (angle % 360 == 0) want = src;
      // A half turn is expected as an exact flip, not as the formula gives it: about centre column
      // 10, target column 0 would map to column 20, outside the picture, whereas the flip takes
      // column 19.
      if ((angle % 360 + 360) % 360 == 180) {
        for (int32_t y = 0; y < 10; ++y)
          for (int32_t x = 0; x < 20; ++x) want[size_t(y) * 20 + x] = src[size_t(9 - y) * 20 + (19 - x)];
      }
      EXPECT_EQ(CgPixelWords(CgRecordOf(o)), want);
      // Multiples of 180 degrees fill the whole canvas, so no alpha is needed; other angles set
      // the flag.
      EXPECT_EQ(CgRecordOf(o)->has_alpha, angle % 180 == 0 ? 0 : 1);
      // In place: a new buffer, transparent where nothing lands, with either method.
      ASSERT_EQ(RotateCg(s, nullptr, 0, 0, 0, 0, angle, 0, method), 0);
      // The reference starts from 200 zeroed words here (20 x 10), since in-place work has no old
      // output to show through. Whole and half turns keep the expectation from above.
      if (angle % 360 != 0 && (angle % 360 + 360) % 360 != 180)
        want = RotateReference(src, 20, 10, angle, method, Words(200, 0u));
      EXPECT_EQ(CgPixelWords(CgRecordOf(s)), want);
    }
  }
}

TEST_F(CgTransformTest, QuarterTurnOfAWideCgKeepsItsCanvas) {
  ObjectTreeNode* s = Picture("W0/s", 200, 100);
  ASSERT_EQ(RotateCg(s, nullptr, 0, 0, 0, 0, 90, 0, 11), 0);
  const CgRecord* r = CgRecordOf(s);
  EXPECT_EQ(r->width, 200);
  EXPECT_EQ(r->height, 100);
  EXPECT_EQ(r->has_alpha, 1);
  // At 90 degrees the source row is x - 50, so only columns 50 to 149 receive pixels: x = 10 asks
  // for row -40 and x = 189 for row 139, while x = 100 reads row 50.
  EXPECT_EQ(CgPixel(r, 10, 50), 0u);
  EXPECT_EQ(CgPixel(r, 189, 50), 0u);
  EXPECT_EQ(CgPixel(r, 100, 50) >> 24, 0xFFu);
  // Methods other than 11 and 12 leave a zeroed canvas; an output of another size gets a new buffer.
  ObjectTreeNode* o = AddTestCg("W0/o", 2, 3, 7, 0xFFFFFFFF);
  ASSERT_EQ(RotateCg(s, o, 0, 0, 0, 0, 90, 1, 13), 0);
  EXPECT_EQ(CgRecordOf(o)->width, 200);
  EXPECT_EQ(CgRecordOf(o)->height, 100);
  EXPECT_EQ(CgPixelWords(CgRecordOf(o)), Words(200 * 100, 0u));
  // The transposed size is not "the same size": widths and heights compare separately.
  ObjectTreeNode* t = AddTestCg("W0/t", 3, 100, 200, 0xFFFFFFFF);
  ASSERT_EQ(RotateCg(s, t, 0, 0, 0, 0, 0, 1, 11), 0);
  EXPECT_EQ(CgRecordOf(t)->width, 200);
  // The source still holds the result of the first, in-place turn, and angle 0 must copy that
  // exactly.
  EXPECT_EQ(CgPixelWords(CgRecordOf(t)), CgPixelWords(r));
}

TEST_F(CgTransformTest, CropKeepsTheOpaqueBoxOnTheChosenSides) {
  // The sides value is a bit set: 1 cuts the right, 2 the left, 4 the bottom and 8 the top. So 10
  // cuts left and top, leaving 70x90 from (30, 10).
  struct Case {
    int32_t sides;
    int32_t left, top, width, height;
  } cases[] = {
      {15, 30, 10, 10, 10}, {8, 0, 10, 100, 90}, {4, 0, 0, 100, 20},   {2, 30, 0, 70, 100},
      {1, 0, 0, 40, 100},   {0, 0, 0, 100, 100}, {10, 30, 10, 70, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sides);
    ClearTestCgTree();
    ResetTestCgTree(640, 480);
    AddTestCgFolder("W0", 1, 256, 256);
    ObjectTreeNode* s = AddTestCg("W0/s", 1, 100, 100, 0);
    CgRecord* r = CgRecordOf(s);
    FillCgPixels(r, [](int32_t x, int32_t y) {
      const bool opaque = x >= 30 && x <= 39 && y >= 10 && y <= 19;
      // Alpha 0x80 must already count as part of the box. Pixels outside keep their coordinates
      // under zero alpha, so the comparison also checks the transparent parts that stay.
      return (opaque ? 0x80000000u : 0u) | uint32_t(y) << 8 | uint32_t(x);
    });
    // A non-zero position shows that cropping leaves x and y alone, even when it cuts the left or
    // top.
    r->x = 7;
    r->y = 9;
    const Words src = CgPixelWords(r);
    ASSERT_EQ(CropCg(s, nullptr, 0, c.sides), 0);
    ASSERT_EQ(r->width, c.width);
    ASSERT_EQ(r->height, c.height);
    EXPECT_EQ(r->x, 7);
    EXPECT_EQ(r->y, 9);
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x)
        ASSERT_EQ(CgPixel(r, x, y), src[size_t(y + c.top) * 100 + x + c.left]) << x << "," << y;
  }
}

TEST_F(CgTransformTest, CropOfATransparentCgLeavesIt) {
  // The colour is white but the alpha is 0, so this fails if the crop looks at colour instead of
  // alpha.
  ObjectTreeNode* s = AddTestCg("W0/s", 1, 5, 4, 0x00FFFFFF);
  ObjectTreeNode* o = AddTestCg("W0/o", 2, 2, 2, 0xFF000000);
  EXPECT_EQ(CropCg(s, o, 1, 15), 0);
  EXPECT_EQ(CropCg(s, nullptr, 0, 15), 0);
  EXPECT_EQ(CgRecordOf(s)->width, 5);
  EXPECT_EQ(CgRecordOf(o)->width, 2);
  EXPECT_EQ(CgPixel(CgRecordOf(o), 0, 0), 0xFF000000u);
}

TEST_F(CgTransformTest, CanvasMarginsAddAndCut) {
  struct Case {
    // Positive margins add and negative ones cut: top -5 with bottom 3 turns height 50 into 48.
    // Any added margin sets has_alpha, while cuts alone leave it 0.
    int64_t left, right, top, bottom;
    int32_t width, height;
    int32_t src_x, src_y;  // where the source's (0, 0) lands (negative: cut)
    uint8_t has_alpha;
  } cases[] = {
      {10, 10, 0, 0, 120, 50, 10, 0, 1},
      {-10, 0, 0, 0, 90, 50, -10, 0, 0},
      {0, 0, -5, 3, 100, 48, 0, -5, 1},
      {-3, -7, -2, -2, 90, 46, -3, -2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.right << "," << c.top << "," << c.bottom);
    ClearTestCgTree();
    ResetTestCgTree(640, 480);
    AddTestCgFolder("W0", 1, 256, 256);
    ObjectTreeNode* s = Picture("W0/s", 100, 50);
    ASSERT_EQ(ResizeCanvas(s, nullptr, 0, c.left, c.right, c.top, c.bottom), 0);
    const CgRecord* r = CgRecordOf(s);
    ASSERT_EQ(r->width, c.width);
    ASSERT_EQ(r->height, c.height);
    EXPECT_EQ(r->has_alpha, c.has_alpha);
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        const int32_t sx = x - c.src_x, sy = y - c.src_y;
        const bool inside = sx >= 0 && sx < 100 && sy >= 0 && sy < 50;
        // Added area is grey with zero alpha, not plain zero.
        ASSERT_EQ(CgPixel(r, x, y), inside ? Numbered(sx, sy) : 0x00808080u) << x << "," << y;
      }
    }
  }
}

TEST_F(CgTransformTest, CanvasRefusals) {
  ObjectTreeNode* s = Picture("W0/s", 100, 50);
  // The width would be 100 - 60 - 60 = -20. This refusal gives a notice but no error code, unlike
  // the next one, where 100 + 8100 = 8200 is too wide.
  EXPECT_EQ(ResizeCanvas(s, nullptr, 0, -60, -60, 0, 0), -1);
  EXPECT_EQ(errors_.FirstCode(), 0);
  ASSERT_FALSE(TheFakeNotices.Take().empty());
  EXPECT_EQ(ResizeCanvas(s, nullptr, 0, 0, 8100, 0, 0), -1);
  EXPECT_EQ(errors_.FirstCode(), 100010);
  errors_.Reset();
  // Margins near the 64-bit limits neither wrap nor pass.
  EXPECT_EQ(ResizeCanvas(s, nullptr, 0, INT64_MAX, INT64_MAX, 0, 0), -1);
  EXPECT_EQ(ResizeCanvas(s, nullptr, 0, INT64_MIN, 0, 0, 0), -1);
  // After all four refusals the source must keep its size and its first pixel.
  EXPECT_EQ(CgRecordOf(s)->width, 100);
  EXPECT_EQ(CgPixelWords(CgRecordOf(s))[0], Numbered(0, 0));
}

}  // namespace

// Pixel filters: the values each filter gives, the rectangle and output rules of the dispatcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "graphics/pixel_kernels.h"
#include "platform/charged_block.h"
#include "image/image_test_util.h"
#include "image/pixel_filters.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

using Words = std::vector<uint32_t>;

// Packs to 0xAARRGGBB without masking, so each argument must stay within 0..255 or it spills into
// the next channel: Rgb(1, 2, 3, 0x40) is 0x40010203.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0xFF) { return a << 24 | r << 16 | g << 8 | b; }

class PixelFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallPixelKernels(1);
    ResetTestCgTree(640, 480);
    AddTestCgFolder("W0", 1, 256, 256);
  }
  void TearDown() override { ClearTestCgTree(); }

  // One pixel of colour `in` through filter `code` with `param`; the resulting pixel.
  static uint32_t OnePixel(int32_t code, uint32_t in, int32_t param) {
    // The first call in a test creates the 1 x 1 CG and later calls find it again, so a table of
    // cases can run through one node.
    ObjectTreeNode* n = FindTreeNode(&CgTreeRoot, "W0/p", 0);
    if (!n) n = AddTestCg("W0/p", 1, 1, 1, 0);
    // The pixel is written afresh before each filter, because with no output node the previous
    // call left its result in this same CG.
    SetCgPixel(CgRecordOf(n), 0, 0, in);
    // The rectangle's corners are inclusive: 0, 0, 0, 0 covers exactly one pixel.
    EXPECT_EQ(ApplyPixelFilter(code, n, nullptr, 0, 0, 0, 0, param, 0, 0), 0);
    return CgPixel(CgRecordOf(n), 0, 0);
  }

  kxt::ErrorWatch errors_;
};

TEST_F(PixelFilterTest, PerPixelValues) {
  struct Case {
    const char* what;
    int32_t code;
    uint32_t in;
    int32_t param;
    // Brightness adds param - 128 and clamps: with 256, 10 becomes 138 and 200 + 128 = 328 becomes
    // 255. Colour balance packs one level per channel as 0xRRGGBB, where 0x80 means no change, so
    // 0xFF8000 raises red, keeps green at 100 and drives blue from 250 down to 0. Saturation 0
    // collapses the channels to their mean, (10 + 100 + 200) / 3 = 103. Alpha must come through
    // unchanged.
    uint32_t out;
  } cases[] = {
      {"brightness 256", kFilterBrightness, Rgb(10, 200, 255, 0x40), 256, Rgb(138, 255, 255, 0x40)},
      {"brightness 0", kFilterBrightness, Rgb(10, 200, 255), 0, Rgb(0, 72, 127)},
      {"brightness 128", kFilterBrightness, Rgb(1, 2, 3), 128, Rgb(1, 2, 3)},
      {"sepia white", kFilterSepia, Rgb(255, 255, 255, 9), 0, Rgb(255, 254, 210, 9)},
      {"sepia grey", kFilterSepia, Rgb(128, 128, 128), 0, Rgb(145, 127, 83)},
      {"sepia black", kFilterSepia, Rgb(0, 0, 0), 0, Rgb(17, 0, 0)},
      {"balance neutral", kFilterColorBalance, Rgb(7, 100, 250), 0x808080, Rgb(7, 100, 250)},
      {"balance up red", kFilterColorBalance, Rgb(0, 100, 250), 0xFF8000, Rgb(253, 100, 0)},
      {"negative", kFilterNegative, Rgb(0, 100, 255, 3), 0, Rgb(255, 155, 0, 3)},
      {"saturation 128", kFilterSaturation, Rgb(10, 100, 200), 128, Rgb(10, 100, 200)},
      {"saturation 0", kFilterSaturation, Rgb(10, 100, 200), 0, Rgb(103, 103, 103)},
      // g = 103, first k = 128: red (d = 97) limits k to 55 * 128 / 97 = 72, blue (d = -93) to
      // -1280 / -93 = 13, the smallest; then 200 + (97 * 13 >> 7), 100 + (-39 >> 7), 10 + (-1209 >> 7).
      {"saturation 256", kFilterSaturation, Rgb(200, 100, 10), 256, Rgb(209, 99, 0)},
  };
  // EXPECT rather than ASSERT, so that one wrong value does not hide the cases after it; the label
  // tells them apart.
  for (const Case& c : cases) EXPECT_EQ(OnePixel(c.code, c.in, c.param), c.out) << c.what;
}

TEST_F(PixelFilterTest, ThresholdSplitsAtThreeTimesTheLevel) {
  ObjectTreeNode* n = AddTestCg("W0/t", 1, 2, 1, 0);
  // The channel sum is compared with 3 * 128 = 384. This pixel reaches it exactly and turns white;
  // the next sums to 383 and turns black. The different alphas 5 and 6 show that the filter leaves
  // alpha alone.
  SetCgPixel(CgRecordOf(n), 0, 0, Rgb(128, 128, 128, 5));
  SetCgPixel(CgRecordOf(n), 1, 0, Rgb(128, 128, 127, 6));
  ASSERT_EQ(ApplyPixelFilter(kFilterThreshold, n, nullptr, 0, 0, 1, 0, 128, 0, 0), 0);
  EXPECT_EQ(CgPixel(CgRecordOf(n), 0, 0), Rgb(255, 255, 255, 5));
  EXPECT_EQ(CgPixel(CgRecordOf(n), 1, 0), Rgb(0, 0, 0, 6));
}

TEST_F(PixelFilterTest, RectangleFiltersShrinkTheCgWithoutAnOutput) {
  ObjectTreeNode* n = AddTestCg("W0/s", 1, 10, 8, 0);
  // Each colour holds its own coordinates, so a pixel read later tells where it came from.
  FillCgPixels(CgRecordOf(n), [](int32_t x, int32_t y) { return Rgb(x, y, 7); });
  // Inclusive corners give 5 - 2 + 1 = 4 columns and 6 - 3 + 1 = 4 rows. Brightness 128 changes no
  // value, so the new pixel (0, 0) must be the old (2, 3).
  ASSERT_EQ(ApplyPixelFilter(kFilterBrightness, n, nullptr, 2, 3, 5, 6, 128, 0, 0), 0);
  EXPECT_EQ(CgRecordOf(n)->width, 4);
  EXPECT_EQ(CgRecordOf(n)->height, 4);
  EXPECT_EQ(CgPixel(CgRecordOf(n), 0, 0), Rgb(2, 3, 7));
  // Threshold keeps the size and works on the rectangle only.
  ASSERT_EQ(ApplyPixelFilter(kFilterThreshold, n, nullptr, 1, 1, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(CgRecordOf(n)->width, 4);
  // At level 0 every channel sum reaches the limit, so the one pixel inside the rectangle turns
  // white while (0, 0) outside it keeps its colour.
  EXPECT_EQ(CgPixel(CgRecordOf(n), 1, 1), Rgb(255, 255, 255));
  EXPECT_EQ(CgPixel(CgRecordOf(n), 0, 0), Rgb(2, 3, 7));
  // Empty or inverted rectangles do nothing.
  EXPECT_EQ(ApplyPixelFilter(kFilterBrightness, n, nullptr, 3, 0, 1, 3, 200, 0, 0), 0);
  // The left edge 3 lies beyond the right edge 1: the call still returns 0 and the CG is not
  // resized.
  EXPECT_EQ(CgRecordOf(n)->width, 4);
}

TEST_F(PixelFilterTest, BlurOfAOnePixelWideRectangle) {
  ObjectTreeNode* n = AddTestCg("W0/s", 1, 3, 5, 0);
  CgRecord* r = CgRecordOf(n);
  r->has_alpha = 0;
  // Row 2 gets 5 extra green so that the rows do not rise evenly; in an even ramp the average of
  // three rows would equal the middle one and a blur would not show there.
  FillCgPixels(r, [](int32_t x, int32_t y) { return Rgb(x * 100, y * 10 + (y == 2 ? 5 : 0), 3 * y, 0x10 + y); });
  ObjectTreeNode* o = AddTestCg("W0/o", 2, 1, 1, 0);
  // Only column 1 is in the rectangle, and the radius is 1.
  ASSERT_EQ(ApplyPixelFilter(kFilterBlur, n, o, 1, 0, 1, 4, 1, 1, 0), 0);
  const CgRecord* out = CgRecordOf(o);
  ASSERT_EQ(out->width, 1);
  ASSERT_EQ(out->height, 5);
  // Green is 0, 10, 25, 30, 40: each row averages itself and its neighbours inside the column.
  const uint32_t greens[5] = {5, 11, 21, 31, 35};
  // Divisions truncate and the end rows average two values, not three. Green in row 0 is (0 + 10)
  // / 2 = 5 and in row 1 (0 + 10 + 25) / 3 = 11; blue in row 4 is (9 + 12) / 2 = 10.
  const uint32_t blues[5] = {1, 3, 6, 9, 10};
  // Alpha is expected as in the source: row 4 stays 0x14, where averaging it with row 3 would give
  // 0x13.
  for (int32_t y = 0; y < 5; ++y) { EXPECT_EQ(CgPixel(out, 0, y), Rgb(100, greens[y], blues[y], 0x10 + y)) << y; }
}

TEST_F(PixelFilterTest, MosaicBlocksStartFromTheCentreLine) {
  ObjectTreeNode* n = AddTestCg("W0/s", 1, 10, 10, 0);
  FillCgPixels(CgRecordOf(n), [](int32_t x, int32_t y) { return Rgb(x * 10, y * 10, 0, 0x20 + x); });
  ASSERT_EQ(ApplyPixelFilter(kFilterMosaic, n, nullptr, 0, 0, 9, 9, 4, 0, 0), 0);
  const CgRecord* r = CgRecordOf(n);
  // Column blocks [0,1) [1,5) [5,9) [9,10) and the same rows.
  const int32_t col_avg[10] = {0, 25, 25, 25, 25, 65, 65, 65, 65, 90};
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < 10; ++x) {
      ASSERT_EQ(CgPixel(r, x, y), Rgb(col_avg[x], col_avg[y], 0, 0x20 + x)) << x << "," << y;
    }
  }
}

TEST_F(PixelFilterTest, FillsAndTheHasAlphaFlag) {
  ObjectTreeNode* n = AddTestCg("W0/s", 1, 4, 3, Rgb(1, 2, 3, 0x40));
  CgRecordOf(n)->has_alpha = 1;
  // The last argument chooses what is filled. 2 writes alpha only, so the colour 1, 2, 3 survives.
  // Filling the whole CG with alpha 255 also clears has_alpha.
  ASSERT_EQ(ApplyPixelFilter(kFilterFill, n, nullptr, 0, 0, 3, 2, 255, 0, 2), 0);
  EXPECT_EQ(CgRecordOf(n)->has_alpha, 0);
  EXPECT_EQ(CgPixel(CgRecordOf(n), 3, 2), Rgb(1, 2, 3, 0xFF));
  // The same opaque fill on part of the CG sets has_alpha to 1, although every pixel already has
  // alpha 0xFF here.
  ASSERT_EQ(ApplyPixelFilter(kFilterFill, n, nullptr, 1, 1, 2, 2, 255, 0, 2), 0);
  EXPECT_EQ(CgRecordOf(n)->has_alpha, 1);
  // Mode 1 takes the low 24 bits as colour and makes the pixel opaque, dropping the 0x12; mode 3
  // below stores all four bytes as given.
  ASSERT_EQ(ApplyPixelFilter(kFilterFill, n, nullptr, 1, 1, 1, 1, 0x12345678, 0, 1), 0);
  EXPECT_EQ(CgPixel(CgRecordOf(n), 1, 1), 0xFF345678u);
  ASSERT_EQ(ApplyPixelFilter(kFilterFill, n, nullptr, 2, 2, 2, 2, 0x12345678, 0, 3), 0);
  EXPECT_EQ(CgPixel(CgRecordOf(n), 2, 2), 0x12345678u);
  // With an output the whole CG is copied first and only the copy's rectangle is filled.
  ObjectTreeNode* o = AddTestCg("W0/o", 2, 1, 1, 0);
  ASSERT_EQ(ApplyPixelFilter(kFilterFill, n, o, 0, 0, 0, 0, 0x00FF00, 1, 1), 0);
  EXPECT_EQ(CgRecordOf(o)->width, 4);
  EXPECT_EQ(CgPixel(CgRecordOf(o), 0, 0), 0xFF00FF00u);
  EXPECT_EQ(CgPixel(CgRecordOf(o), 2, 2), 0x12345678u);
  EXPECT_EQ(CgPixel(CgRecordOf(n), 0, 0), Rgb(1, 2, 3, 0xFF));
}

TEST_F(PixelFilterTest, FlipAndMirrorOfASubRectangle) {
  ObjectTreeNode* n = AddTestCg("W0/s", 1, 6, 6, 0);
  FillCgPixels(CgRecordOf(n), [](int32_t x, int32_t y) { return Rgb(x, y, 0); });
  ObjectTreeNode* f = AddTestCg("W0/f", 2, 1, 1, 0);
  ObjectTreeNode* m = AddTestCg("W0/m", 3, 1, 1, 0);
  ASSERT_EQ(ApplyPixelFilter(kFilterFlip, n, f, 1, 2, 3, 4, 0, 1, 0), 0);
  ASSERT_EQ(ApplyPixelFilter(kFilterMirror, n, m, 1, 2, 3, 4, 0, 1, 0), 0);
  for (int32_t j = 0; j < 3; ++j) {
    for (int32_t i = 0; i < 3; ++i) {
      // The flip reverses the rectangle's own rows 2..4; the mirror reads across the full width.
      EXPECT_EQ(CgPixel(CgRecordOf(f), i, j), Rgb(1 + i, 4 - j, 0));
      // Mirror columns 0, 1, 2 come from source columns 4, 3, 2, not from the rectangle's own 3,
      // 2, 1.
      EXPECT_EQ(CgPixel(CgRecordOf(m), i, j), Rgb(5 - (1 + i), 2 + j, 0));
    }
  }
}

TEST_F(PixelFilterTest, ShuffleKeepsEachBlocksColoursAndEveryAlpha) {
  ObjectTreeNode* n = AddTestCg("W0/s", 1, 9, 7, 0);
  // The largest alpha is 0x80 + 8 * 7 + 6 = 190, so no channel overflows into its neighbour.
  FillCgPixels(CgRecordOf(n), [](int32_t x, int32_t y) { return Rgb(x * 20, y * 30, x + y, 0x80 + x * 7 + y); });
  const Words before = CgPixelWords(CgRecordOf(n));
  ObjectTreeNode* o = AddTestCg("W0/o", 2, 1, 1, 0);
  ASSERT_EQ(ApplyPixelFilter(kFilterShuffle, n, o, 0, 0, 8, 6, 1, 1, 0), 0);
  EXPECT_EQ(CgPixelWords(CgRecordOf(o)), before) << "fewer than one pass only copies";
  ASSERT_EQ(ApplyPixelFilter(kFilterShuffle, n, nullptr, 0, 0, 8, 6, 6, 0, 0), 0);
  const Words after = CgPixelWords(CgRecordOf(n));
  auto sorted_colours = [](const Words& w) {
    Words c;
    // Alpha is masked off because colours move while alphas stay; comparing whole words would
    // fail.
    for (uint32_t v : w) c.push_back(v & 0xFFFFFF);
    std::sort(c.begin(), c.end());
    return c;
  };
  // Equal sorted lists mean that no colour was lost or doubled, wherever it went. Alpha is then
  // compared position by position.
  EXPECT_EQ(sorted_colours(after), sorted_colours(before));
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i] >> 24, before[i] >> 24);
}

TEST_F(PixelFilterTest, CopyAllTakesOverTheOperandsAttributesAndFreesTheFrameTable) {
  ObjectTreeNode* n = AddTestCg("W0/s", 1, 4, 4, Rgb(9, 8, 7));
  CgRecord* in = CgRecordOf(n);
  in->x = 12;
  in->y = -3;
  in->opacity = 100;
  in->blend_mode = 5;
  in->has_alpha = 1;
  SetCgMaskPath(in, "mask");
  ObjectTreeNode* o = AddTestCg("W0/o", 2, 1, 1, 0);
  CgRecord* out = CgRecordOf(o);
  out->frame_table = static_cast<uint8_t**>(std::calloc(kCgFrameTableSize, sizeof(uint8_t*)));
  // The table is a calloc'ed array of pointers whose first entry owns a charged block. It gives
  // the filter something real to release before it clears the field.
  out->frame_table[0] = static_cast<uint8_t*>(ResizeChargedBlock(nullptr, 64));
  // The rectangle still applies to the pixels, 2 columns by 3 rows, while the attributes are taken
  // from the operand as they are.
  ASSERT_EQ(ApplyPixelFilter(kFilterCopyAll, n, o, 1, 1, 2, 3, 0, 1, 0), 0);
  EXPECT_EQ(out->width, 2);
  EXPECT_EQ(out->height, 3);
  EXPECT_EQ(out->x, 12);
  EXPECT_EQ(out->opacity, 100);
  EXPECT_EQ(out->blend_mode, 5);
  EXPECT_EQ(out->has_alpha, 1);
  EXPECT_STREQ(out->mask_path, "mask");
  EXPECT_EQ(out->frame_table, nullptr);
}

TEST_F(PixelFilterTest, NothingHappensToACgWithoutPixels) {
  ObjectTreeNode* n = AddTestCg("W0/s", 1, 4, 4, 0);
  FreeCgPixels(CgRecordOf(n)->pixels);
  // The pointer is cleared after the free, so that the filter sees a CG without pixels and not a
  // dangling address.
  CgRecordOf(n)->pixels = nullptr;
  ObjectTreeNode* o = AddTestCg("W0/o", 2, 2, 2, 0x01020304);
  EXPECT_EQ(ApplyPixelFilter(kFilterCopy, n, o, 0, 0, 3, 3, 0, 1, 0), 0);
  // The call reports success and leaves the output at its own size and colour; it is neither
  // resized nor emptied.
  EXPECT_EQ(CgRecordOf(o)->width, 2);
  EXPECT_EQ(CgPixel(CgRecordOf(o), 1, 1), 0x01020304u);
}

}  // namespace

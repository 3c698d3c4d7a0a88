// Drawing one CG into another: clipping at the edges, 'over', crossfade and pixel comparison.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/blend_tables.h"
#include "graphics/cg_onto_cg.h"
#include "graphics/dirty_areas.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

using Words = std::vector<uint32_t>;

// Each test gets an empty tree with the folder W0, under which the tests put their CGs by path.
// Kernels and blend tables are set up first because the drawings under test use pixel routines.
class CgOntoCgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallPixelKernels(1);
    FillBlendTables();
    ResetTestCgTree(640, 480);
    AddTestCgFolder("W0", 1, 64, 64);
  }
  void TearDown() override { ClearTestCgTree(); }

  // Makes a CG whose pixels tell where they came from: the low bits hold y * 16 + x, the top byte
  // holds alpha. Numbers repeat for x of 16 and more, where (16, 0) equals (0, 1).
  static ObjectTreeNode* Numbered(const char* path, int64_t order, int32_t w, int32_t h, uint32_t alpha) {
    ObjectTreeNode* n = AddTestCg(path, order, w, h, 0);
    FillCgPixels(CgRecordOf(n), [&](int32_t x, int32_t y) { return alpha << 24 | uint32_t(y * 16 + x); });
    return n;
  }
};

TEST_F(CgOntoCgTest, SourceAboveAndLeftIsDrawnFromItsInside) {
  ObjectTreeNode* s = Numbered("W0/s", 1, 20, 20, 0xFF);
  ObjectTreeNode* t = AddTestCg("W0/t", 2, 4, 4, 0);
  EXPECT_EQ(DrawCgOntoCg(s, t, -10, -10), 0);
  EXPECT_EQ(CgRecordOf(t)->has_alpha, 1);
  // With an offset of -10 in both directions, target pixel (0, 0) must come from source pixel (10,
  // 10), numbered 170.
  EXPECT_EQ(CgPixel(CgRecordOf(t), 0, 0), 0xFF000000u | (10 * 16 + 10));
  EXPECT_EQ(CgPixel(CgRecordOf(t), 3, 3), 0xFF000000u | (13 * 16 + 13));
}

TEST_F(CgOntoCgTest, ClipOffsetBlitIntersectsWithTheTarget) {
  // Sizes alone are set, as the clip needs no pixels.
  CgRecord t{}, s{};
  t.width = 100, t.height = 50, s.width = 30, s.height = 20;
  struct Case {
    int32_t x, y;
    BlitRectRecord want;
  } cases[] = {
      {10, 5, {0, 0, 10, 5, 30, 20}},
      {-5, -7, {5, 7, 0, 0, 25, 13}},
      {90, 40, {0, 0, 90, 40, 10, 10}},
      {-5, 40, {5, 0, 0, 40, 25, 10}},
  };
  for (const Case& c : cases) {
    // The code and the clip must be given the same records and offset. The result lands in the
    // global BlitRect and is overwritten by the next call, so it is read at once.
    ClipOffsetBlit(&t, &s, OffsetBlitCode(&t, &s, c.x, c.y), c.x, c.y);
    EXPECT_EQ(BlitRect.src_x, c.want.src_x);
    EXPECT_EQ(BlitRect.src_y, c.want.src_y);
    EXPECT_EQ(BlitRect.dst_x, c.want.dst_x);
    EXPECT_EQ(BlitRect.dst_y, c.want.dst_y);
    EXPECT_EQ(BlitRect.width, c.want.width);
    EXPECT_EQ(BlitRect.height, c.want.height);
  }
  s.width = 300;  // wider than the target on both sides
  // The source spans -100 to 200 and the target 0 to 100, so the whole target width remains.
  ClipOffsetBlit(&t, &s, OffsetBlitCode(&t, &s, -100, 0), -100, 0);
  EXPECT_EQ(BlitRect.width, 100);
  // -300 ends exactly at the left edge and 100 starts exactly at the right one; the extremes would
  // overflow a 32-bit sum of offset and width. A width of zero or less means nothing to draw, so a
  // negative one is allowed.
  for (int32_t x : {INT32_MIN, -300, 100, INT32_MAX}) {
    ClipOffsetBlit(&t, &s, OffsetBlitCode(&t, &s, x, 0), x, 0);
    EXPECT_LE(BlitRect.width, 0) << x;
  }
}

TEST_F(CgOntoCgTest, OverAtOpacityZeroDoesNothing) {
  ObjectTreeNode* s = Numbered("W0/s", 1, 2, 2, 0xFF);
  ObjectTreeNode* t = AddTestCg("W0/t", 2, 2, 2, 0x11223344);
  CgRecordOf(s)->opacity = 0;
  DrawCgOntoCg(s, t, 0, 0);
  EXPECT_EQ(CgRecordOf(t)->has_alpha, 0);
  EXPECT_EQ(CgPixel(CgRecordOf(t), 1, 1), 0x11223344u);
}

// Unlike plain 'over', this drawing changes the target even when the source adds nothing: its
// alpha becomes (200 * 128) >> 8 = 100, or 0x64, its colours stay, and has_alpha is set.
TEST_F(CgOntoCgTest, DestinationScaleFoldsTheTargetOpacityEvenAtSourceOpacityZero) {
  ObjectTreeNode* s = Numbered("W0/s", 1, 1, 1, 0xFF);
  ObjectTreeNode* t = AddTestCg("W0/t", 2, 1, 1, 0xC8102030);  // alpha 200
  CgRecordOf(s)->opacity = 0;
  CgRecordOf(t)->opacity = 128;
  DrawCgOntoCg2(s, t, 0, 0);
  EXPECT_EQ(CgRecordOf(t)->has_alpha, 1);
  EXPECT_EQ(CgPixel(CgRecordOf(t), 0, 0), 0x64102030u);  // alpha (200 * 128) >> 8
}

TEST_F(CgOntoCgTest, CrossfadeEndsAndTheFirstStep) {
  ObjectTreeNode* a = AddTestCg("W0/a", 1, 2, 1, 0);
  ObjectTreeNode* b = AddTestCg("W0/b", 2, 2, 1, 0);
  ObjectTreeNode* t = AddTestCg("W0/t", 3, 2, 1, 0);
  SetCgPixel(CgRecordOf(a), 0, 0, 0x80808080);
  SetCgPixel(CgRecordOf(a), 1, 0, 0x80808080);
  SetCgPixel(CgRecordOf(b), 0, 0, 0x90909090);  // B >= A: stays A
  SetCgPixel(CgRecordOf(b), 1, 0, 0x10101010);  // B < A: A - 1
  // Step 0 is already one step into the fade: bytes where B is darker drop by 1, from 0x80 to
  // 0x7F, alpha included.
  DrawCgOntoCg3(a, b, t, 0, 0, 0);
  EXPECT_EQ(CgPixelWords(CgRecordOf(t)), (Words{0x80808080, 0x7F7F7F7F}));
  EXPECT_EQ(CgRecordOf(t)->has_alpha, 1);
  // Steps from 255 up must give B exactly, with no rounding left over.
  for (int32_t tt : {255, 1000}) {
    DrawCgOntoCg3(a, b, t, 0, 0, tt);
    EXPECT_EQ(CgPixelWords(CgRecordOf(t)), CgPixelWords(CgRecordOf(b)));
  }
  DrawCgOntoCg3(a, b, t, 0, 0, -50);  // held at the first step
  EXPECT_EQ(CgPixelWords(CgRecordOf(t)), (Words{0x80808080, 0x7F7F7F7F}));
}

// B covers just the top left quarter of A. Where B has no pixel the target keeps its old value,
// not A's, even though A covers it.
TEST_F(CgOntoCgTest, CrossfadeReadsTheSecondCgOnlyInsideItself) {
  ObjectTreeNode* a = AddTestCg("W0/a", 1, 4, 4, 0x20202020);
  ObjectTreeNode* b = AddTestCg("W0/b", 2, 2, 2, 0xF0F0F0F0);
  ObjectTreeNode* t = AddTestCg("W0/t", 3, 4, 4, 0x01010101);
  DrawCgOntoCg3(a, b, t, 0, 0, 255);
  const CgRecord* tr = CgRecordOf(t);
  EXPECT_EQ(CgPixel(tr, 1, 1), 0xF0F0F0F0u);
  EXPECT_EQ(CgPixel(tr, 2, 0), 0x01010101u);
  EXPECT_EQ(CgPixel(tr, 0, 2), 0x01010101u);
}

// The two drawings treat equal pixels in opposite ways. DrawCgOntoCg4 clears equal pixels and
// copies the source where they differ; DrawCgOntoCg5 keeps equal pixels and clears the others.
TEST_F(CgOntoCgTest, ComparisonDrawings) {
  ObjectTreeNode* s = Numbered("W0/s", 1, 3, 2, 0x80);
  ObjectTreeNode* same = Numbered("W0/same", 2, 3, 2, 0x80);
  DrawCgOntoCg4(s, same, 0, 0);
  EXPECT_EQ(CgPixelWords(CgRecordOf(same)), Words(6, 0));
  // A new copy is needed because the drawing above has cleared the first one.
  ObjectTreeNode* same2 = Numbered("W0/same2", 3, 3, 2, 0x80);
  const Words before = CgPixelWords(CgRecordOf(same2));
  DrawCgOntoCg5(s, same2, 0, 0);
  EXPECT_EQ(CgPixelWords(CgRecordOf(same2)), before);
  ObjectTreeNode* other = AddTestCg("W0/other", 4, 3, 2, 0x12345678);
  // Plants a single matching pixel, so that one call shows both outcomes.
  SetCgPixel(CgRecordOf(other), 1, 0, CgPixel(CgRecordOf(s), 1, 0));
  DrawCgOntoCg5(s, other, 0, 0);
  EXPECT_EQ(CgPixel(CgRecordOf(other), 0, 0), 0u);
  EXPECT_EQ(CgPixel(CgRecordOf(other), 1, 0), CgPixel(CgRecordOf(s), 1, 0));
  ObjectTreeNode* other4 = AddTestCg("W0/other4", 5, 3, 2, 0x12345678);
  DrawCgOntoCg4(s, other4, 0, 0);
  EXPECT_EQ(CgPixelWords(CgRecordOf(other4)), CgPixelWords(CgRecordOf(s)));
}

TEST_F(CgOntoCgTest, CgsWithoutPixelsAreLeftAlone) {
  ObjectTreeNode* s = Numbered("W0/s", 1, 2, 2, 0xFF);
  ObjectTreeNode* t = AddTestCg("W0/t", 2, 2, 2, 0);
  FreeCgPixels(CgRecordOf(t)->pixels);
  // The pointer must be nulled after the free, or the drawings would take it for a live buffer.
  CgRecordOf(t)->pixels = nullptr;
  EXPECT_EQ(DrawCgOntoCg(s, t, 0, 0), 0);
  EXPECT_EQ(DrawCgOntoCg2(s, t, 0, 0), 0);
  EXPECT_EQ(DrawCgOntoCg3(s, s, t, 0, 0, 10), 0);
  // The CG without pixels is now the source. The result is still 0, so callers can't tell a
  // skipped drawing from a done one by it.
  EXPECT_EQ(DrawCgOntoCg4(t, s, 0, 0), 0);
  EXPECT_EQ(DrawCgOntoCg5(t, s, 0, 0), 0);
  EXPECT_EQ(CgPixel(CgRecordOf(s), 0, 0), 0xFF000000u);
}

}  // namespace

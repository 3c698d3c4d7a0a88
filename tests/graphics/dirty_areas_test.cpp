// Marking, merging and resetting dirty areas, and clipping a child against a folder's dirty area.
#include <gtest/gtest.h>

#include "graphics/dirty_areas.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

// The tree is global state reached through CgTreeRoot, so each test builds a fresh one and clears
// it afterwards; w0_ is valid only within its test.
class DirtyAreasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTestCgTree(640, 480);
    w0_ = AddTestCgFolder("W0", 1, 640, 480);
  }
  void TearDown() override { ClearTestCgTree(); }

  CgRecord* R(ObjectTreeNode* n) { return CgRecordOf(n); }
  ObjectTreeNode* w0_;
};

// Right and bottom are inclusive, the last pixel and not one past it: a width of 20 at x = -10
// ends at 9.
void ExpectRect(const CgRect64& r, int64_t l, int64_t t, int64_t rr, int64_t b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rr);
  EXPECT_EQ(r.bottom, b);
}

TEST_F(DirtyAreasTest, PropagationMarksTheWholeChildRectangleUnclipped) {
  ObjectTreeNode* a = AddTestCg("W0/a", 1, 20, 10, 0);
  R(a)->x = -10;
  R(a)->y = 5;
  PropagateCgDirtyRect(a);
  ExpectRect(R(w0_)->dirty, -10, 5, 9, 14);
  EXPECT_EQ(R(w0_)->has_dirty_rect, 1);
  EXPECT_EQ(R(w0_)->needs_redraw, 1);
  EXPECT_EQ(R(w0_)->dirty_count, 1);
  // The root is marked with the whole rectangle of W0.
  ExpectRect(R(&CgTreeRoot)->dirty, 0, 0, 639, 479);
}

TEST_F(DirtyAreasTest, TwoChangesGiveOneSpanningRectangleAndOneCount) {
  ObjectTreeNode* a = AddTestCg("W0/a", 1, 10, 10, 0);
  ObjectTreeNode* b = AddTestCg("W0/b", 2, 10, 10, 0);
  R(a)->x = 5, R(a)->y = 5;
  R(b)->x = 300, R(b)->y = 200;
  PropagateCgDirtyRect(a);
  PropagateCgDirtyRect(b);
  // The far edges come from b, 300 + 10 - 1 = 309 and 200 + 10 - 1 = 209, and the untouched area
  // between is taken in. The second change finds W0 already marked, so the count stays 1.
  ExpectRect(R(w0_)->dirty, 5, 5, 309, 209);
  EXPECT_EQ(R(w0_)->dirty_count, 1);
}

TEST_F(DirtyAreasTest, ChildOutsideItsFolderMarksNothingThereButTheWalkGoesOn) {
  ObjectTreeNode* f = AddTestCgFolder("W0/f", 1, 100, 100);
  ObjectTreeNode* a = AddTestCg("W0/f/a", 1, 10, 10, 0);
  R(f)->x = 50, R(f)->y = 60;
  R(a)->x = 100;  // x >= folder width
  PropagateCgDirtyRect(a);
  EXPECT_EQ(R(f)->has_dirty_rect, 0);
  EXPECT_EQ(R(f)->needs_redraw, 0);
  // W0 receives the whole rectangle of f, 50 + 100 - 1 = 149 and 60 + 100 - 1 = 159, not the place
  // of a, although f itself stayed unmarked.
  ExpectRect(R(w0_)->dirty, 50, 60, 149, 159);
}

TEST_F(DirtyAreasTest, FarPositionsNeitherWrapNorOverflow) {
  ObjectTreeNode* a = AddTestCg("W0/a", 1, 10, 10, 0);
  R(a)->x = int64_t{1} << 32;  // low 32 bits 0: must not mark the folder's left edge
  PropagateCgDirtyRect(a);
  EXPECT_EQ(R(w0_)->has_dirty_rect, 0);
  // A plain x + width - 1 would overflow here, which is undefined for signed values; CgFarEdge
  // stops at INT64_MAX instead.
  R(a)->x = INT64_MAX;
  R(a)->y = INT64_MIN;
  PropagateCgDirtyRect(a);
  EXPECT_EQ(R(w0_)->has_dirty_rect, 0);
  EXPECT_EQ(CgFarEdge(INT64_MAX, 10), INT64_MAX);
}

TEST_F(DirtyAreasTest, MarkUpwardStartsAtTheOriginAndCountsEachMark) {
  ObjectTreeNode* f = AddTestCgFolder("W0/f", 1, 100, 50);
  R(f)->x = 30, R(f)->y = 40;
  EXPECT_EQ(MarkCgDirtyUpward(f), 0);
  // The near edges are 0, but the far edges include the position of f: 30 + 100 - 1 = 129 and 40 +
  // 50 - 1 = 89. A second mark raises the count and leaves the rectangle as it is.
  ExpectRect(R(f)->dirty, 0, 0, 129, 89);
  EXPECT_EQ(R(f)->dirty_count, 1);
  ExpectRect(R(w0_)->dirty, 0, 0, 639, 479);
  MarkCgDirtyUpward(f);
  EXPECT_EQ(R(f)->dirty_count, 2);
  ExpectRect(R(f)->dirty, 0, 0, 129, 89);
}

TEST_F(DirtyAreasTest, MergeWidensTheUpdateRectangleAndConsumesWholeArea) {
  CgRecord* r = R(w0_);
  // Inverted edges stand for an empty rectangle: taking the minimum and maximum with a real one
  // gives that one back, so the first merge needs no special case.
  r->update = {kCgEmptyEdge, kCgEmptyEdge, -kCgEmptyEdge, -kCgEmptyEdge};
  r->dirty = {10, 20, 30, 40};
  MergeDirtyRect(w0_, 0);
  ExpectRect(r->update, 10, 20, 30, 40);
  r->dirty = {5, 25, 15, 50};
  MergeDirtyRect(w0_, 0);
  ExpectRect(r->update, 5, 20, 30, 50);
  r->whole_area_dirty = 1;
  MergeDirtyRect(w0_, 0);
  ExpectRect(r->update, 0, 0, 639, 479);
  EXPECT_EQ(r->whole_area_dirty, 0);
}

TEST_F(DirtyAreasTest, ResetCleansSiblingsAndDescendantsButNotTheRoot) {
  ObjectTreeNode* f = AddTestCgFolder("W0/f", 1, 100, 100);
  ObjectTreeNode* a = AddTestCg("W0/f/a", 1, 10, 10, 0);
  ObjectTreeNode* w1 = AddTestCgFolder("W1", 2, 10, 10);
  PropagateCgDirtyRect(a);
  MarkCgDirtyUpward(w1);
  R(a)->needs_redraw = 1;
  R(f)->dirty = {1, 2, 3, 4};
  // Starting at the root's first child reaches W0, its descendants and the sibling W1, while the
  // root keeps the mark it got from the calls above.
  ResetCgDirtyTree(CgTreeRoot.first_child);
  for (ObjectTreeNode* n : {w0_, f, a, w1}) {
    EXPECT_EQ(R(n)->dirty_count, 0);
    EXPECT_EQ(R(n)->needs_redraw, 0);
    EXPECT_EQ(R(n)->has_dirty_rect, 0);
    ExpectRect(R(n)->update, kCgEmptyEdge, kCgEmptyEdge, -kCgEmptyEdge, -kCgEmptyEdge);
  }
  ExpectRect(R(f)->dirty, 1, 2, 3, 4);  // a stale rectangle stays, ignored
  EXPECT_EQ(R(&CgTreeRoot)->needs_redraw, 1);
}

struct ClipCase {
  int64_t x, y;
  int32_t w, h;
  int code;
  BlitRectRecord want;
};

// The caller supplies the code, which tells on which sides the child overhangs the dirty area. In
// the last case columns 90..289 lose 10 on the left, so src_x is 10, dst_x 100 and the width 199 -
// 100 + 1 = 100; rows 140..169 are cut at 149, which leaves 10.
TEST(ClipBlitRectTest, EveryOverlapCodeGivesTheIntersection) {
  CgRecord folder{};
  folder.dirty = {100, 50, 199, 149};  // 100 x 100
  const ClipCase cases[] = {
      {120, 60, 10, 10, 0, {0, 0, 120, 60, 10, 10}},
      {90, 60, 20, 10, kOverlapLeft, {10, 0, 100, 60, 10, 10}},
      {190, 60, 20, 10, kOverlapRight, {0, 0, 190, 60, 10, 10}},
      {120, 40, 10, 20, kOverlapTop, {0, 10, 120, 50, 10, 10}},
      {120, 140, 10, 20, kOverlapBottom, {0, 0, 120, 140, 10, 10}},
      {0, 0, 500, 500, 15, {100, 50, 100, 50, 100, 100}},
      {90, 140, 200, 30, kOverlapLeft | kOverlapRight | kOverlapBottom, {10, 0, 100, 140, 100, 10}},
  };
  for (const ClipCase& c : cases) {
    CgRecord child{};
    child.x = c.x, child.y = c.y, child.width = c.w, child.height = c.h;
    ClipBlitRect(&folder, &child, c.code, 0);
    EXPECT_EQ(BlitRect.src_x, c.want.src_x) << "code " << c.code;
    EXPECT_EQ(BlitRect.src_y, c.want.src_y) << "code " << c.code;
    EXPECT_EQ(BlitRect.dst_x, c.want.dst_x) << "code " << c.code;
    EXPECT_EQ(BlitRect.dst_y, c.want.dst_y) << "code " << c.code;
    EXPECT_EQ(BlitRect.width, c.want.width) << "code " << c.code;
    EXPECT_EQ(BlitRect.height, c.want.height) << "code " << c.code;
  }
}

}  // namespace

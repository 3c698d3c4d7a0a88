// The changed places of a folder as a few rectangles: merging as they are added, and the disjoint
// rectangles composition and presentation draw.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/dirty_parts.h"

namespace {

using Rects = std::vector<CgRect64>;

// Slots past count hold no parts, so only the first count are copied.
Rects PartsOf(const CgDirtyParts& p) { return Rects(p.rects, p.rects + p.count); }

bool Inside(const CgRect64& r, int64_t x, int64_t y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}
// A count shows overlap as well as coverage: 1 means exactly one rectangle holds the pixel, 2 or
// more that rectangles overlap.
int CoveredTimes(const Rects& rs, int64_t x, int64_t y) {
  int n = 0;
  for (const CgRect64& r : rs) n += Inside(r, x, y);
  return n;
}

bool operator==(const CgRect64& a, const CgRect64& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// In the last case the first two places have 100 pixels each but a bounding rectangle of 300, so
// they stay apart. The third, 14 x 10, joins the first in 22 x 10 = 220 pixels against 100 + 140,
// and that result joins the second in 300 against 220 + 100.
TEST(DirtyPartsTest, AddingMergesOnlyWhatCostsNoArea) {
  struct Case {
    const char* what;
    Rects added;
    Rects want;
  };
  const Case cases[] = {
      {"a sprite's old and new place become their bounding rectangle",
       {{10, 10, 73, 73}, {14, 12, 77, 75}},
       {{10, 10, 77, 75}}},
      {"places far apart stay apart", {{0, 0, 9, 9}, {100, 100, 109, 109}}, {{0, 0, 9, 9}, {100, 100, 109, 109}}},
      {"a place inside another adds nothing", {{0, 0, 99, 99}, {10, 10, 20, 20}}, {{0, 0, 99, 99}}},
      {"a place around others replaces them", {{10, 10, 20, 20}, {50, 50, 60, 60}, {0, 0, 99, 99}}, {{0, 0, 99, 99}}},
      {"clipped to the CG; wholly outside adds nothing",
       {{-50, -50, 9, 9}, {500, 10, 600, 20}, {190, 140, 400, 400}},
       {{0, 0, 9, 9}, {190, 140, 199, 149}}},
      {"a merge that reaches a third place takes it in too",
       {{0, 0, 9, 9}, {20, 0, 29, 9}, {8, 0, 21, 9}},
       {{0, 0, 29, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CgDirtyParts p{};
    StartDirtyParts(&p, c.added[0], 200, 150);
    for (size_t i = 1; i < c.added.size(); ++i) AddDirtyPart(&p, c.added[i], 200, 150);
    EXPECT_EQ(p.valid, 1);
    const Rects got = PartsOf(p);
    ASSERT_EQ(got.size(), c.want.size());
    for (const CgRect64& w : c.want) EXPECT_EQ(CoveredTimes(got, w.left, w.top), 1);
    // The order of the parts is left open, so each one is looked up among the wanted rectangles;
    // the equal sizes and the corner check above rule out a missing or doubled one.
    for (size_t i = 0; i < got.size(); ++i) {
      bool found = false;
      for (const CgRect64& w : c.want) found |= got[i] == w;
      EXPECT_TRUE(found) << got[i].left << "," << got[i].top << "," << got[i].right << "," << got[i].bottom;
    }
  }
}

TEST(DirtyPartsTest, InvalidPartsStayInvalidAndTheSpanCheckFindsRectanglesWrittenWhole) {
  CgDirtyParts p{};
  StartDirtyParts(&p, {10, 10, 19, 19}, 100, 100);
  AddDirtyPart(&p, {60, 60, 69, 69}, 100, 100);
  // The span check compares the bounds of all parts with the given rectangle: 10..19 and 60..69
  // together reach from 10 to 69.
  EXPECT_TRUE(DirtyPartsSpan(p, {10, 10, 69, 69}));
  EXPECT_FALSE(DirtyPartsSpan(p, {0, 0, 99, 99})) << "a rectangle widened without its parts";
  InvalidateDirtyParts(&p);
  AddDirtyPart(&p, {0, 0, 5, 5}, 100, 100);
  EXPECT_EQ(p.valid, 0);
  EXPECT_EQ(p.count, 0);
  EXPECT_FALSE(DirtyPartsSpan(p, {0, 0, 5, 5}));
  CgDirtyParts outside{};
  StartDirtyParts(&outside, {200, 200, 300, 300}, 100, 100);
  EXPECT_EQ(outside.valid, 1);
  EXPECT_FALSE(DirtyPartsSpan(outside, {99, 99, 99, 99})) << "valid but empty spans nothing";
}

// Many places added at random to a small CG: whatever the merges, every added pixel is covered, the
// disjoint rectangles cover each pixel of the parts exactly once and nothing else, and they lie
// inside the rectangle asked for.
TEST(DirtyPartsTest, RandomPlacesAreCoveredOnceByTheDisjointRectangles) {
  constexpr int kW = 48, kH = 40;
  // The fixed seed gives the same places on every run, so a failing round can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    CgDirtyParts p{};
    Rects added;
    const int n = 1 + static_cast<int>(rng() % 14);
    for (int i = 0; i < n; ++i) {
      // The cast comes before the subtraction to keep it signed. x runs from -6 to 53 and y from
      // -5 to 44, so some places cross an edge of the CG and some lie wholly outside.
      const int64_t x = static_cast<int64_t>(rng() % 60) - 6, y = static_cast<int64_t>(rng() % 50) - 5;
      const CgRect64 r{x, y, x + static_cast<int64_t>(rng() % 15), y + static_cast<int64_t>(rng() % 12)};
      added.push_back(r);
      if (i == 0) {
        StartDirtyParts(&p, r, kW, kH);
      } else {
        AddDirtyPart(&p, r, kW, kH);
      }
    }
    ASSERT_LE(p.count, kCgDirtyPartSlots);
    // This leaves a margin on every side where parts may lie but the disjoint rectangles must not.
    const CgRect64 within{3, 2, kW - 5, kH - 4};
    Rects disjoint;
    DisjointDirtyParts(p, within, &disjoint);
    const Rects parts = PartsOf(p);
    for (int64_t y = 0; y < kH; ++y) {
      for (int64_t x = 0; x < kW; ++x) {
        SCOPED_TRACE(testing::Message() << "round " << round << " at " << x << "," << y);
        // Only coverage is asked of the parts: a merge may take in pixels nobody added, and parts
        // may overlap one another.
        if (CoveredTimes(added, x, y) > 0) { ASSERT_GT(CoveredTimes(parts, x, y), 0); }
        const int want = CoveredTimes(parts, x, y) > 0 && Inside(within, x, y) ? 1 : 0;
        ASSERT_EQ(CoveredTimes(disjoint, x, y), want);
      }
    }
  }
}

TEST(DirtyPartsTest, DisjointRectanglesJoinBandsOfTheSameSpans) {
  // Two places side by side in the same rows: one band of two spans. An L of two places: two bands.
  CgDirtyParts p{};
  StartDirtyParts(&p, {0, 0, 9, 19}, 100, 100);
  AddDirtyPart(&p, {50, 0, 59, 19}, 100, 100);
  Rects out;
  DisjointDirtyParts(p, {0, 0, 99, 99}, &out);
  EXPECT_EQ(out.size(), 2u);
  CgDirtyParts l{};
  StartDirtyParts(&l, {0, 0, 9, 29}, 100, 100);
  // The bounding rectangle would have 50 x 30 = 1500 pixels against 300 + 500, so both parts stay
  // and overlap in rows 20..29. There their spans join into 0..49, while rows 0..19 keep the span
  // 0..9; the upper band comes out first.
  AddDirtyPart(&l, {0, 20, 49, 29}, 100, 100);
  Rects l_out;
  DisjointDirtyParts(l, {0, 0, 99, 99}, &l_out);
  ASSERT_EQ(l_out.size(), 2u);
  EXPECT_TRUE((l_out[0] == CgRect64{0, 0, 9, 19}));
  EXPECT_TRUE((l_out[1] == CgRect64{0, 20, 49, 29}));
}

}  // namespace

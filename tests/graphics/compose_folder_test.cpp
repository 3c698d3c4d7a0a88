// Folder composition of small trees against pictures worked out by hand, and of a random tree with
// one and two pixel workers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "graphics/blend_tables.h"
#include "graphics/compose_folder.h"
#include "graphics/dirty_areas.h"
#include "graphics/dirty_parts.h"
#include "graphics/pixel_kernels.h"
#include "graphics/pixel_workers.h"
#include "platform/fake/fake_notice.h"
#include "script/errors/error_report.h"
#include "script/vm/stop_flag.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

using Words = std::vector<uint32_t>;

// Checks folder composition by building small CG trees, marking a dirty rectangle on the folder,
// calling ComposeCgFolder and comparing the folder's pixel words with expected ones. The early
// tests fix the blending, masking, clipping and failure rules on pictures of a few pixels. The
// later ones compose larger trees several ways, with and without workers or from recorded changes,
// and demand equal pictures. Tests share global state: the CG tree, the installed kernels,
// StopFlag, the fake notices, the workers and SmallPixelJobLimit. A test that composes several
// times in a loop therefore clears and rebuilds the tree itself.
class ComposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Level 1 is the plain kernel set, which the hand-computed words below assume unless a test
    // installs another. Level 3 is the SIMD set, whose rounding can differ by one.
    InstallPixelKernels(1);
    FillBlendTables();
    StopFlag = 0;
    ResetErrorReporting();
    InstallFakeNotices();
    ResetTestCgTree(640, 480);
  }
  // Also ends workers left running when a failed ASSERT returns from a test before its own
  // StopPixelWorkers call.
  void TearDown() override {
    ClearTestCgTree();
    StopPixelWorkers();
    RemoveFakeNotices();
    StopFlag = 0;
  }

  // W0 of w x h, dirty over its whole area.
  ObjectTreeNode* Window(int32_t w, int32_t h) {
    ObjectTreeNode* w0 = AddTestCgFolder("W0", 1, w, h);
    MarkWhole(w0);
    return w0;
  }
  // Edges are inclusive, so a 4 x 2 folder gets {0, 0, 3, 1}. The rectangle is written straight
  // into the record, without touching dirty_parts.
  static void MarkWhole(ObjectTreeNode* n) {
    CgRecord* r = CgRecordOf(n);
    r->dirty = {0, 0, r->width - 1, r->height - 1};
    r->has_dirty_rect = 1;
  }
  static CgRecord* R(ObjectTreeNode* n) { return CgRecordOf(n); }
};

// The three children pin down copy, add and partial opacity. Add gives 0x40 + 0x10 = 0x50 per
// channel and the alpha stays capped at 0xFF. Opacity 128 of 256 gives (0x40 + 0xC0) / 2 = 0x80,
// and the alpha is mixed too: 0xFF with 0x00 gives 0x7F.
TEST_F(ComposeTest, StackOfModesOverAnOpaqueBackground) {
  ObjectTreeNode* w0 = Window(4, 2);
  AddTestCg("W0/bg", 1, 4, 2, 0xFF404040);
  ObjectTreeNode* add = AddTestCg("W0/add", 2, 2, 2, 0x80102030);
  R(add)->x = 2;
  R(add)->blend_mode = kBlendAdd;
  ObjectTreeNode* half = AddTestCg("W0/half", 3, 1, 2, 0x00C0C0C0);
  R(half)->opacity = 128;
  ASSERT_EQ(ComposeCgFolder(w0, 0), 0);
  const Words want = {0x7F808080, 0xFF404040, 0xFF506070, 0xFF506070, 0x7F808080, 0xFF404040, 0xFF506070, 0xFF506070};
  EXPECT_EQ(CgPixelWords(R(w0)), want);
  // The top folder is expected to keep has_alpha at 1 even under an opaque background, unlike a
  // nested folder, which composition sets to 0.
  EXPECT_EQ(R(w0)->has_alpha, 1);
  EXPECT_EQ(R(w0)->update.left, 0);
  EXPECT_EQ(R(w0)->update.right, 3);
}

TEST_F(ComposeTest, AlphaChildOverTransparentBlackWithoutStartChild) {
  ObjectTreeNode* w0 = Window(3, 1);
  CgRecord* w = R(w0);
  SetCgPixel(w, 0, 0, 0x12345678);  // cleared first: nothing opaque covers the area
  ObjectTreeNode* a = AddTestCg("W0/a", 1, 3, 1, 0);
  R(a)->has_alpha = 1;
  // In the group of two, 0x20 is halved to 16 and 16 * 255 >> 7 gives 31, or 0x1F. The alpha goes
  // the same way: 127 * 255 >> 7 is 253, or 0xFD. The same colour in the last pixel comes through
  // unchanged, since 0x20 * 256 >> 8 is 0x20.
  SetCgPixel(R(a), 0, 0, 0xFF204080);
  SetCgPixel(R(a), 1, 0, 0x00FFFFFF);
  SetCgPixel(R(a), 2, 0, 0xFF204080);
  ComposeCgFolder(w0, 0);
  // The plain set blends the first two pixels as one group, by halved differences and alpha
  // included; the last pixel alone with weight sA + 1 = 256, keeping the cleared alpha.
  const Words want = {0xFD1F3F7F, 0x00000000, 0x00204080};
  EXPECT_EQ(CgPixelWords(w), want);
}

TEST_F(ComposeTest, OnlyTheDirtyRectangleIsRecomposed) {
  ObjectTreeNode* w0 = Window(4, 2);
  ObjectTreeNode* bg = AddTestCg("W0/bg", 1, 4, 2, 0xFF101010);
  ComposeCgFolder(w0, 0);
  FillCgPixels(R(bg), [](int32_t, int32_t) { return 0xFF202020u; });
  // Inclusive edges: columns 1 and 2 of row 1, which are words 5 and 6 of the picture. The other
  // six words must keep the first composition's colour although the background has changed beneath
  // them.
  R(w0)->dirty = {1, 1, 2, 1};
  ComposeCgFolder(w0, 0);
  const Words want = {0xFF101010, 0xFF101010, 0xFF101010, 0xFF101010, 0xFF101010, 0xFF202020, 0xFF202020, 0xFF101010};
  EXPECT_EQ(CgPixelWords(R(w0)), want);
}

TEST_F(ComposeTest, NestedFolderIsComposedFirstAndCoversWhatLiesBelow) {
  ObjectTreeNode* w0 = Window(4, 1);
  AddTestCg("W0/bg", 1, 4, 1, 0xFF101010);
  ObjectTreeNode* f = AddTestCgFolder("W0/f", 2, 2, 1);
  R(f)->x = 1;
  R(f)->has_alpha = 1;  // composition makes a nested folder opaque
  ObjectTreeNode* c = AddTestCg("W0/f/c", 1, 1, 1, 0x80FF0000);
  PropagateCgDirtyRect(c);
  // Comes after the propagation so that W0's rectangle ends up as the whole folder, whatever the
  // propagation from c left there. The background at columns 0 and 3 has to be drawn as well.
  MarkWhole(w0);
  ComposeCgFolder(w0, 0);
  EXPECT_EQ(R(f)->has_alpha, 0);
  // f's own picture: c copied at (0, 0), transparent black beside it; f then replaces W0's pixels.
  const Words want = {0xFF101010, 0x80FF0000, 0x00000000, 0xFF101010};
  EXPECT_EQ(CgPixelWords(R(w0)), want);
}

// The top child is opaque and covers the dirty area, so composition starts from it. The nested
// folder below is dirty and would lose its has_alpha if it were composed, so the flag still being
// 1 and its pixel still 0 prove that it was skipped.
TEST_F(ComposeTest, EverythingBelowAnOpaqueCoveringChildIsLeftAlone) {
  ObjectTreeNode* w0 = Window(2, 1);
  ObjectTreeNode* f = AddTestCgFolder("W0/f", 1, 2, 1);
  AddTestCg("W0/f/c", 1, 2, 1, 0xFF00FF00);
  MarkWhole(f);
  R(f)->has_alpha = 1;
  AddTestCg("W0/top", 2, 2, 1, 0xFF0000FF);
  ComposeCgFolder(w0, 0);
  EXPECT_EQ(CgPixel(R(w0), 0, 0), 0xFF0000FFu);
  EXPECT_EQ(R(f)->has_alpha, 1) << "the hidden folder was not recomposed";
  EXPECT_EQ(CgPixel(R(f), 0, 0), 0u);
}

TEST_F(ComposeTest, NearlyOpaqueChildrenAreNotStartChildren) {
  struct Variant {
    const char* what;
    void (*apply)(CgRecord*);
    uint32_t want;
  };
  // Below: black opaque; on top: white. Cleared first, the low child then shows through.
  const Variant variants[] = {
      {"opacity 255", [](CgRecord* r) { r->opacity = 255; }, 0xFFFEFEFE},
      {"alpha", [](CgRecord* r) { r->has_alpha = 1; }, 0xFFFFFFFF},
      {"add", [](CgRecord* r) { r->blend_mode = kBlendAdd; }, 0xFFFFFFFF},
  };
  // Each variant changes one property that rules the top child out as the start child. At opacity
  // 255 white over black gives 255 * 255 >> 8 = 254, hence 0xFE in the colour channels. A plain
  // copy of the top child would have given 0xFF.
  for (const Variant& v : variants) {
    ClearTestCgTree();
    ResetTestCgTree(640, 480);
    ObjectTreeNode* w0 = Window(1, 1);
    // A colour found in neither child, so that old folder pixels surviving the composition would
    // show up in the result.
    SetCgPixel(R(w0), 0, 0, 0x00ABCDEF);
    AddTestCg("W0/low", 1, 1, 1, 0xFF000000);
    ObjectTreeNode* top = AddTestCg("W0/top", 2, 1, 1, 0xFFFFFFFF);
    v.apply(R(top));
    ComposeCgFolder(w0, 0);
    EXPECT_EQ(CgPixel(R(w0), 0, 0), v.want) << v.what;
  }
}

TEST_F(ComposeTest, HardAndSoftRuleMasksInBothKernelSets) {
  struct Case {
    uint8_t level;
    int16_t softness;
    uint8_t set_level;
    Words want;
  };
  // With softness 256 the mask is a hard edge at the level: blues 0 and 127 leave the background,
  // 128 and 255 show the child. With softness 0 the four blues get the same weight, so the child
  // is faded evenly by the level.
  const Case cases[] = {
      {128, 256, 1, {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}},
      {128, 256, 3, {0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}},
      {100, 0, 1, {0xFF656565, 0xFF656565, 0xFF656565, 0xFF656565}},
      // The SIMD kernel weighs each byte by its own ramp and leaves out the table's rounding.
      {100, 0, 3, {0xFF646464, 0xFF646464, 0xFF646464, 0xFF646464}},
  };
  for (const Case& c : cases) {
    ClearTestCgTree();
    ResetTestCgTree(640, 480);
    InstallPixelKernels(c.set_level);
    ObjectTreeNode* w0 = Window(4, 1);
    ObjectTreeNode* rule = AddTestCg("W0/rule", 1, 4, 1, 0);
    // An invisible CG still serves as a mask; hiding it just keeps it from being drawn as a
    // picture.
    R(rule)->visible = 0;
    const uint8_t blues[4] = {0, 127, 128, 255};
    // The mask value is the blue byte, the lowest of the pixel word, so a bare number from 0 to
    // 255 sets it directly.
    for (int x = 0; x < 4; ++x) SetCgPixel(R(rule), x, 0, blues[x]);
    AddTestCg("W0/bg", 2, 4, 1, 0xFF000000);
    ObjectTreeNode* m = AddTestCg("W0/m", 3, 4, 1, 0xFFFFFFFF);
    // The path names a sibling: the mask stands at W0/rule, next to W0/m.
    SetCgMaskPath(R(m), "rule");
    R(m)->mask_level = c.level;
    R(m)->mask_softness = c.softness;
    ASSERT_EQ(ComposeCgFolder(w0, 0), 0);
    EXPECT_EQ(CgPixelWords(R(w0)), c.want) << "level " << int{c.level} << " set " << int{c.set_level};
  }
}

TEST_F(ComposeTest, MaskLevelsZeroAndFullAndAMissingMask) {
  ObjectTreeNode* w0 = Window(1, 1);
  AddTestCg("W0/bg", 1, 1, 1, 0xFF000000);
  ObjectTreeNode* m = AddTestCg("W0/m", 2, 1, 1, 0xFFFFFFFF);
  SetCgMaskPath(R(m), "nowhere");
  R(m)->mask_level = 128;  // a missing mask CG: drawn without a mask
  ComposeCgFolder(w0, 0);
  EXPECT_EQ(CgPixel(R(w0), 0, 0), 0xFFFFFFFFu);
  R(m)->mask_level = 0;  // level 0: skipped
  MarkWhole(w0);
  ComposeCgFolder(w0, 0);
  EXPECT_EQ(CgPixel(R(w0), 0, 0), 0xFF000000u);
}

// The mask is 3 pixels wide and the child 4. This differs from a mask CG that does not exist,
// which is ignored: here composition returns -1, raises StopFlag and reports one error.
TEST_F(ComposeTest, MaskOfAnotherSizeStopsTheEngine) {
  ObjectTreeNode* w0 = Window(4, 1);
  ObjectTreeNode* rule = AddTestCg("W0/rule", 1, 3, 1, 0);
  R(rule)->visible = 0;
  ObjectTreeNode* m = AddTestCg("W0/m", 2, 4, 1, 0xFFFFFFFF);
  SetCgMaskPath(R(m), "rule");
  R(m)->mask_level = 100;
  EXPECT_EQ(ComposeCgFolder(w0, 0), -1);
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_EQ(TheFakeNotices.ErrorCodes(), std::vector<int32_t>{100310});
}

// A path that cannot be resolved fails the call, whereas the well-formed path "nowhere", which
// merely finds no CG, lets the child be drawn without a mask.
TEST_F(ComposeTest, UnresolvableMaskPathEndsTheComposition) {
  ObjectTreeNode* w0 = Window(1, 1);
  ObjectTreeNode* m = AddTestCg("W0/m", 1, 1, 1, 0xFFFFFFFF);
  SetCgMaskPath(R(m), "a b/c");
  R(m)->mask_level = 100;
  EXPECT_EQ(ComposeCgFolder(w0, 0), -1);
}

// The clamped rectangle is written back to the record, with inclusive edges, so 5000 becomes 639
// and 479.
TEST_F(ComposeTest, DirtyRectangleIsClampedToTheFolder) {
  ObjectTreeNode* w0 = AddTestCgFolder("W0", 1, 640, 480);
  R(w0)->dirty = {-20, -20, 5000, 5000};
  R(w0)->has_dirty_rect = 1;
  ComposeCgFolder(w0, 0);
  EXPECT_EQ(R(w0)->dirty.left, 0);
  EXPECT_EQ(R(w0)->dirty.top, 0);
  EXPECT_EQ(R(w0)->dirty.right, 639);
  EXPECT_EQ(R(w0)->dirty.bottom, 479);
}

TEST_F(ComposeTest, CgsWithoutPixelsAndScriptValuesOutOfRange) {
  ObjectTreeNode* w0 = Window(3, 1);
  ObjectTreeNode* empty = AddTestCg("W0/empty", 1, 3, 1, 0);
  FreeCgPixels(R(empty)->pixels);
  // The freed pointer must be cleared, because a null pointer is what marks a CG as having no
  // pixels.
  R(empty)->pixels = nullptr;
  ObjectTreeNode* odd = AddTestCg("W0/odd", 2, 1, 1, 0xFF112233);
  R(odd)->blend_mode = 77;  // no such mode: drawn as Normal
  R(odd)->opacity = 1000;   // above 256: drawn at 256
  ObjectTreeNode* far = AddTestCg("W0/far", 3, 8192, 1, 0xFFFFFFFF);
  // Even the right edge, INT64_MIN + 5 + 8191, lies far left of column 0, so nothing may be drawn.
  // The position is near the end of the 64-bit range to exercise the clipping arithmetic.
  R(far)->x = INT64_MIN + 5;  // far off to the left
  ObjectTreeNode* neg = AddTestCg("W0/neg", 4, 1, 1, 0xFFFFFFFF);
  R(neg)->x = 2;
  R(neg)->opacity = -5;  // below 0: not drawn
  EXPECT_EQ(ComposeCgFolder(w0, 0), 0);
  const Words want = {0xFF112233, 0, 0};
  EXPECT_EQ(CgPixelWords(R(w0)), want);

  // A folder without pixels of its own is not an error: the call returns 0 and leaves has_alpha as
  // it was.
  ObjectTreeNode* f = AddTestCgFolder("W1", 2, 4, 4);
  FreeCgPixels(R(f)->pixels);
  R(f)->pixels = nullptr;
  MarkWhole(f);
  EXPECT_EQ(ComposeCgFolder(f, 0), 0);
  EXPECT_EQ(R(f)->has_alpha, 1);
}

// ---- One and two workers -------------------------------------------------------------------------

// A tree of many kinds of children, some partly outside, one masked, one nested folder.
void BuildRandomTree(uint32_t seed) {
  std::mt19937 rng(seed);
  ObjectTreeNode* w0 = AddTestCgFolder("W0", 1, 61, 37);
  CgRecord* w = CgRecordOf(w0);
  // Reaches past the left and right edges of the 61 x 37 folder and leaves out rows 0 to 2 and row
  // 36, so clamping and partial composition are exercised together.
  w->dirty = {-5, 3, 70, 35};
  w->has_dirty_rect = 1;
  auto random_pixels = [&](CgRecord* r) {
    FillCgPixels(r, [&](int32_t, int32_t) { return static_cast<uint32_t>(rng()); });
  };
  ObjectTreeNode* rule = AddTestCg("W0/rule", 1, 20, 15, 0);
  CgRecord* rr = CgRecordOf(rule);
  rr->visible = 0;
  random_pixels(rr);
  for (int i = 0; i < 12; ++i) {
    char path[32];
    std::snprintf(path, sizeof(path), "W0/c%d", i);
    const int32_t cw = 1 + static_cast<int32_t>(rng() % 40), ch = 1 + static_cast<int32_t>(rng() % 30);
    ObjectTreeNode* c = AddTestCg(path, 2 + i, cw, ch, 0);
    CgRecord* r = CgRecordOf(c);
    random_pixels(r);
    // The cast comes before the subtraction because rng() is unsigned: a draw of 5 has to give
    // -15, not a huge positive number. Columns run from -20 to 59 and rows from -10 to 39, so
    // children can stick out on each side.
    r->x = static_cast<int64_t>(rng() % 80) - 20;
    r->y = static_cast<int64_t>(rng() % 50) - 10;
    r->blend_mode = static_cast<int8_t>(rng() % kBlendModeCount);
    // About a third of the children get full opacity outright; the others draw a second number
    // from 0 to 256. The number of draws varies from child to child, but the same seed still
    // rebuilds the same tree.
    r->opacity = static_cast<int16_t>(rng() % 3 == 0 ? 256 : rng() % 257);
    r->has_alpha = rng() % 2;
  }
  // Has the mask's size, 20 x 15, since a mask of another size makes the composition fail. Its
  // order, 20, puts it above the twelve random children, whose orders are 2 to 13.
  ObjectTreeNode* masked = AddTestCg("W0/masked", 20, 20, 15, 0);
  CgRecord* mr = CgRecordOf(masked);
  random_pixels(mr);
  mr->x = 30, mr->y = 20;
  SetCgMaskPath(mr, "rule");
  mr->mask_level = 140;
  mr->mask_softness = 37;
  ObjectTreeNode* f = AddTestCgFolder("W0/f", 21, 25, 18);
  CgRecord* fr = CgRecordOf(f);
  // Four columns hang over the left edge and rows 37 to 39 over the bottom. The child inside is
  // wider than this folder as well, so clipping happens at both levels.
  fr->x = -4, fr->y = 22;
  fr->dirty = {0, 0, 24, 17};
  fr->has_dirty_rect = 1;
  ObjectTreeNode* inner = AddTestCg("W0/f/inner", 1, 30, 10, 0);
  CgRecord* ir = CgRecordOf(inner);
  random_pixels(ir);
  ir->has_alpha = 1;
  ir->opacity = 200;
  ir->x = 3;
}

Words ComposeRandomTree(uint32_t seed) {
  ClearTestCgTree();
  ResetTestCgTree(640, 480);
  BuildRandomTree(seed);
  ObjectTreeNode* w0 = CgTreeRoot.first_child;
  // EXPECT rather than ASSERT, because ASSERT macros return without a value and cannot be used in
  // a function that returns one.
  EXPECT_EQ(ComposeCgFolder(w0, 0), 0);
  return CgPixelWords(CgRecordOf(w0));
}

TEST_F(ComposeTest, OneAndTwoWorkersComposeTheSamePicture) {
  SmallPixelJobLimit = 0;  // every child goes to the workers
  for (uint8_t level : {1, 3}) {
    InstallPixelKernels(level);
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      // Taken while no workers run, so the calling thread draws it. Pictures are compared within
      // one kernel level, as the two sets may round differently.
      const Words inline_picture = ComposeRandomTree(seed);
      ASSERT_EQ(StartPixelWorkers(1), 0);
      const Words one = ComposeRandomTree(seed);
      StopPixelWorkers();
      ASSERT_EQ(StartPixelWorkers(2), 0);
      const Words two = ComposeRandomTree(seed);
      StopPixelWorkers();
      EXPECT_EQ(one, inline_picture) << "seed " << seed;
      EXPECT_EQ(two, one) << "seed " << seed << " level " << int{level};
    }
  }
  SmallPixelJobLimit = 16384;
}

// Several masked children, each with its own level, softness, opacity and mode, over a folder tall
// enough for many bands: every worker count gives the picture of drawing the children one by one.
struct MaskedChild {
  int32_t level, softness, opacity;
  int8_t mode;
  uint8_t has_alpha;
};
const MaskedChild kMaskedChildren[] = {{140, 37, 256, kBlendNormal, 0},
                                       {60, 256, 200, kBlendMultiply, 0},
                                       {200, 0, 256, kBlendScreen, 1},
                                       {90, 120, 130, kBlendNormal, 1}};
// The odd width leaves a single pixel after groups of two or four, so the kernels' handling of the
// row's end is covered too.
constexpr int32_t kTallW = 37, kTallH = 203;

// Siblings must stay in the order background, mask, child, mask, child: names and orders run
// rule2, m3, rule4, m5 and so on. DrawMaskedTreeByHand steps through the list in pairs and relies
// on it.
ObjectTreeNode* BuildMaskedTree() {
  std::mt19937 rng(77);
  auto random_pixels = [&](CgRecord* r) {
    FillCgPixels(r, [&](int32_t, int32_t) { return static_cast<uint32_t>(rng()); });
  };
  ObjectTreeNode* w0 = AddTestCgFolder("W0", 1, kTallW, kTallH);
  CgRecord* w = CgRecordOf(w0);
  w->dirty = {0, 0, kTallW - 1, kTallH - 1};
  w->has_dirty_rect = 1;
  CgRecord* bg = CgRecordOf(AddTestCg("W0/bg", 1, kTallW, kTallH, 0));
  // Alpha is forced to 0xFF and the background fills the folder, so the result does not depend on
  // what the folder held before.
  FillCgPixels(bg, [&](int32_t, int32_t) { return 0xFF000000u | (static_cast<uint32_t>(rng()) & 0xFFFFFF); });
  int64_t order = 2;
  for (const MaskedChild& m : kMaskedChildren) {
    const std::string rule_name = "rule" + std::to_string(order);
    CgRecord* rule = CgRecordOf(AddTestCg(("W0/" + rule_name).c_str(), order++, kTallW, kTallH, 0));
    rule->visible = 0;
    random_pixels(rule);
    const std::string child_path = "W0/m" + std::to_string(order);
    CgRecord* c = CgRecordOf(AddTestCg(child_path.c_str(), order++, kTallW, kTallH, 0));
    random_pixels(c);
    SetCgMaskPath(c, rule_name.c_str());
    c->mask_level = static_cast<int16_t>(m.level);
    c->mask_softness = static_cast<int16_t>(m.softness);
    c->opacity = static_cast<int16_t>(m.opacity);
    c->blend_mode = m.mode;
    c->has_alpha = m.has_alpha;
  }
  return w0;
}

// The children drawn one after the other with the row routines, on this thread.
Words DrawMaskedTreeByHand() {
  ClearTestCgTree();
  ResetTestCgTree(640, 480);
  ObjectTreeNode* w0 = BuildMaskedTree();
  std::vector<uint8_t> out(size_t{kTallW} * kTallH * 4);
  ObjectTreeNode* c = w0->first_child;
  std::memcpy(out.data(), CgRecordOf(c)->pixels, out.size());
  // Starts at the first mask, right after the background, and moves on by two siblings: c is the
  // mask and c->next_sibling the child it belongs to.
  for (c = c->next_sibling; c; c = c->next_sibling->next_sibling) {
    const CgRecord* rule = CgRecordOf(c);
    const CgRecord* m = CgRecordOf(c->next_sibling);
    const int32_t op = m->opacity;
    // The row routines take level and softness but no opacity, so the shared weight table must be
    // rebuilt for each child before its rows are drawn.
    BuildMaskWeightTable(m->mask_level, m->mask_softness, op);
    // Each mode has two slots in the table without alpha: opacity 256 >> 8 = 1 picks the odd one
    // and 200 >> 8 = 0 the even one. For children with alpha the even slot is used at either
    // opacity.
    const BlendRowMaskFn fn =
        m->has_alpha ? BlendRowMaskAlphaTable[2 * m->blend_mode] : BlendRowMaskTable[2 * m->blend_mode + (op >> 8)];
    for (int32_t y = 0; y < kTallH; ++y) {
      const size_t at = size_t(y) * kTallW * 4;
      fn(out.data() + at, m->pixels + at, rule->pixels + at, m->mask_level, m->mask_softness, kTallW * 4);
    }
  }
  Words words(out.size() / 4);
  std::memcpy(words.data(), out.data(), out.size());
  return words;
}

// Weights depend on the child, so a band drawn with those of a neighbouring child would differ
// from the reference. The reference is redrawn for each kernel level because it uses the row
// routines installed at that moment.
TEST_F(ComposeTest, MaskedChildrenKeepTheirOwnWeightsInEveryBand) {
  SmallPixelJobLimit = 0;
  for (uint8_t level : {1, 3}) {
    InstallPixelKernels(level);
    const Words want = DrawMaskedTreeByHand();
    for (int8_t workers : {0, 1, 2}) {
      ClearTestCgTree();
      ResetTestCgTree(640, 480);
      ObjectTreeNode* w0 = BuildMaskedTree();
      if (workers > 0) { ASSERT_EQ(StartPixelWorkers(workers), 0); }
      EXPECT_EQ(ComposeCgFolder(w0, 1), 0);
      StopPixelWorkers();
      EXPECT_EQ(CgPixelWords(R(w0)), want) << int{workers} << " workers, kernel level " << int{level};
    }
  }
  SmallPixelJobLimit = 16384;
}

// A failing child ends the composition: the children below it are drawn, those above it are not,
// however many threads draw.
TEST_F(ComposeTest, ChildrenBelowAFailingMaskAreDrawn) {
  SmallPixelJobLimit = 0;
  for (int8_t workers : {0, 2}) {
    ClearTestCgTree();
    ResetTestCgTree(640, 480);
    // The failure in the previous pass raised StopFlag and reported an error, so both are reset
    // here; each pass must then report exactly one code.
    StopFlag = 0;
    ResetErrorReporting();
    InstallFakeNotices();
    ObjectTreeNode* w0 = AddTestCgFolder("W0", 1, 8, 150);
    MarkWhole(w0);
    // One row shorter than the child it masks, which is what makes that child fail.
    CgRecord* rule = R(AddTestCg("W0/rule", 1, 8, 149, 0));
    rule->visible = 0;
    AddTestCg("W0/bg", 2, 8, 150, 0xFF102030);
    ObjectTreeNode* half = AddTestCg("W0/half", 3, 8, 150, 0xFF000000);
    R(half)->y = 100;
    ObjectTreeNode* bad = AddTestCg("W0/bad", 4, 8, 150, 0xFFFFFFFF);
    SetCgMaskPath(R(bad), "rule");
    R(bad)->mask_level = 100;
    R(AddTestCg("W0/top", 5, 8, 150, 0xFFFFFFFF))->opacity = 255;  // not opaque: no start child above
    if (workers > 0) { ASSERT_EQ(StartPixelWorkers(workers), 0); }
    EXPECT_EQ(ComposeCgFolder(w0, 0), -1);
    StopPixelWorkers();
    EXPECT_EQ(TheFakeNotices.ErrorCodes(), std::vector<int32_t>{100310});
    // Row 99 shows the background and row 100 the first row of the black child, which starts at y
    // = 100. The last pixel, (7, 149), shows that the bottom rows were finished too, and neither
    // white child has left a trace.
    EXPECT_EQ(CgPixel(R(w0), 3, 99), 0xFF102030u) << int{workers};
    EXPECT_EQ(CgPixel(R(w0), 3, 100), 0xFF000000u) << int{workers};
    EXPECT_EQ(CgPixel(R(w0), 7, 149), 0xFF000000u) << int{workers};
  }
  SmallPixelJobLimit = 16384;
}

// ---- Changed places ------------------------------------------------------------------------------

// Children moved and changed after a composition, each marked as the commands mark them: composing
// only their places gives the picture of composing the whole folder from scratch, with any number
// of workers and either kernel set.
TEST_F(ComposeTest, ChangedPlacesRecomposedAloneGiveTheWholePicture) {
  SmallPixelJobLimit = 0;
  // Changes siblings 1, 5, 9 and 13, the last being the masked child. Marking before and after the
  // change records both the old place, which has to be uncovered, and the new one. With mark false
  // the same changes are made unrecorded, for the reference picture.
  auto change = [](bool mark) {
    ObjectTreeNode* w0 = CgTreeRoot.first_child;
    int i = 0;
    for (ObjectTreeNode* c = w0->first_child; c; c = c->next_sibling, ++i) {
      if (i % 4 != 1) continue;
      CgRecord* r = CgRecordOf(c);
      if (mark) PropagateCgDirtyRect(c);
      r->x += (i % 8 == 1) ? 3 : -25;
      r->y += 2;
      r->opacity = static_cast<int16_t>(r->opacity / 2);
      if (mark) PropagateCgDirtyRect(c);
    }
  };
  for (uint8_t level : {1, 3}) {
    InstallPixelKernels(level);
    for (int8_t workers : {0, 1, 2}) {
      for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << int{workers} << " workers, level " << int{level});
        ClearTestCgTree();
        ResetTestCgTree(640, 480);
        BuildRandomTree(seed);
        change(false);
        ObjectTreeNode* w0 = CgTreeRoot.first_child;
        // Replaces the smaller rectangle set by BuildRandomTree with the full 61 x 37 area, so the
        // reference covers each pixel.
        R(w0)->dirty = {0, 0, 60, 36};
        ASSERT_EQ(ComposeCgFolder(w0, 0), 0);
        const Words whole = CgPixelWords(R(w0));

        ClearTestCgTree();
        ResetTestCgTree(640, 480);
        BuildRandomTree(seed);
        w0 = CgTreeRoot.first_child;
        R(w0)->dirty = {0, 0, 60, 36};
        if (workers > 0) { ASSERT_EQ(StartPixelWorkers(workers), 0); }
        ASSERT_EQ(ComposeCgFolder(w0, 0), 0);
        // Drops the marks of the first composition. Otherwise the second could redraw the whole
        // folder and the comparison would prove nothing about the changed places.
        ResetCgDirtyTree(CgTreeRoot.first_child);
        change(true);
        // Makes sure the changes were recorded as separate parts, so that the next call really
        // takes the path under test.
        ASSERT_EQ(R(w0)->dirty_parts.valid, 1);
        ASSERT_EQ(ComposeCgFolder(w0, 0), 0);
        StopPixelWorkers();
        EXPECT_EQ(CgPixelWords(R(w0)), whole);
      }
    }
  }
  SmallPixelJobLimit = 16384;
}

// Two sprites far apart move: what lies between them inside the dirty rectangle is not drawn again,
// unless the folder was marked whole, or its rectangle was written without its parts.
TEST_F(ComposeTest, OnlyTheChangedPlacesAreDrawnUnlessTheRectangleWasMarkedWithoutThem) {
  constexpr uint32_t kSentinel = 0xFF777777u, kBg = 0xFF102030u, kSprite = 0xFFE0D0C0u;
  enum Way { kParts, kWholeFlag, kWrittenRectangle };
  for (Way way : {kParts, kWholeFlag, kWrittenRectangle}) {
    SCOPED_TRACE(int{way});
    ClearTestCgTree();
    ResetTestCgTree(640, 480);
    ObjectTreeNode* w0 = Window(100, 20);
    AddTestCg("W0/bg", 1, 100, 20, kBg);
    ObjectTreeNode* a = AddTestCg("W0/a", 2, 5, 5, kSprite);
    ObjectTreeNode* b = AddTestCg("W0/b", 3, 5, 5, kSprite);
    R(b)->x = 90;
    ASSERT_EQ(ComposeCgFolder(w0, 0), 0);
    ResetCgDirtyTree(CgTreeRoot.first_child);
    // Lies between the sprites, at columns 0 to 4 and 90 to 94, yet inside the rectangle around
    // both. No child has this colour, so it survives just when the spot is not drawn again.
    SetCgPixel(R(w0), 50, 2, kSentinel);
    for (ObjectTreeNode* s : {a, b}) {
      PropagateCgDirtyRect(s);
      R(s)->y += 10;
      PropagateCgDirtyRect(s);
    }
    if (way == kWholeFlag) {
      R(w0)->dirty = {0, 0, 99, 19};
      R(w0)->whole_area_dirty = 1;
    } else if (way == kWrittenRectangle) {
      // The marks reach column 94, so widening the edge to 99 makes the rectangle disagree with
      // its parts. Composition must then go by the rectangle and redraw column 50 as well.
      R(w0)->dirty.right = 99;
    }
    ASSERT_EQ(ComposeCgFolder(w0, 0), 0);
    EXPECT_EQ(CgPixel(R(w0), 50, 2), way == kParts ? kSentinel : kBg);
    // The place the first sprite left must show the background again; the next check looks inside
    // the second sprite's new place, rows 10 to 14.
    EXPECT_EQ(CgPixel(R(w0), 2, 2), kBg);
    EXPECT_EQ(CgPixel(R(w0), 92, 12), kSprite);
    EXPECT_EQ(R(w0)->update_parts.valid, way == kParts ? 1 : 0);
  }
}

}  // namespace

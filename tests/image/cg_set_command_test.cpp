// The CG set command through writer-made scripts: creating CGs and folders, loading and sharing
// images, masks, resizing, the assignment operators of its settings, and its errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/dirty_areas.h"
#include "image/cg_command_fixture.h"
#include "image/image_pixel_buffer.h"
#include "platform/text_sjis.h"
#include "script/vm/stop_flag.h"
#include "support/writer/image_bmp_builder.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;
using kxw::ArgSpec;

ArgSpec Path(const std::string& p) { return StrArg(kw::kCgPath, p); }
ArgSpec File(const std::string& f) { return StrArg(kw::kCgFile, f); }
ArgSpec Order(int64_t z) { return IntArg(kw::kCgOrder, z); }

// A 24-bit BMP whose pixel (x, y) is 0xFF000000 | (x << 16) | (y << 8) | seed.
std::vector<uint8_t> GradientBmp(int32_t w, int32_t h, uint32_t seed) {
  kxw::BmpFixture f;
  f.width = w;
  f.height = h;
  for (int32_t y = 0; y < h; ++y) {
    // Rows are pushed from y = 0 onward. x and y each get one byte of the word, so images wider or
    // higher than 256 would spill into the neighbouring channel.
    for (int32_t x = 0; x < w; ++x) f.pixels.push_back(0xFF000000u | (uint32_t(x) << 16) | (uint32_t(y) << 8) | seed);
  }
  return kxw::BuildBmp(f);
}
// The expected colour of one pixel. It repeats the formula of GradientBmp and has to change
// together with it, since the tests compare decoded pixels with this value.
uint32_t Gradient(int32_t x, int32_t y, uint32_t seed) {
  return 0xFF000000u | (uint32_t(x) << 16) | (uint32_t(y) << 8) | seed;
}

class CgSetTest : public CgGameTest {};

TEST_F(CgSetTest, LoadsANamedImageIntoANewCg) {
  AddFile("img\\pic.bmp", GradientBmp(3, 2, 7));
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  // The name differs from the stored "img\\pic.bmp" in letter case, slash and the
                  // absent extension, so the lookup has to bridge all three.
                  s.Cmd(cmd::kCgSet, {Path("a"), File("Img/Pic"), Order(5), IntArg(kw::kCgX, 4), IntArg(kw::kCgY, 6)});
                  // Missing files give a 1x1 transparent CG without an error.
                  s.Cmd(cmd::kCgSet, {Path("none"), File("nothing"), Order(1)});
                  s.Cmd(cmd::kCgSet, {Path("empty"), File(""), Order(1)});
                }),
            0);
  CgRecord* a = Cg("W0/a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Node("W0/a")->order_key, 5);
  ASSERT_EQ(a->width, 3);
  ASSERT_EQ(a->height, 2);
  // The last pixel of the 3x2 image is checked: x = 2, y = 1 and seed 7 give 0xFF020107. Swapped
  // axes, a flipped image or swapped channels would all change it.
  EXPECT_EQ(CgPixel(a, 2, 1), Gradient(2, 1, 7));
  EXPECT_EQ(a->x, 4);
  EXPECT_EQ(a->y, 6);
  EXPECT_EQ(a->ref_count, 1);
  for (const char* p : {"W0/none", "W0/empty"}) {
    CgRecord* r = Cg(p);
    ASSERT_NE(r, nullptr) << p;
    EXPECT_EQ(r->width, 1);
    EXPECT_EQ(r->height, 1);
    EXPECT_EQ(CgPixel(r, 0, 0), TransparentColor);
    EXPECT_EQ(r->has_alpha, 0);
  }
  // The window's root folder learnt about the new CG.
  EXPECT_EQ(Cg("W0"), nullptr);
  // W0 exists only as a folder, so the lookup needs the second argument 1; the plain lookup above
  // finds no CG of that name.
  CgRecord* root = CgRecordOf(Node("W0", 1));
  EXPECT_EQ(root->needs_redraw, 1);
  EXPECT_EQ(root->has_dirty_rect, 1);
}

TEST_F(CgSetTest, SharedRecordsShowTheSamePixels) {
  AddFile("one.bmp", GradientBmp(2, 2, 1));
  AddFile("two.bmp", GradientBmp(4, 1, 2));
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kCgSet, {Path("a"), File("one"), Order(1)});
                  s.Cmd(cmd::kCgSet, {Path("b"), StrArg(kw::kCgShare, "a"), Order(2)});
                  // Loading into the sharer changes both.
                  s.Cmd(cmd::kCgSet, {Path("b"), File("two")});
                }),
            0);
  CgRecord* a = Cg("W0/a");
  ASSERT_NE(a, nullptr);
  // Both paths lead to one record, not to two equal ones, and its ref_count of 2 counts the two
  // nodes. The load through b therefore has to replace the image inside the record: giving b a
  // record of its own would leave a at width 2.
  EXPECT_EQ(Cg("W0/b"), a);
  EXPECT_EQ(a->ref_count, 2);
  EXPECT_EQ(a->width, 4);
  EXPECT_EQ(CgPixel(a, 3, 0), Gradient(3, 0, 2));
}

TEST_F(CgSetTest, CreationErrors) {
  struct Case {
    const char* what;
    std::vector<ArgSpec> args;
    int32_t error;
  };
  // A path ending in a slash names a folder. The order of the checks matters too: the sharing
  // folder names a source "a" that does not exist, yet 101280 is expected and not the 101250 of a
  // missing source, so the folder check comes first.
  const std::vector<Case> cases = {
      {"missing CG without a creating keyword", {Path("ghost"), IntArg(kw::kCgOpacity, 5)}, 101230},
      {"new CG without an order key", {Path("a"), File("x")}, 100240},
      {"new folder with an image",
       {Path("f/"), File("x"), Order(1), IntArg(kw::kCgWidth, 4), IntArg(kw::kCgHeight, 4)},
       101280},
      {"new folder sharing", {Path("f/"), StrArg(kw::kCgShare, "a")}, 101280},
      {"source of sharing missing", {Path("b"), StrArg(kw::kCgShare, "nobody"), Order(1)}, 101250},
      {"missing parent folder", {Path("no/where"), File("x"), Order(1)}, 100230},
      {"spaces in the path", {Path("./a b"), File("x"), Order(1)}, 100242},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh tree, so neither a node nor an error from the case before can
    // change its result.
    TearDown();
    SetUp();
    EXPECT_EQ(Run({}, [&](kxw::ScriptWriter& s) { s.Cmd(cmd::kCgSet, c.args); }), c.error);
    // The root folder's ref_count is compared as well, because an error path that takes a
    // reference to the parent and leaves early would show up here and not in child_count.
    EXPECT_EQ(CgRecordOf(Node("W0", 1))->ref_count, 1);
    EXPECT_EQ(Node("W0", 1)->child_count, 0u) << "nothing is created";
  }
}

TEST_F(CgSetTest, QuietNoOps) {
  int64_t after = 0;
  EXPECT_EQ(Run({IntVar(1000)},
                [](kxw::ScriptWriter& s) {
                  // With check switch 1 off a missing CG is ignored.
                  s.Cmd(cmd::kSetCheckSwitches, {IntArg(2, 0)});
                  // The same command gives 101230 in CreationErrors. The switch has to be turned
                  // off by an earlier command of the script, as it is here.
                  s.Cmd(cmd::kCgSet, {Path("ghost"), IntArg(kw::kCgOpacity, 5)});
                  // A folder without all of width, height and order is not made.
                  s.Cmd(cmd::kCgSet, {Path("f/"), IntArg(kw::kCgWidth, 4), Order(1)});
                  // An empty source of sharing ends the command without creating anything.
                  s.Cmd(cmd::kCgSet, {Path("b"), StrArg(kw::kCgShare, ""), Order(1)});
                  // This assignment is the proof that the commands above were skipped quietly:
                  // variable 1000 gets 77 only if none of them ended the script.
                  s.Assign(Ref(1000), N(77));
                }),
            0);
  after = Int(1000);
  EXPECT_EQ(after, 77) << "the script went on";
  EXPECT_EQ(Node("W0", 1)->child_count, 0u);
}

TEST_F(CgSetTest, OperatorsOnSettings) {
  struct Case {
    uint8_t keyword;
    int64_t initial;
    uint8_t op;
    int64_t operand;
    int64_t expected;
  };
  // Each row stores `initial` with a plain set and then applies `op`: 0 sets, 1 adds, 2 subtracts,
  // 3 multiplies, 4 divides, and 5 changes nothing. Opacity 200 + 100 is held at 256, but a plain
  // set to 300 stays 300. The other settings are cut to the width of their field: for kCgX
  // 4294967296 keeps its low 32 bits, 0, and 0x80000000 turns negative; 0x10D keeps its low byte,
  // 13; 0x12345 keeps its low 16 bits, 0x2345.
  const Case cases[] = {
      {kw::kCgOpacity, 200, 1, 100, 256},
      {kw::kCgOpacity, 100, 2, 300, 0},
      {kw::kCgOpacity, 0, 0, 300, 300},
      {kw::kCgOpacity, 100, 4, 0, 100},
      {kw::kCgOpacity, 100, 3, -1, 0},
      {kw::kCgOpacity, 100, 5, 7, 100},
      {kw::kCgMaskLevel, 10, 2, 20, 0},
      {kw::kCgMaskLevel, 10, 3, 100, 256},
      {kw::kCgX, 0, 0, 4294967296, 0},
      {kw::kCgX, 0, 0, 0x80000000, -2147483648LL},
      {kw::kCgX, 10, 3, -3, -30},
      {kw::kCgY, 7, 4, 2, 3},
      {kw::kCgVisible, 1, 0, 0x100, 0},
      {kw::kCgBlend, 0, 0, 0x10D, 13},
      {kw::kCgMaskSoftness, 0, 0, 0x12345, 0x2345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.keyword) + " op " + std::to_string(c.op) + " " + std::to_string(c.operand));
    TearDown();
    SetUp();
    AddFile("p.bmp", GradientBmp(1, 1, 0));
    EXPECT_EQ(Run({},
                  [&](kxw::ScriptWriter& s) {
                    // The first command creates the CG, so it has to bring the file and the order
                    // key; the second finds the CG by its path and needs only the setting.
                    s.Cmd(cmd::kCgSet, {Path("a"), File("p"), Order(1), IntArg(c.keyword, c.initial)});
                    s.Cmd(cmd::kCgSet, {Path("a"), CgOp(c.keyword, c.operand, c.op)});
                  }),
              0);
    const CgRecord* r = Cg("W0/a");
    ASSERT_NE(r, nullptr);
    int64_t got = 0;
    // Every keyword in the table except kCgMaskSoftness has its own case. A row for another
    // keyword needs a case here too, or its result would be read from mask_softness.
    switch (c.keyword) {
      case kw::kCgOpacity: got = r->opacity; break;
      case kw::kCgMaskLevel: got = r->mask_level; break;
      case kw::kCgX: got = r->x; break;
      case kw::kCgY: got = r->y; break;
      case kw::kCgVisible: got = r->visible; break;
      case kw::kCgBlend: got = r->blend_mode; break;
      default: got = r->mask_softness; break;
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(CgSetTest, OrderKeysReinsertAfterEqualSiblings) {
  AddFile("p.bmp", GradientBmp(1, 1, 0));
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kCgSet, {Path("a"), File("p"), Order(1)});
                  // b has the same key as a and goes behind it, so siblings with equal keys stay
                  // in the order in which they were inserted.
                  s.Cmd(cmd::kCgSet, {Path("b"), File("p"), Order(1)});
                  s.Cmd(cmd::kCgSet, {Path("c"), File("p"), Order(3)});
                  // 3 - 5 = -2 is raised to the minimum key 1. c then has the key of a and b and
                  // is inserted again behind both.
                  s.Cmd(cmd::kCgSet, {Path("c"), CgOp(kw::kCgOrder, 5, 2)});
                  // A new CG's base key is 1.
                  s.Cmd(cmd::kCgSet, {Path("d"), File("p"), CgOp(kw::kCgOrder, 4, 1)});
                }),
            0);
  const ObjectTreeNode* w0 = Node("W0", 1);
  std::vector<std::string> names;
  // The sibling list itself is walked, because the keys alone would not show where c landed among
  // the nodes with key 1. d, with 1 + 4 = 5, comes last.
  for (const ObjectTreeNode* n = w0->first_child; n; n = n->next_sibling) names.push_back(n->name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(Node("W0/c")->order_key, 1);
  EXPECT_EQ(Node("W0/d")->order_key, 5);
}

TEST_F(CgSetTest, ResizingAPlainCgCutsOrPadsTheLoadedImage) {
  AddFile("p.bmp", GradientBmp(2, 3, 9));
  EXPECT_EQ(
      Run({},
          [](kxw::ScriptWriter& s) {
            s.Cmd(cmd::kCgSet, {Path("a"), File("p"), Order(1), IntArg(kw::kCgWidth, 3), IntArg(kw::kCgHeight, 2)});
          }),
      0);
  const CgRecord* a = Cg("W0/a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->width, 3);
  ASSERT_EQ(a->height, 2);
  // The 2x3 image becomes 3x2: the third row is cut off, and the new third column is filled with
  // opaque black, 0xFF000000. The words are listed row by row.
  EXPECT_EQ(CgPixelWords(a), (std::vector<uint32_t>{Gradient(0, 0, 9), Gradient(1, 0, 9), 0xFF000000u,
                                                    Gradient(0, 1, 9), Gradient(1, 1, 9), 0xFF000000u}));

  struct Case {
    std::vector<ArgSpec> args;
    int32_t error;
  };
  // The three ways to fail: a size without a file, a file with only one of width and height, and a
  // width one past 8192. None may touch the CG that the first command loaded, so the width is
  // still 2 afterwards.
  const std::vector<Case> cases = {
      {{Path("a"), IntArg(kw::kCgWidth, 5), IntArg(kw::kCgHeight, 5)}, 100244},
      {{Path("a"), File("p"), IntArg(kw::kCgWidth, 5)}, 100243},
      {{Path("a"), File("p"), IntArg(kw::kCgWidth, 8193), IntArg(kw::kCgHeight, 1)}, 100010},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    AddFile("p.bmp", GradientBmp(2, 3, 9));
    EXPECT_EQ(Run({},
                  [&](kxw::ScriptWriter& s) {
                    s.Cmd(cmd::kCgSet, {Path("a"), File("p"), Order(1)});
                    s.Cmd(cmd::kCgSet, c.args);
                  }),
              c.error);
    EXPECT_EQ(Cg("W0/a")->width, 2) << "the CG keeps its image";
  }
}

TEST_F(CgSetTest, MaskCgBlueBecomesAlpha) {
  kxw::BmpFixture mask;
  mask.width = 2;
  mask.height = 1;
  // The blue bytes are 0x40 and 0x00. The second pixel has full red and green, so an alpha taken
  // from another channel or from brightness would not come out as 0.
  mask.pixels = {0xFF000040, 0xFFFFFF00};
  AddFile("mask.bmp", kxw::BuildBmp(mask));
  AddFile("p.bmp", GradientBmp(2, 1, 3));
  AddFile("big.bmp", GradientBmp(3, 1, 3));
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kCgSet, {Path("m"), File("mask"), Order(1)});
                  s.Cmd(cmd::kCgSet, {Path("a"), File("p"), Order(1), StrArg(kw::kCgMaskCg, "m")});
                  // A missing mask CG is ignored.
                  s.Cmd(cmd::kCgSet, {Path("b"), File("p"), Order(1), StrArg(kw::kCgMaskCg, "nothing")});
                }),
            0);
  const CgRecord* a = Cg("W0/a");
  EXPECT_EQ(a->has_alpha, 1);
  EXPECT_EQ(CgPixel(a, 0, 0) >> 24, 0x40u);
  EXPECT_EQ(CgPixel(a, 1, 0) >> 24, 0x00u);
  // The mask replaces only the top byte; the colour of the pixel has to stay that of the image,
  // even where alpha is 0.
  EXPECT_EQ(CgPixel(a, 1, 0) & 0xFFFFFF, Gradient(1, 0, 3) & 0xFFFFFF);
  EXPECT_EQ(Cg("W0/b")->has_alpha, 0);

  TearDown();
  SetUp();
  AddFile("mask.bmp", kxw::BuildBmp(mask));
  AddFile("big.bmp", GradientBmp(3, 1, 3));
  int64_t reached = 0;
  // The return value is not checked here. What counts is that the script never gets to its last
  // command: variable 1000 starts at 0 and would be 1 if the engine had gone on past the mismatch
  // of 3x1 and 2x1.
  Run({IntVar(1000)}, [](kxw::ScriptWriter& s) {
    s.Cmd(cmd::kCgSet, {Path("m"), File("mask"), Order(1)});
    s.Cmd(cmd::kCgSet, {Path("a"), File("big"), Order(1), StrArg(kw::kCgMaskCg, "m")});
    s.Assign(Ref(1000), N(1));
  });
  reached = Int(1000);
  EXPECT_EQ(reached, 0) << "a mask of another size stops the engine";
  const std::vector<RecordedNotice> seen = TheFakeNotices.Take();
  ASSERT_FALSE(seen.empty());
  // The notice text is held in code page 932, so the UTF-8 literal of this source is converted
  // before the comparison.
  EXPECT_EQ(seen.back().text, Utf8ToCp932("レイヤ画像とマスクレイヤ画像のサイズが異なります。"));
}

TEST_F(CgSetTest, FoldersGetACanvasRecomposedFromTheirChildren) {
  AddFile("p.bmp", GradientBmp(2, 2, 5));
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  // Width, height and order key are all given, since a new folder is made only
                  // when it has the three.
                  s.Cmd(cmd::kCgSet, {Path("f/"), IntArg(kw::kCgWidth, 4), IntArg(kw::kCgHeight, 3), Order(2)});
                  s.Cmd(cmd::kCgSet, {Path("f/a"), File("p"), Order(1), IntArg(kw::kCgX, 1)});
                  // A new width clears the canvas and composes the children into it.
                  s.Cmd(cmd::kCgSet, {Path("f/"), IntArg(kw::kCgWidth, 5)});
                }),
            0);
  const ObjectTreeNode* f = Node("W0/f", 1);
  ASSERT_NE(f, nullptr);
  const CgRecord* r = CgRecordOf(f);
  // Only the width was given the second time, so the height of 3 has to survive from the first
  // command.
  ASSERT_EQ(r->width, 5);
  ASSERT_EQ(r->height, 3);
  EXPECT_EQ(CgPixel(r, 0, 0), 0u);
  // The child sits at x = 1, so canvas pixel (1, 0) shows its pixel (0, 0), and canvas pixel (2,
  // 1) shows its pixel (1, 1). Pixels outside the child stay 0, which is transparent. Only the
  // colour bits are compared for the covered ones.
  EXPECT_EQ(CgPixel(r, 1, 0) & 0xFFFFFF, Gradient(0, 0, 5) & 0xFFFFFF);
  EXPECT_EQ(CgPixel(r, 2, 1) & 0xFFFFFF, Gradient(1, 1, 5) & 0xFFFFFF);
  EXPECT_EQ(CgPixel(r, 4, 2), 0u);
}

TEST_F(CgSetTest, FolderCanvasSizeErrors) {
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kCgSet, {Path("f/"), IntArg(kw::kCgWidth, 4), IntArg(kw::kCgHeight, 3), Order(2)});
                  s.Cmd(cmd::kCgSet, {Path("f/"), IntArg(kw::kCgWidth, 9000)});
                }),
            100010);
  const CgRecord* r = CgRecordOf(Node("W0/f", 1));
  ASSERT_NE(r, nullptr);
  // The refused width of 9000 must not be stored: a record whose width differs from its canvas
  // would make later pixel accesses go wrong.
  EXPECT_EQ(r->width, 4) << "the size stays that of the canvas it has";
  ASSERT_FALSE(TheFakeNotices.Take().empty());

  TearDown();
  SetUp();
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  // This time the folder is new. The size is refused during creation, so the node
                  // must not stay in the tree, unlike the existing folder above, which keeps its
                  // canvas.
                  s.Cmd(cmd::kCgSet, {Path("g/"), IntArg(kw::kCgWidth, 8193), IntArg(kw::kCgHeight, 3), Order(2)});
                }),
            100010);
  EXPECT_EQ(Node("W0/g", 1), nullptr) << "a failed folder leaves nothing behind";
}

TEST_F(CgSetTest, MovingMarksOldAndNewAreas) {
  AddFile("p.bmp", GradientBmp(4, 4, 0));
  EXPECT_EQ(Run({}, [](kxw::ScriptWriter& s) { s.Cmd(cmd::kCgSet, {Path("a"), File("p"), Order(1)}); }), 0);
  ObjectTreeNode* w0 = Node("W0", 1);
  // Creating the CG has already marked the root folder. Those marks are cleared so that the
  // rectangle checked below comes from the move alone.
  ResetCgDirtyTree(w0);
  // The CG moves from (0, 0) to (10, 20).
  EXPECT_EQ(RunMore([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kCgSet, {Path("a"), IntArg(kw::kCgX, 10), IntArg(kw::kCgY, 20)});
            }),
            0);
  const CgRecord* r = CgRecordOf(w0);
  EXPECT_EQ(r->has_dirty_rect, 1);
  EXPECT_EQ(r->dirty.left, 0);
  EXPECT_EQ(r->dirty.top, 0);
  // The right and bottom edges are inclusive. The 4x4 CG covered 0 to 3 on both axes and now
  // covers 10 to 13 across and 20 to 23 down, so the union ends at 13 and 23.
  EXPECT_EQ(r->dirty.right, 13);
  EXPECT_EQ(r->dirty.bottom, 23);
}

TEST_F(CgSetTest, StoredSpriteSettingsAndTexts) {
  AddFile("p.bmp", GradientBmp(1, 1, 0));
  // The two-byte character occupies bytes 259 and 260, counted from 0. A plain cut after 260 bytes
  // would keep its first byte alone, so the whole character has to go and 259 letters remain.
  const std::string long_text = std::string(259, 'a') + "\x82\xA0" + "tail";
  EXPECT_EQ(
      Run({},
          [&](kxw::ScriptWriter& s) {
            s.Cmd(cmd::kCgSet, {Path("a"), File("p"), Order(1), IntArg(kw::kCgSprite14, -5), IntArg(kw::kCgSprite18, 7),
                                IntArg(kw::kCgSpriteX, 11), IntArg(kw::kCgSprite23, 300),
                                IntArg(kw::kCgSprite25, 0x1FF), StrArg(kw::kCgSpriteText, long_text),
                                StrArg(kw::kCgMaskPath, "rule/m"), IntArg(kw::kCgKeepBuffer, 1)});
            // These operators work on the values of the first command: 7 * 2 gives 14, stored as a
            // float, and adding 10 to the setting given as 300 ends at the limit of 256. Adding 5
            // to kCgKeepBuffer is expected to leave 1.
            s.Cmd(cmd::kCgSet,
                  {Path("a"), CgOp(kw::kCgSprite18, 2, 3), CgOp(kw::kCgSprite23, 10, 1),
                   CgOp(kw::kCgSprite24, 0x2000000, 0), CgOp(kw::kCgSprite27, 1, 2), CgOp(kw::kCgKeepBuffer, 5, 1)});
            // The setting is multiplied by 2 in a command of its own, after it was set to
            // 0x2000000, and has to end at 0x1000000.
            s.Cmd(cmd::kCgSet, {Path("a"), CgOp(kw::kCgSprite24, 2, 3)});
          }),
      0);
  const CgRecord* r = Cg("W0/a");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->sprite_setting14, -5);
  EXPECT_EQ(r->sprite_setting18, 14.0f);
  EXPECT_EQ(r->sprite_x, 11);
  EXPECT_EQ(r->sprite_setting23, 256);
  EXPECT_EQ(r->sprite_setting24, 0x1000000);
  EXPECT_EQ(r->sprite_setting25, 0xFF);
  EXPECT_EQ(r->sprite_setting27, 0);
  EXPECT_EQ(r->keep_buffer, 1);
  // Cut to 260 bytes, never inside a two-byte character.
  EXPECT_EQ(std::string(r->sprite_text), std::string(259, 'a'));
  EXPECT_EQ(std::string(r->mask_path), "rule/m");
}

}  // namespace

// The CG operate command through writer-made scripts: the order of the operation keywords, the
// checks and their errors, outputs created on demand, clamping, and swapping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/font_table.h"
#include "graphics/glyph_draw.h"
#include "graphics/gpu_present.h"
#include "graphics/pixel_kernels.h"
#include "image/cg_command_fixture.h"
#include "platform/fake/fake_fonts.h"
#include "support/writer/command_schema_cg_operate.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;
using kxw::ArgSpec;

class CgOperateTest : public CgGameTest {
 protected:
  void SetUp() override {
    CgGameTest::SetUp();
    InstallPixelKernels(1);
  }

  // One script of operate commands; the first error raised (its text through TakeErrorText).
  int32_t Op(const std::vector<std::vector<ArgSpec>>& commands) {
    // Each script starts a fresh script system on the CG tree the earlier ones left.
    ResetScriptRuntime();
    kxw::GameSpec game = CgGame();
    game.error_texts = {{101000, "%s|%s|%d|%d|%d"}, {101281, "%s|%s"}, {101282, "%s|%s"},
                        {101283, "%s|%s"},          {101284, "%s|%s"}, {101291, "%s|%s"},
                        {101296, "%s|%s"},          {101297, "%s|%s"}, {101298, "%s|%s"}};
    return RunScript(std::move(game), "op.kxs", [&](kxw::ScriptWriter& s) {
      for (const std::vector<ArgSpec>& c : commands) s.Cmd(cmd::kCgOperate, c);
    });
  }

  static ObjectTreeNode* Picture(const char* path, int32_t w, int32_t h, uint32_t pixel, int64_t order = 1) {
    return AddTestCg(path, order, w, h, pixel);
  }
};

ArgSpec Path(const std::string& p) { return StrArg(kw::kOpPath, p); }
ArgSpec Out(const std::string& p) { return StrArg(kw::kOpOutput, p); }
ArgSpec Third(const std::string& p) { return StrArg(kw::kOpThird, p); }
ArgSpec Param(int64_t v) { return kxw::Arg(kw::kOpParam, N(v)); }
ArgSpec Kw(uint8_t keyword, int64_t v = 1) { return IntArg(keyword, v); }

TEST_F(CgOperateTest, AMissingOperandDoesNothing) {
  EXPECT_EQ(Op({{Path("none"), Kw(kw::kOpScaleNearest), Kw(kw::kOpWidth, 5), Kw(kw::kOpHeight, 5), Out("new")}}), 0);
  EXPECT_EQ(Node("W0/new"), nullptr);
}

TEST_F(CgOperateTest, ScalingInPlaceAndIntoANewCg) {
  Picture("W0/a", 32, 24, 0xFF102030);
  Picture("W0/b", 32, 24, 0xFF102030);
  EXPECT_EQ(Op({{Path("a"), Kw(kw::kOpScaleNearest), Kw(kw::kOpWidth, 640), Kw(kw::kOpHeight, 480)},
                {Path("b"), Out("big"), Kw(kw::kOpScaleNearest), Kw(kw::kOpWidth, 64), Kw(kw::kOpHeight, 48)}}),
            0);
  EXPECT_EQ(Cg("W0/a")->width, 640);
  EXPECT_EQ(Cg("W0/a")->height, 480);
  EXPECT_EQ(Cg("W0/b")->width, 32);
  ASSERT_NE(Cg("W0/big"), nullptr);
  EXPECT_EQ(Node("W0/big")->order_key, 1);
  EXPECT_EQ(Cg("W0/big")->width, 64);
  EXPECT_EQ(CgPixel(Cg("W0/big"), 63, 47), 0xFF102030u);
}

TEST_F(CgOperateTest, ATargetBelowOnePixelInHundredthsDoesNothing) {
  Picture("W0/a", 4, 4, 0xFF102030);
  // Keywords 10 and 11 pass their check; keywords 16 and 17 then give the size: under a pixel, nothing
  // is scaled and the command goes on without an error.
  EXPECT_EQ(
      Op({{Path("a"), Kw(kw::kOpScaleNearest), Kw(kw::kOpWidth, 2), Kw(kw::kOpHeight, 2), Kw(kw::kOpWidth100, 99)},
          {Path("a"), Out("b"), Kw(kw::kOpScale40, 3), Kw(kw::kOpWidth, 2), Kw(kw::kOpHeight, 2),
           Kw(kw::kOpHeight100, 0)}}),
      0);
  EXPECT_EQ(Cg("W0/a")->width, 4);
  EXPECT_EQ(CgPixelWords(Cg("W0/a")), std::vector<uint32_t>(16, 0xFF102030u));
  ASSERT_NE(Cg("W0/b"), nullptr);  // the output is made before the operation runs
  EXPECT_EQ(Cg("W0/b")->pixels, nullptr);
}

TEST_F(CgOperateTest, TheFirstOperationKeywordWins) {
  Picture("W0/a", 4, 4, 0xFF0A64C8);
  // Scaling comes before saturation: the colour stays.
  EXPECT_EQ(Op({{Path("a"), Kw(kw::kOpSaturation), Param(0), Kw(kw::kOpScaleNearest), Kw(kw::kOpWidth, 2),
                 Kw(kw::kOpHeight, 2)}}),
            0);
  EXPECT_EQ(Cg("W0/a")->width, 2);
  EXPECT_EQ(CgPixel(Cg("W0/a"), 1, 1), 0xFF0A64C8u);
  // Keyword 19 with 1 is method 21: bilinear of a uniform picture is that picture.
  EXPECT_EQ(Op({{Path("a"), Kw(kw::kOpScale20, 1), Kw(kw::kOpWidth, 6), Kw(kw::kOpHeight, 6)}}), 0);
  EXPECT_EQ(Cg("W0/a")->width, 6);
  EXPECT_EQ(CgPixel(Cg("W0/a"), 3, 3), 0xFF0A64C8u);
}

TEST_F(CgOperateTest, ChecksAndTheirErrors) {
  struct Case {
    const char* what;
    std::vector<ArgSpec> args;
    const char* text;
  } cases[] = {
      {"parameter above its range", {Path("a"), Kw(kw::kOpSaturation), Param(257)}, "101000: cgop|param|257|0|256"},
      {"crop sides", {Path("a"), Kw(kw::kOpCrop), Param(16)}, "101000: cgop|param|16|0|15"},
      {"colour balance", {Path("a"), Kw(kw::kOpColorBalance), Param(-1)}, "101000: cgop|param|-1|0|16777215"},
      {"scaling size",
       {Path("a"), Kw(kw::kOpScaleNearest), Kw(kw::kOpWidth, 0), Kw(kw::kOpHeight, 5)},
       "101000: cgop|w|0|1|8192"},
      {"hundredths size",
       {Path("a"), Kw(kw::kOpScale20, 1), Kw(kw::kOpWidth, 5), Kw(kw::kOpHeight100, 819300)},
       "101000: cgop|h|8193|1|8192"},
      {"rotation with a rectangle", {Path("a"), Kw(kw::kOpRotate, 1), Kw(kw::kOpLeft, 0)}, "101282: cgop|rotate"},
      {"mosaic with a rectangle", {Path("a"), Kw(kw::kOpMosaic), Kw(kw::kOpBottom, 1)}, "101283: cgop|mosaic"},
      {"shuffle with a rectangle", {Path("a"), Kw(kw::kOpShuffle), Kw(kw::kOpTop, 1)}, "101284: cgop|shuffle"},
      {"swap with a rectangle", {Path("a"), Out("b"), Kw(kw::kOpSwap), Kw(kw::kOpRight, 1)}, "101281: cgop|swap"},
      {"swap without output", {Path("a"), Kw(kw::kOpSwapAll)}, "101297: cgop|swapall"},
      {"copy without output", {Path("a"), Kw(kw::kOpCopyAll)}, "101296: cgop|copyall"},
      {"part copy without output", {Path("a"), Kw(kw::kOpCopy)}, "101296: cgop|copy"},
      {"drawing without output", {Path("a"), Kw(kw::kOpDraw4)}, "101298: cgop|draw4"},
      {"crossfade without a third CG", {Path("a"), Out("b"), Kw(kw::kOpCrossfade)}, "101298: cgop|fade"},
      {"output naming a folder", {Path("a"), Out("f/"), Kw(kw::kOpCopy)}, "101291: cgop|W0/f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Picture("W0/a", 4, 4, 0xFF000000);
    EXPECT_NE(Op({c.args}), 0);
    EXPECT_EQ(TakeErrorText(), c.text);
    // No output was made without keywords 1 and 2.
    EXPECT_EQ(Node("W0/"), nullptr);
    EXPECT_EQ(Node("W0/t"), nullptr);
    EXPECT_EQ(Cg("W0/a")->width, 4);
    EXPECT_EQ(Cg("W0/a")->height, 4);
    EXPECT_EQ(CgPixelWords(Cg("W0/a")), std::vector<uint32_t>(16, 0xFF000000u));
  }
}

// Keyword 2 without keyword 1: keyword 1's path is empty, which names the CG called "" in the current
// folder; that CG (made when missing) is the output, keyword 2's CG the third. Each operation leaves
// there what it leaves in a named output given together with a third CG, the operand keeps its
// pixels and the script goes on.
TEST_F(CgOperateTest, AThirdCgAloneWritesIntoTheCgNamedEmpty) {
  struct Case {
    const char* what;
    std::vector<ArgSpec> op;  // the operation's keywords, without the paths
    int32_t width, height;    // of the result
    bool onto_canvases;       // drawing: the output and the third CG hold pictures beforehand
  } cases[] = {
      {"nearest", {Kw(kw::kOpScaleNearest), Kw(kw::kOpWidth, 3), Kw(kw::kOpHeight, 2)}, 3, 2, false},
      {"bilinear", {Kw(kw::kOpScale20, 1), Kw(kw::kOpWidth, 12), Kw(kw::kOpHeight, 8)}, 12, 8, false},
      {"bicubic", {Kw(kw::kOpScale30, 1), Kw(kw::kOpWidth, 9), Kw(kw::kOpHeight, 7)}, 9, 7, false},
      {"reduction", {Kw(kw::kOpScale40, 1), Kw(kw::kOpWidth, 5), Kw(kw::kOpHeight, 3)}, 5, 3, false},
      {"lanczos", {Kw(kw::kOpScale50, 1), Kw(kw::kOpWidth, 10), Kw(kw::kOpHeight, 5)}, 10, 5, false},
      {"rotation", {Kw(kw::kOpRotate, 1), Param(90)}, 6, 4, false},
      {"saturation", {Kw(kw::kOpSaturation), Param(0)}, 6, 4, false},
      {"colour balance", {Kw(kw::kOpColorBalance), Param(0x204060)}, 6, 4, false},
      {"sepia", {Kw(kw::kOpSepia), Param(0x102030)}, 6, 4, false},
      {"brightness", {Kw(kw::kOpBrightness), Param(200)}, 6, 4, false},
      {"threshold", {Kw(kw::kOpThreshold), Param(100)}, 6, 4, false},
      {"flip", {Kw(kw::kOpFlip), Param(1)}, 6, 4, false},
      {"mirror", {Kw(kw::kOpMirror), Param(1)}, 6, 4, false},
      {"mosaic", {Kw(kw::kOpMosaic), Param(2)}, 6, 4, false},
      {"blur", {Kw(kw::kOpBlur), Param(2)}, 6, 4, false},
      {"shuffle", {Kw(kw::kOpShuffle), Param(4)}, 6, 4, false},
      {"negative", {Kw(kw::kOpNegative), Param(1)}, 6, 4, false},
      {"colour fill in a rectangle",
       {Kw(kw::kOpFillColour), Param(0x00FF00), Kw(kw::kOpLeft, 1), Kw(kw::kOpTop, 1), Kw(kw::kOpRight, 3)},
       6,
       4,
       false},
      {"alpha fill", {Kw(kw::kOpFillAlpha, 2), Param(0x80)}, 6, 4, false},
      {"pixel fill", {Kw(kw::kOpFillPixel), Param(0x40FF0000)}, 6, 4, false},
      {"crop", {Kw(kw::kOpCrop), Param(15)}, 4, 3, false},
      {"canvas",
       {Kw(kw::kOpCanvas), Kw(kw::kOpLeft, 1), Kw(kw::kOpTop, 2), Kw(kw::kOpRight, 3), Kw(kw::kOpBottom, 0)},
       10,
       6,
       false},
      {"copy with attributes", {Kw(kw::kOpCopyAll)}, 6, 4, false},
      {"copy of a rectangle",
       {Kw(kw::kOpCopy), Kw(kw::kOpLeft, 1), Kw(kw::kOpTop, 1), Kw(kw::kOpRight, 3), Kw(kw::kOpBottom, 2)},
       3,
       2,
       false},
      {"drawing", {Kw(kw::kOpDraw), Kw(kw::kOpLeft, 1)}, 7, 5, true},
      {"drawing 2", {Kw(kw::kOpDraw2), Kw(kw::kOpTop, 1)}, 7, 5, true},
      {"crossfade into the third CG", {Kw(kw::kOpCrossfade), Param(100)}, 7, 5, true},
      {"drawing 4", {Kw(kw::kOpDraw4)}, 7, 5, true},
      {"drawing 5", {Kw(kw::kOpDraw5)}, 7, 5, true},
  };
  // The operand: a corner left clear so that cropping has something to cut.
  auto picture = [](const char* path) {
    CgRecord* r = CgRecordOf(Picture(path, 6, 4, 0));
    FillCgPixels(r, [](int32_t x, int32_t y) {
      return x >= 4 || y >= 3 ? 0u
                              : 0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | uint32_t(200 - x * 30);
    });
    r->has_alpha = 1;
  };
  auto canvas = [](const char* path, uint32_t pixel) { AddTestCg(path, 2, 7, 5, pixel); };
  auto run = [&](const std::vector<ArgSpec>& args) {
    ResetScriptRuntime();
    kxw::GameSpec game = CgGame();
    game.decls = {IntVar(1000)};
    return RunScript(std::move(game), "op.kxs", [&](kxw::ScriptWriter& s) {
      s.Cmd(cmd::kCgOperate, args);
      s.Assign(Ref(1000), N(1));
    });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    picture("W0/a");
    picture("W0/b");
    if (c.onto_canvases) {
      for (const char* path : {"W0/", "W0/ref"}) canvas(path, 0xFF203040);
      for (const char* path : {"W0/t", "W0/reft"}) canvas(path, 0xFF506070);
    }
    const std::vector<uint32_t> operand_before = CgPixelWords(Cg("W0/a"));
    // The reference: the same operation on a copy of the operand with a named output.
    std::vector<ArgSpec> reference = {Path("b"), Out("ref"), Third("reft")};
    reference.insert(reference.end(), c.op.begin(), c.op.end());
    std::srand(5);
    ASSERT_EQ(run(reference), 0);

    std::vector<ArgSpec> args = {Path("a"), Third("t")};
    args.insert(args.end(), c.op.begin(), c.op.end());
    std::srand(5);
    EXPECT_EQ(run(args), 0);
    EXPECT_EQ(TakeErrorText(), "");
    EXPECT_EQ(Int(1000), 1);  // the script went on

    EXPECT_EQ(Cg("W0/a")->width, 6);
    EXPECT_EQ(Cg("W0/a")->height, 4);
    EXPECT_EQ(CgPixelWords(Cg("W0/a")), operand_before);
    // Drawing with a crossfade writes the third CG, everything else the output.
    const bool into_third = c.op[0].keyword == kw::kOpCrossfade;
    const CgRecord* result = Cg(into_third ? "W0/t" : "W0/");
    const CgRecord* want = Cg(into_third ? "W0/reft" : "W0/ref");
    ASSERT_NE(want, nullptr);
    if (Cg("W0/") == nullptr || Cg("W0/t") == nullptr) {
      ADD_FAILURE() << "the output or the third CG is missing";
      continue;
    }
    if (!c.onto_canvases) {
      EXPECT_EQ(Node("W0/")->order_key, 1);
      EXPECT_EQ(Node("W0/t")->order_key, 1);
    }
    EXPECT_EQ(result->width, c.width);
    EXPECT_EQ(result->height, c.height);
    EXPECT_EQ(CgPixelWords(result), CgPixelWords(want));
    if (c.onto_canvases) {
      EXPECT_NE(CgPixelWords(result), std::vector<uint32_t>(35, into_third ? 0xFF506070u : 0xFF203040u));
    }
    EXPECT_EQ(result->has_alpha, want->has_alpha);
  }
}

TEST_F(CgOperateTest, AThirdCgAloneMakesItsCgsBeforeTheChecksAndSwapsWithTheCgNamedEmpty) {
  ObjectTreeNode* a = Picture("W0/a", 4, 4, 0xFF0A64C8, 5);
  // The output and the third CG are made before the parameter is checked; they stay after the error.
  EXPECT_EQ(Op({{Path("a"), Third("t"), Kw(kw::kOpSaturation), Param(257)}}), 101000);
  EXPECT_EQ(TakeErrorText(), "101000: cgop|param|257|0|256");
  ASSERT_NE(Cg("W0/"), nullptr);
  EXPECT_EQ(Cg("W0/")->pixels, nullptr);
  ASSERT_NE(Cg("W0/t"), nullptr);
  EXPECT_EQ(CgPixelWords(Cg("W0/a")), std::vector<uint32_t>(16, 0xFF0A64C8u));
  // Swapping exchanges the operand with that CG: "" now shows the picture, "a" the empty CG.
  ObjectTreeNode* empty = Node("W0/");
  EXPECT_EQ(Op({{Path("a"), Third("t"), Kw(kw::kOpSwap)}}), 0);
  EXPECT_EQ(Node("W0/"), a);
  EXPECT_EQ(Node("W0/a"), empty);
  EXPECT_EQ(CgPixel(Cg("W0/"), 3, 3), 0xFF0A64C8u);
  EXPECT_EQ(Cg("W0/a")->pixels, nullptr);
}

TEST_F(CgOperateTest, RectanglesAreClampedExceptForScalingDrawingAndCanvas) {
  Picture("W0/a", 10, 8, 0xFF000000);
  Picture("W0/c", 10, 8, 0xFF000000);
  EXPECT_EQ(Op({{Path("a"), Kw(kw::kOpBrightness), Param(128), Kw(kw::kOpLeft, -5), Kw(kw::kOpTop, 3),
                 Kw(kw::kOpRight, 500), Kw(kw::kOpBottom, 5)},
                {Path("c"), Kw(kw::kOpCanvas)}}),
            0);
  EXPECT_EQ(Cg("W0/a")->width, 10);
  EXPECT_EQ(Cg("W0/a")->height, 3);
  // Canvas without keywords 8 and 9 grows by width - 1 and height - 1.
  EXPECT_EQ(Cg("W0/c")->width, 19);
  EXPECT_EQ(Cg("W0/c")->height, 15);
  EXPECT_EQ(Cg("W0/c")->has_alpha, 1);
}

TEST_F(CgOperateTest, FillWithAnAlphaModeMarksTheOutput) {
  Picture("W0/a", 3, 3, 0xFF112233);
  EXPECT_EQ(Op({{Path("a"), Out("o"), Kw(kw::kOpFillAlpha, 2), Param(0x80)}}), 0);
  EXPECT_EQ(CgPixel(Cg("W0/o"), 2, 2), 0x80112233u);
  EXPECT_EQ(Cg("W0/o")->has_alpha, 1);
  EXPECT_EQ(CgPixel(Cg("W0/a"), 2, 2), 0xFF112233u);
}

TEST_F(CgOperateTest, DrawingOntoTheOutputAtTheRectanglesCorner) {
  Picture("W0/a", 2, 2, 0xFF0000FF);
  Picture("W0/o", 5, 5, 0xFF000000, 2);
  EXPECT_EQ(Op({{Path("a"), Out("o"), Kw(kw::kOpDraw), Kw(kw::kOpLeft, 3), Kw(kw::kOpTop, -1)}}), 0);
  EXPECT_EQ(CgPixel(Cg("W0/o"), 3, 0), 0xFF0000FFu);
  EXPECT_EQ(CgPixel(Cg("W0/o"), 3, 1), 0xFF000000u);
  // Positions far beyond any CG draw nothing rather than wrap.
  EXPECT_EQ(Op({{Path("a"), Out("o"), Kw(kw::kOpDraw), Kw(kw::kOpLeft, (int64_t{1} << 32) + 1)}}), 0);
  EXPECT_EQ(CgPixel(Cg("W0/o"), 1, 0), 0xFF000000u);
}

TEST_F(CgOperateTest, SwappingExchangesNamesAndKeepsPlaces) {
  ObjectTreeNode* a = Picture("W0/a", 2, 2, 0xFF0000AA, 5);
  ObjectTreeNode* b = Picture("W0/bb", 3, 3, 0xFF0000BB, 9);
  CgRecordOf(a)->x = 10;
  CgRecordOf(b)->x = 20;
  CgRecordOf(a)->opacity = 100;
  EXPECT_EQ(Op({{Path("a"), Out("bb"), Kw(kw::kOpSwap)}}), 0);
  // "a" now names the node that shows bb's image, at a's old place and order.
  EXPECT_EQ(Node("W0/a"), b);
  EXPECT_EQ(Node("W0/bb"), a);
  EXPECT_EQ(Node("W0/a")->order_key, 5);
  EXPECT_EQ(Cg("W0/a")->x, 10);
  EXPECT_EQ(CgPixel(Cg("W0/a"), 0, 0), 0xFF0000BBu);
  EXPECT_EQ(Cg("W0/a")->opacity, 256);
  // Mode 2 carries the display attributes along too.
  EXPECT_EQ(Op({{Path("a"), Out("bb"), Kw(kw::kOpSwapAll)}}), 0);
  EXPECT_EQ(Node("W0/a"), a);
  EXPECT_EQ(Cg("W0/a")->x, 10);
  EXPECT_EQ(Cg("W0/a")->opacity, 256);
  EXPECT_EQ(Cg("W0/bb")->opacity, 100);
}

TEST_F(CgOperateTest, SwappingAFolderWithAPlainCgKeepsEachKind) {
  ASSERT_NE(CreateCgFolder("W0/f", 8, 8, 3), nullptr);
  ObjectTreeNode* folder = Node("W0/f", 1);
  ObjectTreeNode* plain = Picture("W0/plain", 2, 2, 0xFF000001, 4);
  EXPECT_EQ(Op({{Path("f/"), Out("plain"), Kw(kw::kOpSwap)}}), 0);
  EXPECT_EQ(Node("W0/plain", 1), folder);
  EXPECT_EQ(Node("W0/f"), plain);
  EXPECT_EQ(Node("W0/f", 1), nullptr);
  EXPECT_EQ(Node("W0/plain"), nullptr);
}

}  // namespace

namespace {

class CgOperateTextTest : public CgOperateTest {
 protected:
  void SetUp() override {
    CgOperateTest::SetUp();
    InstallFakeFonts();
    ASSERT_EQ(EnumerateFonts(), 0);
    TextStyleSlot& slot = TextStyleSlots[3];
    slot.size = slot.line_advance = 10;
    slot.colour = 0x00FF00;
    slot.colour2 = 0x0000FF;
    slot.antialias = 0;
    slot.box_mode = 1;
  }
  void TearDown() override {
    ResetFontTable();
    RemoveFakeFonts();
    CgOperateTest::TearDown();
  }
};

TEST_F(CgOperateTextTest, TextIsDrawnCharacterByCharacterInTheChosenStyleAndSlotZeroComesBack) {
  // A two-byte character and two letters.
  const std::string text =
      "\x88\x9F"
      "AB";
  Picture("W0/a", 40, 30, 0xFF336699);
  ObjectTreeNode* reference = Picture("W0/ref", 40, 30, 0xFF336699, 2);
  EXPECT_EQ(Op({{Path("a"), StrArg(kw::kOpText, text), Kw(kw::kOpTextSlot, 3), Kw(kw::kOpDrawText), Kw(kw::kOpLeft, 2),
                 Kw(kw::kOpTop, 3), Param(1)}}),
            0);
  EXPECT_EQ(FontTable.current_slot, 0u);

  // The same characters drawn one by one with slot 3's style, the parameter as the edge distance.
  FontSelectSlot(3);
  const TextStyleSlot& st = TextStyleSlots[3];
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int64_t x = 2;
  for (const auto& [offset, length] : {std::pair{0, 2}, std::pair{2, 1}, std::pair{3, 1}}) {
    x += DrawTextGlyph(bytes + offset, length, st.colour, st.colour2, st.size, st.line_advance, st.bold, st.antialias,
                       1, x, 3, st.box_mode, reference);
  }
  FontSelectSlot(0);
  int differing = 0, inked = 0;
  for (int y = 0; y < 30; ++y) {
    for (int px = 0; px < 40; ++px) {
      differing += CgPixel(Cg("W0/a"), px, y) != CgPixel(CgRecordOf(reference), px, y);
      inked += CgPixel(Cg("W0/a"), px, y) != 0xFF336699u;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(inked, 0);
}

TEST_F(CgOperateTextTest, SlotZeroComesBackAfterAFollowingOperationAndTextNeedsKeywordFive) {
  Picture("W0/a", 8, 8, 0xFF000000);
  Picture("W0/b", 8, 8, 0xFF000000);
  // The slot keyword goes on to the drawing keyword, which draws; slot 0 is current afterwards.
  EXPECT_EQ(Op({{Path("a"), Out("b"), Kw(kw::kOpTextSlot, 3), Kw(kw::kOpDraw)}}), 0);
  EXPECT_EQ(FontTable.current_slot, 0u);
  // Without keyword 5 the text keyword ends the command quietly: nothing after it runs.
  Picture("W0/c", 4, 4, 0xFF0A64C8);
  EXPECT_EQ(Op({{Path("c"), Kw(kw::kOpTextSlot, 3), Kw(kw::kOpDrawText), Out("d"), Kw(kw::kOpCopyAll)}}), 0);
  EXPECT_EQ(FontTable.current_slot, 0u);
  ASSERT_NE(Cg("W0/d"), nullptr);
  EXPECT_EQ(Cg("W0/d")->pixels, nullptr);
}

TEST_F(CgOperateTextTest, TextSlotOutsideTheEightStylesIsRefused) {
  Picture("W0/a", 40, 30, 0xFF336699);
  for (int64_t slot : {8, -1}) {
    EXPECT_EQ(Op({{Path("a"), StrArg(kw::kOpText, "A"), Kw(kw::kOpTextSlot, slot), Kw(kw::kOpDrawText)}}), 101000)
        << slot;
    EXPECT_EQ(TakeErrorText(), "101000: cgop|textslot|" + std::to_string(slot) + "|0|7");
    EXPECT_EQ(FontTable.current_slot, 0u);
  }
  // Nothing was drawn with any style.
  for (uint32_t word : CgPixelWords(Cg("W0/a"))) ASSERT_EQ(word, 0xFF336699u);
}

// Keyword 52 hands the output CG's sprite settings and both records to the sprite upload; the
// command goes on whatever the upload reports, also without an output.
TEST_F(CgOperateTest, SpriteUploadTakesTheOutputsSettings) {
  Picture("W0/a", 4, 3, 0xFF000011);
  Picture("W0/b", 6, 5, 0xFF000022);
  CgRecord* b = Cg("W0/b");
  b->sprite_x = 7;
  b->sprite_y = -2;
  b->sprite_mode = 3;
  b->sprite_value1 = 11;
  b->sprite_value2 = 12;
  SpriteDrawParams = {};
  EXPECT_EQ(Op({{Path("a"), Out("b"), Kw(kw::kOpSprite)}}), 0);
  EXPECT_EQ(SpriteDrawParams.width, 6);
  EXPECT_EQ(SpriteDrawParams.height, 5);
  EXPECT_FLOAT_EQ(SpriteDrawParams.x, 7.0f);
  EXPECT_FLOAT_EQ(SpriteDrawParams.y, -2.0f);
  EXPECT_EQ(SpriteDrawParams.mode, 3);
  EXPECT_EQ(SpriteDrawParams.value1, 11);
  EXPECT_EQ(SpriteDrawParams.value2, 12);
  EXPECT_EQ(SpriteDrawParams.source, Cg("W0/a"));
  EXPECT_EQ(SpriteDrawParams.target, b);
  EXPECT_EQ(TakeErrorText(), "");
  // Without an output the operand's own settings go.
  EXPECT_EQ(Op({{Path("a"), Kw(kw::kOpSprite)}}), 0);
  EXPECT_EQ(SpriteDrawParams.width, 4);
  EXPECT_EQ(SpriteDrawParams.target, Cg("W0/a"));
}

}  // namespace

// Glyph drawing with the fake font service, whose glyphs are drawn by a rule: the sharp and smooth
// copies in both box modes, the colour gradient, the box test, edge copies and the advances.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/cg_record.h"
#include "graphics/font_table.h"
#include "graphics/glyph_draw.h"
#include "platform/fake/fake_fonts.h"
#include "platform/fake/fake_notice.h"
#include "support/test_errors.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

constexpr uint32_t kBackground = 0xFF336699;
constexpr uint32_t kWhite = 0xFFFFFF;
const uint8_t kKanji[2] = {0x88, 0x9F};  // a two-byte character
const uint8_t kLetter[1] = {'A'};
const uint8_t kSpace[1] = {' '};

class GlyphDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeNotices();
    ResetErrorReporting();
    InstallFakeFonts();
    ASSERT_EQ(EnumerateFonts(), 0);
    ResetTestCgTree(64, 48);
    AddTestCgFolder("W0", 0, 64, 48);
    layer_ = AddTestCg("W0/text", 0, 40, 30, kBackground);
    ASSERT_NE(layer_, nullptr);
  }
  void TearDown() override {
    ClearTestCgTree();
    ResetFontTable();
    RemoveFakeFonts();
    TheFakeNotices.Take();
    RemoveFakeNotices();
    ResetErrorReporting();
  }
  CgRecord* Layer() { return CgRecordOf(layer_); }
  uint32_t At(int x, int y) { return CgPixel(Layer(), x, y); }
  int32_t Draw(const uint8_t* ch, int32_t length, int64_t x, int64_t y, uint8_t antialias, uint8_t box_mode,
               int32_t size = 20, int32_t line_advance = 20, uint32_t colour = kWhite, uint32_t colour2 = kSameColour,
               int32_t edge = 0) {
    return DrawTextGlyph(ch, length, colour, colour2, size, line_advance, 0, antialias, edge, x, y, box_mode, layer_);
  }
  ObjectTreeNode* layer_ = nullptr;
};

TEST_F(GlyphDrawTest, TablesHoldTheBitmapSidesAndCoverage) {
  EXPECT_EQ(GlyphDibWidth[0], 64);
  EXPECT_EQ(GlyphDibWidth[20], 128);
  EXPECT_EQ(GlyphDibWidth[256], 1088);
  EXPECT_EQ(GlyphNibbleCoverage[0xFF], 0);
  EXPECT_EQ(GlyphNibbleCoverage[0x00], 4 * 256 + 4);
  EXPECT_EQ(GlyphNibbleCoverage[0x7E], 1 * 256 + 1);
  EXPECT_EQ(GlyphCoverageAlpha[8], 128);
  EXPECT_EQ(GlyphCoverageAlpha[15], 240);
  EXPECT_EQ(GlyphCoverageAlpha[16], 255);
  EXPECT_EQ(GlyphCoverageAlpha[31], 255);
}

TEST_F(GlyphDrawTest, SharpGlyphBoxModes) {
  // Ink in the top-left quarter of the box only.
  TheFakeFonts.ink = [](const uint8_t*, int32_t, int32_t, bool, int32_t x, int32_t y) { return x < 10 && y < 10; };
  for (uint8_t box_mode : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(box_mode));
    FillCgPixels(Layer(), [](int32_t, int32_t) { return kBackground; });
    EXPECT_EQ(Draw(kKanji, 2, 5, 4, 0, box_mode), 20);
    const uint32_t empty = box_mode == 0 ? 0xFF000000 : kBackground;
    EXPECT_EQ(At(5, 4), 0xFFFFFFFF);
    EXPECT_EQ(At(14, 13), 0xFFFFFFFF);
    EXPECT_EQ(At(15, 4), empty);
    EXPECT_EQ(At(24, 23), empty);
    EXPECT_EQ(At(25, 4), kBackground);  // outside the box
    EXPECT_EQ(At(5, 24), kBackground);
    EXPECT_EQ(Layer()->has_alpha, 1);
  }
}

TEST_F(GlyphDrawTest, SmoothGlyphCountsInkOfFourByFourBlocks) {
  // Column 0 fully inked, column 1 in two of four sub-rows (8 sub-pixels), the rest empty.
  TheFakeFonts.ink = [](const uint8_t*, int32_t, int32_t, bool, int32_t x, int32_t y) {
    return x < 4 || (x < 8 && y % 4 < 2);
  };
  Draw(kKanji, 2, 0, 0, 1, 0, 20, 20, 0x112233);
  EXPECT_EQ(TheFakeFonts.last_open_height, 80);  // smooth glyphs are drawn at four times the size
  EXPECT_EQ(At(0, 0), 0xFF112233u);
  EXPECT_EQ(At(1, 7), 0x80112233u);
  // Without ink: the row colour with alpha 0.
  EXPECT_EQ(At(2, 3), 0x00112233u);
  EXPECT_EQ(At(19, 19), 0x00112233u);

  // Box mode 1 blends: a pixel with alpha 0 takes the colour and keeps alpha 0; full ink is opaque.
  FillCgPixels(Layer(), [](int32_t, int32_t) { return 0x00445566u; });
  Draw(kKanji, 2, 0, 0, 1, 1, 20, 20, 0x112233);
  EXPECT_EQ(At(0, 0), 0xFF112233u);
  EXPECT_EQ(At(5, 5), 0x00112233u);
}

TEST_F(GlyphDrawTest, VerticalGradientRows) {
  Draw(kKanji, 2, 0, 0, 0, 0, 20, 21, 0xFF0000, 0x0000FF);
  EXPECT_EQ(At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(At(3, 20), 0xFF0000FFu);
  EXPECT_EQ(At(3, 10), 0xFF80007Fu);
  // A box one row tall takes the top colour.
  Draw(kKanji, 2, 20, 0, 0, 0, 20, 1, 0xFF0000, 0x0000FF);
  EXPECT_EQ(At(20, 0), 0xFFFF0000u);
}

TEST_F(GlyphDrawTest, BoxesNotWhollyInsideAreSkippedButAdvance) {
  const int64_t places[][2] = {{40 - 20 + 1, 0}, {-1, 0}, {0, -1}, {0, 30 - 20 + 1}, {INT64_MAX / 2, 0}};
  for (const auto& p : places) {
    EXPECT_EQ(Draw(kKanji, 2, p[0], p[1], 0, 0), 20);
    EXPECT_EQ(Draw(kKanji, 2, p[0], p[1], 1, 0), 20);
  }
  for (uint32_t word : CgPixelWords(Layer())) ASSERT_EQ(word, kBackground);
  EXPECT_EQ(Draw(kKanji, 2, 40 - 20, 30 - 20, 0, 0), 20);
  EXPECT_EQ(At(39, 29), 0xFFFFFFFFu);
}

TEST_F(GlyphDrawTest, EdgeDistanceDrawsNineCopies) {
  // One ink pixel at (5, 5) of the glyph.
  TheFakeFonts.ink = [](const uint8_t*, int32_t, int32_t, bool, int32_t x, int32_t y) { return x == 5 && y == 5; };
  Draw(kKanji, 2, 10, 6, 0, 1, 20, 20, kWhite, kSameColour, 2);
  int ink = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      if (At(x, y) != 0xFFFFFFFFu) continue;
      ++ink;
      EXPECT_TRUE((x == 13 || x == 15 || x == 17) && (y == 9 || y == 11 || y == 13)) << x << "," << y;
    }
  }
  EXPECT_EQ(ink, 9);
  // Box mode 0: each copy rewrites its whole box, so the last one, at (x - 2, y + 2), shows whole.
  Draw(kKanji, 2, 10, 6, 0, 0, 20, 20, kWhite, kSameColour, 2);
  for (int y = 8; y < 28; ++y) {
    for (int x = 8; x < 28; ++x) EXPECT_EQ(At(x, y), x == 13 && y == 13 ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
  }
}

TEST_F(GlyphDrawTest, FixedAndProportionalAdvances) {
  EXPECT_EQ(Draw(kLetter, 1, 0, 0, 0, 1), 10);
  EXPECT_EQ(Draw(kKanji, 2, 0, 0, 0, 1), 20);
  EXPECT_EQ(Draw(kSpace, 1, 0, 0, 1, 1), 10);
  ASSERT_EQ(FontSelectByName("FakeProp"), 1);
  // The rightmost ink column + 4, at most the size: 'A' is inked in columns 0..9, a space not at all.
  EXPECT_EQ(Draw(kLetter, 1, 0, 0, 0, 1), 13);
  EXPECT_EQ(Draw(kLetter, 1, 0, 0, 1, 1), 13);
  EXPECT_EQ(Draw(kKanji, 2, 0, 0, 0, 1), 20);
  EXPECT_EQ(Draw(kSpace, 1, 0, 0, 0, 1), 4);
  int32_t advance = 0, height = 0;
  RasteriseGlyph(kSpace, 1, 20, 18, 0, 0, &advance, &height);
  EXPECT_EQ(height, 4);
  RasteriseGlyph(kLetter, 1, 20, 18, 0, 0, &advance, &height);
  EXPECT_EQ(height, 18);
}

TEST_F(GlyphDrawTest, GeometryWithoutValueDrawsNothingAndNeverFaults) {
  EXPECT_EQ(Draw(kKanji, 2, 0, 0, 0, 0, 0, 20), 0);
  EXPECT_EQ(Draw(kKanji, 2, 0, 0, 1, 0, -3, 20), 0);
  EXPECT_EQ(Draw(kKanji, 2, 0, 0, 1, 0, 300, 20), 0);
  for (uint32_t word : CgPixelWords(Layer())) ASSERT_EQ(word, kBackground);
  // Line advance 0 has no rows; a size far above 100 x line advance keeps a row step of 1.
  EXPECT_EQ(Draw(kKanji, 2, 0, 0, 0, 0, 20, 0), 20);
  EXPECT_EQ(Draw(kKanji, 2, 0, 0, 1, 0, 20, 0), 20);
  ResetTestCgTree(400, 400);
  AddTestCgFolder("W0", 0, 400, 400);
  layer_ = AddTestCg("W0/big", 0, 300, 300, kBackground);
  EXPECT_EQ(Draw(kKanji, 2, 0, 0, 1, 0, 256, 1), 256);
  EXPECT_EQ(Draw(kKanji, 2, 0, 0, 0, 0, 256, 2), 256);
  // Row step 7: the last output row reads glyph rows 1085 to 1088 of a 1088-row bitmap, the last of
  // them past its end.
  EXPECT_EQ(Draw(kKanji, 2, 0, 0, 1, 0, 256, 20), 256);
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(GlyphDrawTest, LayerWithoutPixelsAndFontFailures) {
  FreeCgPixels(Layer()->pixels);
  Layer()->pixels = nullptr;
  EXPECT_EQ(Draw(kKanji, 2, 0, 0, 1, 0), 20);
  EXPECT_EQ(Draw(kKanji, 2, 0, 0, 0, 0), 20);
  EXPECT_EQ(TakeError(), 0);
  // A font that cannot be made: 102040, nothing drawn and no advance; the next glyph tries again.
  TheFakeFonts.refuse_open = true;
  EXPECT_EQ(Draw(kKanji, 2, 0, 0, 0, 0, 24), 0);
  EXPECT_EQ(TakeError(), 102040);
  TheFakeFonts.refuse_open = false;
  EXPECT_EQ(Draw(kKanji, 2, 0, 0, 0, 0, 24), 24);
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(GlyphDrawTest, SlotObjectsAndKeptGlyphsLastWhileTheParametersStay) {
  Draw(kKanji, 2, 0, 0, 0, 0);
  Draw(kLetter, 1, 0, 0, 0, 0);
  Draw(kKanji, 2, 0, 0, 0, 0);  // kept: not rasterised again
  EXPECT_EQ(TheFakeFonts.opens, 1);
  EXPECT_EQ(TheFakeFonts.draws, 2);
  Draw(kLetter, 1, 0, 0, 1, 0);  // smooth: four times the height
  Draw(kLetter, 1, 0, 0, 1, 0, 22);
  EXPECT_EQ(TheFakeFonts.opens, 3);
  EXPECT_EQ(TheFakeFonts.draws, 4);
  // Back to the first parameters: the font is made again and the kept glyphs were forgotten.
  TheFakeFonts.ink = [](const uint8_t*, int32_t, int32_t, bool, int32_t x, int32_t y) { return x == 0 && y == 0; };
  Draw(kKanji, 2, 0, 0, 0, 0);
  EXPECT_EQ(TheFakeFonts.draws, 5);
  EXPECT_EQ(At(1, 0), 0xFF000000u);
  ReleaseTextImageSlots();
  EXPECT_EQ(TheFakeFonts.closes, 4);
}

}  // namespace

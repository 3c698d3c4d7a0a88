// End to end: writer-made games transform a loaded picture with the operate command (scaling into
// a new CG, rotation, sepia, cropping) and show a frame of a packed frame set, then keep the results
// through save data; the pixels are checked against references computed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "image/cg_command_fixture.h"
#include "image/frame_set.h"
#include "support/writer/command_schema_cg_operate.h"
#include "support/writer/command_schema_runtime.h"
#include "support/writer/frame_set_builder.h"
#include "support/writer/image_jpeg_builder.h"
#include "support/writer/image_png_builder.h"
#include "support/writer/pack_writer.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;
using kxw::ArgSpec;

// Red grows with the column and green with the row, so each pixel has its own colour and a
// misplaced one shows up. Within 16 by 12 the channels reach at most 225, 220 and 200, so none
// spills into its neighbour.
uint32_t PngColour(int x, int y) { return uint32_t(x * 15) << 16 | uint32_t(y * 20) << 8 | uint32_t(200 - x * 5); }

std::vector<uint8_t> PngFile() {
  kxw::PngFixture f;
  f.width = 16;
  f.height = 12;
  // Colour type 2 is RGB without alpha, which is why the expected pixels below carry an alpha of
  // 0xFF.
  f.colour_type = 2;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint32_t c = PngColour(x, y);
      f.samples.insert(f.samples.end(), {uint16_t(c >> 16), uint16_t((c >> 8) & 0xFF), uint16_t(c & 0xFF)});
    }
  }
  return kxw::BuildPng(f);
}

// Sepia of an 0xAARRGGBB pixel, from its fixed-point formula.
uint32_t Sepia(uint32_t p) {
  const int64_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
  // The weights add up to 1024, so after the second factor of 1024 the brightness has 20 fraction
  // bits. The channel offsets are then about +17.88, -0.27 and -44.20. A grey of 128 becomes red
  // 145, green 127 and blue 83, and dark pixels have their blue clamped to 0.
  const int64_t y20 = (306 * r + 601 * g + 117 * b) * 1024;
  auto ch = [](int64_t v) { return uint32_t(std::clamp<int64_t>(v >> 20, 0, 255)); };
  return (p & 0xFF000000u) | ch(y20 + 18748416) << 16 | ch(y20 - 287585) << 8 | ch(y20 - 46347025);
}

std::vector<uint8_t> Jpeg(uint32_t w, uint32_t h, int components, int seed) {
  kxw::JpegFixture f;
  f.width = w;
  f.height = h;
  f.components = components;
  // The seed shifts the whole pattern, so the colour and alpha images of the two frames all
  // differ. JPEG is lossy, so these samples are not the expected pixels; Libjpeg below supplies
  // those.
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c) f.samples.push_back(uint8_t((x * 23 + y * 17 + c * 60 + seed * 50) & 0xFF));
  return kxw::BuildJpeg(f);
}

// libjpeg's own decode: RGB triples or grey samples, rows top-down.
std::vector<uint8_t> Libjpeg(const std::vector<uint8_t>& file, J_COLOR_SPACE space) {
  jpeg_decompress_struct cinfo{};
  // The standard error manager exits the process on a fatal error, so a broken file ends the test
  // program instead of failing one test.
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Has to stand between reading the header, which picks a default colour space, and starting the
  // decompression, which fixes the output size used for the stride.
  cinfo.out_color_space = space;
  jpeg_start_decompress(&cinfo);
  const size_t stride = size_t(cinfo.output_width) * cinfo.output_components;
  std::vector<uint8_t> out(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    // jpeg_read_scanlines advances output_scanline, so the row pointer is worked out afresh on
    // each turn.
    JSAMPROW r = out.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

class CgOperateGameTest : public CgGameTest {
 protected:
  void TearDown() override {
    // Frame sets are dropped before the base fixture tears down its own state.
    ResetFrameSets();
    CgGameTest::TearDown();
  }
  // The default of 1 serves keywords that act as switches, such as sepia or crop.
  static ArgSpec Op(uint8_t keyword, int64_t v = 1) { return IntArg(keyword, v); }
  static ArgSpec Path(const char* p) { return StrArg(kw::kOpPath, p); }
};

TEST_F(CgOperateGameTest, ATransformedPictureIsKeptThroughSaveData) {
  AddFile("pic.png", PngFile());
  // The loaded picture goes into this separate CG, so the pixels checked below have passed through
  // the save file and are not simply those of "big".
  AddTestCg("W0/back", 9, 1, 1, 0);
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kCgSet, {StrArg(kw::kCgPath, "src"), StrArg(kw::kCgFile, "pic"), IntArg(kw::kCgOrder, 1)});
                  // Naming an output leaves "src" as it was, which its width of 16 confirms later.
                  // The commands after this one name only "big" and work on it in place.
                  s.Cmd(cmd::kCgOperate, {Path("src"), StrArg(kw::kOpOutput, "big"), Op(kw::kOpScaleNearest),
                                          Op(kw::kOpWidth, 32), Op(kw::kOpHeight, 24)});
                  s.Cmd(cmd::kCgOperate, {Path("big"), Op(kw::kOpRotate, 1), kxw::Arg(kw::kOpParam, N(90))});
                  s.Cmd(cmd::kCgOperate, {Path("big"), Op(kw::kOpSepia)});
                  s.Cmd(cmd::kCgOperate, {Path("big"), Op(kw::kOpCrop), kxw::Arg(kw::kOpParam, N(15))});
                  s.Cmd(cmd::kSaveDataSave,
                        {StrArg(kw::kSaveFile, "shots"), IntArg(kw::kSaveEntry, 1), StrArg(kw::kSaveCg, "big")});
                  s.Cmd(cmd::kSaveDataLoad,
                        {StrArg(kw::kSaveFile, "shots"), IntArg(kw::kSaveEntry, 1), StrArg(kw::kSaveCg, "back")});
                }),
            0);
  // Doubling by nearest neighbour, a quarter turn about (16, 12) that covers columns 4 to 27, sepia,
  // and a crop to those columns: pixel (i, j) comes from the doubled picture's (28 - j, i).
  const CgRecord* back = Cg("W0/back");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->width, 24);
  ASSERT_EQ(back->height, 24);
  EXPECT_EQ(Cg("W0/src")->width, 16);
  for (int32_t j = 0; j < 24; ++j) {
    for (int32_t i = 0; i < 24; ++i) {
      // Halving undoes the doubling. Pixel (0, 0) comes from doubled (28, 0), which is source (14,
      // 0); pixel (23, 23) comes from doubled (5, 23), which is source (2, 11). Sepia looks at one
      // pixel at a time, so it can be applied to the source colour after the geometry is worked
      // out.
      const uint32_t want = Sepia(0xFF000000u | PngColour((28 - j) / 2, i / 2));
      ASSERT_EQ(CgPixel(back, i, j), want) << i << "," << j;
    }
  }
}

// With only a third CG named, the result goes to the CG called "" in the current folder, which the
// game can save like any other; the loaded picture stays as it was.
TEST_F(CgOperateGameTest, AThirdCgAloneLeavesTheResultInTheCgNamedEmpty) {
  AddFile("pic.png", PngFile());
  AddTestCg("W0/back", 9, 1, 1, 0);
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kCgSet, {StrArg(kw::kCgPath, "src"), StrArg(kw::kCgFile, "pic"), IntArg(kw::kCgOrder, 1)});
                  s.Cmd(cmd::kCgOperate, {Path("src"), StrArg(kw::kOpThird, "extra"), Op(kw::kOpScaleNearest),
                                          Op(kw::kOpWidth, 32), Op(kw::kOpHeight, 24)});
                  // The empty name here selects the CG that received the result; the load then
                  // brings it into "back" for checking.
                  s.Cmd(cmd::kSaveDataSave,
                        {StrArg(kw::kSaveFile, "shots"), IntArg(kw::kSaveEntry, 1), StrArg(kw::kSaveCg, "")});
                  s.Cmd(cmd::kSaveDataLoad,
                        {StrArg(kw::kSaveFile, "shots"), IntArg(kw::kSaveEntry, 1), StrArg(kw::kSaveCg, "back")});
                }),
            0);
  const CgRecord* back = Cg("W0/back");
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->width, 32);
  ASSERT_EQ(back->height, 24);
  // Each source pixel covers a 2 by 2 square, so (31, 23) is expected to match source (15, 11).
  for (int32_t y = 0; y < 24; ++y) {
    for (int32_t x = 0; x < 32; ++x)
      ASSERT_EQ(CgPixel(back, x, y), 0xFF000000u | PngColour(x / 2, y / 2)) << x << "," << y;
  }
  const CgRecord* src = Cg("W0/src");
  ASSERT_EQ(src->width, 16);
  ASSERT_EQ(src->height, 12);
  EXPECT_EQ(CgPixel(src, 15, 11), 0xFF000000u | PngColour(15, 11));
  // Only the existence of the third CG is checked, not its pixels.
  EXPECT_NE(Cg("W0/extra"), nullptr);
}

TEST_F(CgOperateGameTest, APackedFrameSetFrameIsShownAndSaved) {
  kxw::FrameSetFixture f;
  f.alpha_flag = 1;
  f.value_a = 640;
  // Each frame pairs a colour JPEG with a one-component JPEG of the same size that supplies its
  // alpha.
  f.frames.push_back({Jpeg(12, 10, 3, 0), Jpeg(12, 10, 1, 1)});
  f.frames.push_back({Jpeg(12, 10, 3, 2), Jpeg(12, 10, 1, 3)});
  // The pack stores the name with a backslash while the script asks for it with a slash, so the
  // lookup has to treat both alike. The pack must be on disk before the game starts.
  ASSERT_TRUE(
      kxw::WritePackFile(folder_ + "/movies.kxp", kxw::BuildPack({{"anim\\walk.kxf", kxw::BuildFrameSet(f), true}})));
  AddTestCg("W0/m", 1, 1, 1, 0);
  AddTestCg("W0/back", 2, 1, 1, 0);
  constexpr uint16_t kCount = 1000, kA = 1001, kRead = 1002;
  // The game itself runs from a pack too, so that every pack beside it is registered.
  kxw::GameSpec game = CgGame();
  game.decls = {IntVar(kCount), IntVar(kA), IntVar(kRead)};
  kxw::ScriptWriter s(0, "anim.kxs");
  s.Label("SYSTEM_START");
  // Frame numbers count from 0: number 1 is the second frame, the one compared with frames[1]
  // below.
  s.Cmd(cmd::kFrameSetShow,
        {StrArg(kw::kFramePath, "m"), StrArg(kw::kFrameFile, "anim/walk.kxf"), IntArg(kw::kFrameNumber, 1)});
  s.Cmd(cmd::kFrameSetInfo, {kxw::Arg(kw::kFrameInfoResult, Ref(kCount)), IntArg(kw::kFrameInfoCount, 1)});
  s.Cmd(cmd::kFrameSetInfo, {kxw::Arg(kw::kFrameInfoResult, Ref(kA)), IntArg(kw::kFrameInfoA, 1)});
  // The variable and the picture go into separate entries of one file. Loading into kRead rather
  // than back into kCount shows that the value 2 came from the file.
  s.Cmd(cmd::kSaveDataSave,
        {StrArg(kw::kSaveFile, "anim"), IntArg(kw::kSaveEntry, 1), kxw::Arg(kw::kSaveVar, Ref(kCount))});
  s.Cmd(cmd::kSaveDataSave, {StrArg(kw::kSaveFile, "anim"), IntArg(kw::kSaveEntry, 2), StrArg(kw::kSaveCg, "m")});
  s.Cmd(cmd::kSaveDataLoad,
        {StrArg(kw::kSaveFile, "anim"), IntArg(kw::kSaveEntry, 1), kxw::Arg(kw::kSaveVar, Ref(kRead))});
  s.Cmd(cmd::kSaveDataLoad, {StrArg(kw::kSaveFile, "anim"), IntArg(kw::kSaveEntry, 2), StrArg(kw::kSaveCg, "back")});
  s.End();
  game.scripts.push_back(s);
  StartGame(game, /*as_pack=*/true);
  RunFrames(3);
  ASSERT_EQ(TakeError(), 0);
  EXPECT_EQ(Int(kCount), 2);
  EXPECT_EQ(Int(kA), 640);
  EXPECT_EQ(Int(kRead), 2);
  const CgRecord* back = Cg("W0/back");
  ASSERT_EQ(back->width, 12);
  ASSERT_EQ(back->height, 10);
  // The reference is decoded from the very bytes that were packed, so JPEG losses are the same on
  // both sides and the pixels can be compared exactly.
  const std::vector<uint8_t> rgb = Libjpeg(f.frames[1].colour, JCS_RGB);
  const std::vector<uint8_t> grey = Libjpeg(f.frames[1].alpha, JCS_GRAYSCALE);
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < 12; ++x) {
      // The grey image has one byte a pixel and the colour image three. For x = 5, y = 2, k is 29
      // and the red byte is at 87.
      const size_t k = size_t(y) * 12 + x;
      const uint32_t want =
          uint32_t(grey[k]) << 24 | uint32_t(rgb[3 * k]) << 16 | uint32_t(rgb[3 * k + 1]) << 8 | rgb[3 * k + 2];
      ASSERT_EQ(CgPixel(back, x, y), want) << x << "," << y;
    }
  }
}

}  // namespace

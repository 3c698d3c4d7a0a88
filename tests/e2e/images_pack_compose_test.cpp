// End to end: a writer-made game, run from packs, loads a PNG, a JPEG, a GIF and a BMP by name
// without extension, places them in the main window's root CG, the frame step composes the window
// and the window's CG is saved as an image file whose pixels are checked against the layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/cg_command_fixture.h"
#include "image/image_writer.h"
#include "shell/frame_step.h"
#include "shell/window_records.h"
#include "support/writer/image_bmp_builder.h"
#include "support/writer/image_gif_builder.h"
#include "support/writer/image_jpeg_builder.h"
#include "support/writer/image_png_builder.h"
#include "support/writer/pack_writer.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;

constexpr int32_t kW = 64, kH = 48;  // the root CG of the test fixture

// A saved 24-bit BMP read back: 0xRRGGBB per pixel, top row first.
struct SavedBmp {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

SavedBmp ReadBmp24(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SavedBmp out;
  auto u32 = [&](size_t o) {
    return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
  };
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || b[28] != 24) return out;
  const int32_t w = static_cast<int32_t>(u32(18)), h = static_cast<int32_t>(u32(22));
  const size_t stride = (size_t(w) * 3 + 3) & ~size_t{3};
  if (w <= 0 || h <= 0 || b.size() < u32(10) + stride * h) return out;
  out.width = w;
  out.height = h;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = b.data() + u32(10) + stride * (h - 1 - y);  // bottom-up
    for (int x = 0; x < w; ++x)
      out.pixels.push_back(uint32_t(row[x * 3 + 2]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3]);
  }
  return out;
}

// Each picture's colour at (x, y) as 0xRRGGBB.
uint32_t PngColour(int x, int y) { return (uint32_t(x * 16) << 16) | (uint32_t(y * 16) << 8) | 0x40; }
constexpr uint32_t kJpegGrey = 0x707070;
const uint32_t kGifPalette[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
uint32_t GifColour(int x, int y) { return kGifPalette[(x + 2 * y) % 4]; }
uint32_t BmpColour(int x, int y) { return (uint32_t(255 - x) << 16) | (uint32_t(y * 8) << 8) | 0x99; }

std::vector<uint8_t> PngFile() {
  kxw::PngFixture f;
  f.width = 16;
  f.height = 16;
  f.colour_type = 2;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint32_t c = PngColour(x, y);
      f.samples.insert(f.samples.end(), {uint16_t(c >> 16), uint16_t((c >> 8) & 0xFF), uint16_t(c & 0xFF)});
    }
  }
  return kxw::BuildPng(f);
}

// A flat grey decodes to exactly its value.
std::vector<uint8_t> JpegFile() {
  kxw::JpegFixture f;
  f.width = 16;
  f.height = 16;
  f.components = 1;
  f.quality = 100;
  f.samples.assign(16 * 16, kJpegGrey & 0xFF);
  return kxw::BuildJpeg(f);
}

std::vector<uint8_t> GifFile() {
  kxw::GifFixture f;
  f.width = 16;
  f.height = 16;
  for (uint32_t c : kGifPalette)
    f.global_palette.insert(f.global_palette.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
  kxw::GifImageFixture image;
  image.width = 16;
  image.height = 16;
  image.min_code_size = 2;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) image.indexes.push_back(uint8_t((x + 2 * y) % 4));
  }
  f.images.push_back(image);
  return kxw::BuildGif(f);
}

std::vector<uint8_t> BmpFile() {
  kxw::BmpFixture f;
  f.width = kW;
  f.height = 16;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < kW; ++x) f.pixels.push_back(0xFF000000u | BmpColour(x, y));
  }
  return kxw::BuildBmp(f);
}

// What the window shows: the floor BMP along the bottom, the GIF over part of it, the PNG at the
// top left and the JPEG moved to x 52 (its right part outside the window); a hidden second load of
// the PNG shows nothing; the rest is the cleared canvas.
uint32_t Expected(int x, int y) {
  if (y >= 32 && x >= 8 && x < 24) return GifColour(x - 8, y - 32);
  if (y >= 32) return BmpColour(x, y - 32);
  if (x < 16 && y < 16) return PngColour(x, y);
  if (x >= 52 && y < 16) return kJpegGrey;
  return 0;
}

class ImagesPackComposeTest : public CgGameTest {
 protected:
  void SetUp() override {
    CgGameTest::SetUp();
    ASSERT_EQ(CreateWindowRecords(), 0);
    WindowRecord* main = MainWindowRecord();
    main->logical_size.store({kW, kH});
    main->shown = 1;
    main->root_cg = Node("W0", 1);
  }
  void TearDown() override {
    ResetWindowRecords();
    CgGameTest::TearDown();
  }
};

TEST_F(ImagesPackComposeTest, PackedImagesAreComposedAndSaved) {
  ASSERT_FALSE(PngFile().empty());
  ASSERT_FALSE(JpegFile().empty());
  // The pictures lie in a pack of their own, beside the pack of the compiled game.
  ASSERT_TRUE(
      kxw::WritePackFile(folder_ + "/pictures.kxp", kxw::BuildPack({{"img\\red.png", PngFile(), true, true, 2},
                                                                    {"img\\photo.jpg", JpegFile(), false, true, 3},
                                                                    {"img\\anim.gif", GifFile(), true, true, 4},
                                                                    {"img\\floor.bmp", BmpFile(), true, true, 1}})));

  kxw::GameSpec game = CgGame();
  kxw::ScriptWriter s(0, "title.kxs");
  s.Label("SYSTEM_START");
  auto set = [&](std::vector<kxw::ArgSpec> args) { s.Cmd(cmd::kCgSet, std::move(args)); };
  set({StrArg(kw::kCgPath, "floor"), StrArg(kw::kCgFile, "img/Floor"), IntArg(kw::kCgOrder, 1), IntArg(kw::kCgY, 32)});
  set({StrArg(kw::kCgPath, "anim"), StrArg(kw::kCgFile, "IMG/anim"), IntArg(kw::kCgOrder, 2), IntArg(kw::kCgX, 8),
       IntArg(kw::kCgY, 32)});
  set({StrArg(kw::kCgPath, "red"), StrArg(kw::kCgFile, "img/red"), IntArg(kw::kCgOrder, 1)});
  set({StrArg(kw::kCgPath, "photo"), StrArg(kw::kCgFile, "img\\photo"), IntArg(kw::kCgOrder, 3), IntArg(kw::kCgX, 40)});
  set({StrArg(kw::kCgPath, "photo"), CgOp(kw::kCgX, 12, 1)});
  set({StrArg(kw::kCgPath, "ghost"), StrArg(kw::kCgFile, "img/red"), IntArg(kw::kCgOrder, 9), IntArg(kw::kCgX, 20),
       IntArg(kw::kCgY, 20), IntArg(kw::kCgVisible, 0)});
  s.End();
  game.scripts.push_back(s);
  StartGame(game, /*as_pack=*/true);
  RunFrames(3);
  ASSERT_EQ(TakeError(), 0);

  // Every name was found in the packs (a name found nowhere gives a 1x1 CG).
  for (const char* p : {"W0/floor", "W0/anim", "W0/red", "W0/photo"}) {
    ASSERT_NE(Cg(p), nullptr) << p;
    EXPECT_GT(Cg(p)->width, 1) << p;
  }
  ASSERT_EQ(ComposeWindowIfDirty(MainWindowRecord()), 0);

  const std::string saved = folder_ + "/window.bmp";
  ASSERT_EQ(SaveBmpImage(CgRecordOf(Node("W0", 1)), saved.c_str()), 0);
  const SavedBmp image = ReadBmp24(saved);
  ASSERT_EQ(image.width, kW);
  ASSERT_EQ(image.height, kH);
  int mismatches = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (image.At(x, y) != Expected(x, y) && ++mismatches <= 10) {
        ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << image.At(x, y) << " != " << Expected(x, y);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace

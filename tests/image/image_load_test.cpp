// Loading a located image file into a CG: decoder choice by file type, the transparent colour, the
// frame clock, and the errors each failure raises.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "image/image_load.h"
#include "image/image_pixel_buffer.h"
#include "image_test_util.h"
#include "platform/fake/fake_clock.h"
#include "script/data/file_probes.h"
#include "script/data/named_file.h"
#include "script/vm/shell_hooks.h"
#include "shell/frame_pacing.h"
#include "shell/shell_hooks_install.h"
#include "support/writer/image_bmp_builder.h"
#include "support/writer/image_gif_builder.h"
#include "support/writer/image_jpeg_builder.h"
#include "support/writer/image_png_builder.h"

namespace {

using kxt::ErrorWatch;
using kxt::TestCg;

// The frame period's start; a load that succeeds moves it to the clock's time.
uint32_t BaseTime() { return FrameClock.base_time.load(); }

// Runs in a folder of its own, with the fake clock installed.
class ImageLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("kx_image_load_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    InstallFakeClock(5000);
    InstallShellHooks();
    // The fake clock starts at 5000, so 1 is a time no load here would write: finding it later
    // shows the frame clock was left alone.
    FrameClock.base_time.store(1);
  }
  void TearDown() override {
    SetShellHooks(nullptr);
    RemoveFakeClock();
    // The process leaves the folder before it is deleted, so later tests don't start in a working
    // directory that is gone.
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }
  // Names are relative and land in dir_ because SetUp made it the working directory. The stream is
  // a temporary, so the file is flushed and closed when the statement ends, before anything probes
  // it.
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  // The located source for a loose file, its type from the name's ending, as the locator gives it.
  FileSource Locate(const std::string& name) {
    FileSource source{};
    EXPECT_EQ(ProbeDiskFile(&source, name.c_str(), 1), 1) << name;
    return source;
  }
  int Load(TestCg& cg, const std::string& name) {
    FileSource source = Locate(name);
    return LoadCgImageFromSource(&cg.rec, &source, name.c_str());
  }

  std::filesystem::path dir_, old_dir_;
};

TEST_F(ImageLoad, BlankImageIsOneTransparentPixel) {
  TestCg cg;
  cg.rec.has_alpha = 1;
  TheFakeClock.Advance(20);
  ASSERT_EQ(LoadCgImageBlank(&cg.rec), 0);
  EXPECT_EQ(cg.rec.width, 1);
  EXPECT_EQ(cg.rec.height, 1);
  EXPECT_EQ(cg.rec.has_alpha, 0);
  EXPECT_EQ(cg.Pixel(0, 0), TransparentColor);
  EXPECT_EQ(BaseTime(), 5020u);
}

TEST_F(ImageLoad, EachTypeGoesToItsDecoderAndTransparentPixelsTurnGrey) {
  kxw::BmpFixture bmp;
  bmp.bits = 32;
  bmp.width = 2;
  // The first pixel has alpha 0 and must become TransparentColor despite its red; the second has
  // alpha 0x80 and must come through unchanged.
  bmp.pixels = {0x00FF0000, 0x80112233};
  Put("a.bmp", kxw::BuildBmp(bmp));

  kxw::PngFixture png;
  png.width = 2;
  png.colour_type = 3;
  png.bit_depth = 8;
  png.palette = {255, 0, 0, 0, 0, 255};
  // One alpha entry covers palette index 0 alone. PNG treats indexes past the end of tRNS as
  // opaque, so index 1, blue, decodes to 0xFF0000FF.
  png.trns_alpha = {0};
  png.samples = {0, 1};
  Put("b.png", kxw::BuildPng(png));

  kxw::JpegFixture jpeg;
  jpeg.samples.assign(8 * 8 * 3, 128);
  Put("c.jpg", kxw::BuildJpeg(jpeg));

  kxw::GifFixture gif;
  gif.width = 2;
  gif.global_palette = {10, 20, 30, 40, 50, 60};
  kxw::GifImageFixture image;
  image.width = 2;
  image.indexes = {0, 1};
  image.min_code_size = 2;
  image.has_control = true;
  image.control.transparent = true;
  // Index 1 must give TransparentColor instead of its palette colour 40, 50, 60; index 0 gives 10,
  // 20, 30 with full alpha, which is 0xFF0A141E.
  image.control.transparent_index = 1;
  gif.images = {image};
  Put("d.gif", kxw::BuildGif(gif));

  struct Case {
    const char* name;
    uint32_t first, second;
    uint8_t has_alpha;
  };
  const Case cases[] = {{"a.bmp", TransparentColor, 0x80112233u, 1},
                        // tRNS alpha comes through, but a palette file keeps has-alpha 0
                        {"b.png", TransparentColor, 0xFF0000FFu, 0},
                        {"d.gif", 0xFF0A141Eu, TransparentColor, 1}};
  for (const Case& c : cases) {
    TestCg cg;
    ErrorWatch errors;
    // The base goes back to 1 and the time moves on by 7 for each case, so a match below can only
    // come from this load.
    FrameClock.base_time.store(1);
    TheFakeClock.Advance(7);
    ASSERT_EQ(Load(cg, c.name), 0) << c.name;
    EXPECT_EQ(cg.Pixel(0, 0), c.first) << c.name;
    EXPECT_EQ(cg.Pixel(1, 0), c.second) << c.name;
    EXPECT_EQ(cg.rec.has_alpha, c.has_alpha) << c.name;
    EXPECT_EQ(BaseTime(), TheFakeClock.now.load()) << c.name;
    EXPECT_EQ(errors.FirstCode(), 0) << c.name;
  }
  TestCg cg;
  cg.rec.has_alpha = 1;  // cleared before decoding: JPEG has no alpha
  ASSERT_EQ(Load(cg, "c.jpg"), 0);
  EXPECT_EQ(cg.rec.has_alpha, 0);
  EXPECT_EQ(cg.rec.width, 8);
  EXPECT_NEAR(static_cast<int>(cg.Pixel(3, 3) & 0xFF), 128, 2);
}

TEST_F(ImageLoad, FailuresRaiseTheirErrorsAndLeaveTheFrameClock) {
  Put("bad.jpg", {0xFF, 0xD8, 0x00});
  Put("bad.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x99});
  Put("bad.bmp", {'B', 'X'});
  Put("bad.png", {0x89, 'P', 'N', 'G'});
  Put("x.psd", {'8', 'B', 'P', 'S'});
  Put("wide.jpg", kxw::BuildJpeg({8193, 8, 1, std::vector<uint8_t>(8193 * 8, 9), 50, false}));
  Put("notes.txt", {'h', 'i'});
  const std::pair<const char*, int32_t> cases[] = {{"bad.jpg", 100210},  {"bad.gif", 100215}, {"bad.bmp", 100070},
                                                   {"bad.png", 100200},  {"x.psd", 100220},   {"wide.jpg", 100091},
                                                   {"notes.txt", 100030}};
  // The base time isn't set again between cases. SetUp's 1 has to survive all the failures, so if
  // one case moves the clock the later ones fail as well.
  for (const auto& [name, code] : cases) {
    TestCg cg;
    ErrorWatch errors;
    EXPECT_EQ(Load(cg, name), -1) << name;
    EXPECT_EQ(errors.FirstCode(), code) << name;
    EXPECT_EQ(StopFlag.load(), 1) << name;
    EXPECT_EQ(BaseTime(), 1u) << name;
  }
}

TEST_F(ImageLoad, FileGoneAfterLocatingFailsWithTheReadersError) {
  Put("gone.png", kxw::BuildPng({}));
  FileSource source = Locate("gone.png");
  // The source still describes a file that was there when probed. Deleting it now makes the read
  // fail, and getting 104010 instead of the 100200 of a bad PNG shows that decoding was not what
  // failed.
  std::filesystem::remove("gone.png");
  TestCg cg;
  ErrorWatch errors;
  EXPECT_EQ(LoadCgImageFromSource(&cg.rec, &source, "gone.png"), -1);
  EXPECT_EQ(errors.FirstCode(), 104010);
}

TEST(ImagePixelBuffer, SidesOver8192ShowTheSizeNoticeAndRaise100010) {
  ErrorWatch errors;
  // 8193 x 1 is a small picture in bytes, so the refusal comes from the side and not the area. The
  // second call swaps the sides and also passes no name.
  EXPECT_EQ(AllocCgPixels(nullptr, 8193, 1, "n.png"), nullptr);
  EXPECT_EQ(errors.FirstCode(), 100010);
  const auto seen = TheFakeNotices.Take();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().kind, RecordedNotice::kNotice);
  EXPECT_NE(seen.front().text.find("X=8193, Y=1"), std::string::npos);
  errors.Reset();
  EXPECT_EQ(AllocCgPixels(nullptr, 1, 8193, nullptr), nullptr);
  EXPECT_EQ(errors.FirstCode(), 100010);
}

TEST(ImagePixelBuffer, ResizingKeepsContentsAndFailuresKeepTheOldBuffer) {
  ErrorWatch errors;
  uint8_t* p = AllocCgPixels(nullptr, 2, 2, "n.png");
  ASSERT_NE(p, nullptr);
  // This fills 2 * 4 * 3 + 4 = 28 bytes, while the four pixels take only 16: the test counts on
  // the buffer having room for one more row and one more pixel. q[27] below is the last byte
  // written.
  std::memset(p, 0xAB, 2 * 4 * 3 + 4);
  uint8_t* q = AllocCgPixels(p, 8, 8, "n.png");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q[27], 0xAB);
  // A size the heap cannot give: 104030 with the name, and the buffer stays the caller's.
  EXPECT_EQ(AllocCgPixels(q, -1, 5, "n.png"), nullptr);
  EXPECT_EQ(errors.FirstCode(), 104030);
  EXPECT_EQ(q[0], 0xAB);
  FreeCgPixels(q);
}

TEST(ImagePixelBuffer, OnlyAlphaZeroPixelsTakeTheTransparentColour) {
  TestCg cg;
  cg.rec.pixels = AllocCgPixels(nullptr, 3, 1, nullptr);
  // Height stays at the 1 set by the TestCg constructor, which makes this a 3 x 1 picture. The
  // record's destructor frees the pixels.
  cg.rec.width = 3;
  cg.SetPixel(0, 0, 0x00FFFFFF);
  // Alpha 1 is the smallest that must be left alone. White and black at alpha 0 are both replaced,
  // so the colour bytes play no part.
  cg.SetPixel(1, 0, 0x01FFFFFF);
  cg.SetPixel(2, 0, 0x00000000);
  FillTransparentPixels(&cg.rec);
  EXPECT_EQ(cg.Pixel(0, 0), TransparentColor);
  EXPECT_EQ(cg.Pixel(1, 0), 0x01FFFFFFu);
  EXPECT_EQ(cg.Pixel(2, 0), TransparentColor);
}

}  // namespace

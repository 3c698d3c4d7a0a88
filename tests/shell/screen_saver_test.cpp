// The screen-saver build: what its command line asks for, and the preview picture read from the
// program file and checked as the outside input it is.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fake/fake_notice.h"
#include "script/data/pack_directory.h"
#include "shell/appended_data.h"
#include "shell/engine_paths.h"
#include "shell/screen_saver.h"
#include "shell/tiny_elf.h"
#include "support/writer/appended_writer.h"
#include "support/writer/image_bmp_builder.h"
#include "support/writer/pack_writer.h"

namespace {

// Each row puts "saver" in front of its arguments, so a row with one argument makes a count of
// two. The rows fix the order of the rules: three arguments start the game even after "/c" or
// "/p", and with two arguments "/a" ends while "/s" still runs the game.
TEST(ScreenSaverArgs, TheCommandLineChoosesAboutPreviewEndOrTheGame) {
  using R = ScreenSaverRequest;
  struct Case {
    std::vector<const char*> args;  // after the program name
    R want;
    uint64_t parent;
  };
  const Case cases[] = {
      {{}, R::kAbout, 0},
      {{"/c"}, R::kAbout, 0},
      {{"-C"}, R::kAbout, 0},
      {{"/c:1234"}, R::kAbout, 0},  // only the letter counts
      {{"/s"}, R::kRunGame, 0},
      {{"c"}, R::kRunGame, 0},   // no switch without '/' or '-'
      {{"/"}, R::kRunGame, 0},   // too short to be a switch
      {{"/p"}, R::kRunGame, 0},  // the preview wants its window
      {{"/p", "4194311"}, R::kPreview, 4194311},
      {{"-P", "18446744073709551615"}, R::kPreview, 18446744073709551615u},
      {{"/a", "x"}, R::kEnd, 0},
      {{"/s", "x"}, R::kRunGame, 0},
      {{"/p", "1", "2"}, R::kRunGame, 0},  // three arguments always start the game
      {{"/c", "1", "2"}, R::kRunGame, 0},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"saver"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
    // The 7 is a value no row expects. A row that wants 0 therefore proves that the classifier
    // clears the parent window itself when it chooses something other than the preview.
    uint64_t parent = 7;
    EXPECT_EQ(ClassifyScreenSaverArgs(static_cast<int>(argv.size()), argv.data(), &parent), c.want);
    EXPECT_EQ(parent, c.parent);
  }
}

// Stores v lowest byte first, the order BMP headers use, whatever the host's own order: 100
// becomes 64 00 00 00 in hex. There is no bounds check, so at + 4 must not exceed the vector's
// size.
void SetU32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Colours encode the position: red is x * 40, green is y * 40 and blue is 7, so a swapped channel
// or a flipped row shows up in a test. Keep both sides at 7 or less, since 7 * 40 = 280 no longer
// fits a byte and would spill into the next channel.
std::vector<uint8_t> Preview(int32_t w, int32_t h) {
  kxw::BmpFixture f;
  f.width = w;
  f.height = h;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x)
      f.pixels.push_back(0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 40) << 8 | 7);
  }
  return kxw::BuildBmp(f);
}

TEST(ScreenSaverPreview, APictureWithPaddedRowsDecodesTopDown) {
  const std::vector<uint8_t> bmp = Preview(3, 2);  // 9 bytes a row, padded to 12
  PreviewPixels p;
  ASSERT_TRUE(DecodePreviewPicture(bmp.data(), bmp.size(), &p));
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.height, 2);
  // Four bytes for each of the 3 * 2 pixels: the row padding of the file must not reach the
  // output.
  ASSERT_EQ(p.bgra.size(), 24u);
  // Pixel (2, 1): blue 7, green 40, red 80.
  const uint8_t* px = &p.bgra[(1 * 3 + 2) * 4];
  EXPECT_EQ(px[0], 7);
  EXPECT_EQ(px[1], 40);
  EXPECT_EQ(px[2], 80);
  // A 24-bit row stores no alpha, so the decoder has to supply the opaque value.
  EXPECT_EQ(px[3], 0xFF);
}

// Every row starts from a valid 2x2 picture of 54 + 2 * 8 = 70 bytes and overwrites header fields.
// In the "32 bits" row the pixels would still need 2 * 4 * 2 = 16 bytes, so the size fits and the
// depth alone must cause the refusal.
TEST(ScreenSaverPreview, AHeaderTheDataDoesNotBearShowsNothing) {
  struct Case {
    const char* what;
    int32_t width, height;
    uint16_t bits;
    uint32_t compression;
    size_t keep;  // bytes of the picture kept; 0 keeps all
  };
  const Case cases[] = {
      {"4000x4000 inside 100 bytes", 4000, 4000, 24, 0, 100},
      {"the last padded row cut short", 3, 2, 24, 0, 54 + 12 + 9},
      {"32 bits", 2, 2, 32, 0, 0},
      {"compressed", 2, 2, 24, 1, 0},
      {"width 0", 0, 2, 24, 0, 0},
      {"negative width", -5, 2, 24, 0, 0},
      {"rows beyond 32 bits", 0x7FFFFFFF, 0x7FFFFFFF, 24, 0, 0},
      {"no room for the headers", 1, 1, 24, 0, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bmp = Preview(2, 2);
    SetU32(&bmp, 18, static_cast<uint32_t>(c.width));
    SetU32(&bmp, 22, static_cast<uint32_t>(c.height));
    bmp[28] = static_cast<uint8_t>(c.bits);
    bmp[29] = static_cast<uint8_t>(c.bits >> 8);
    SetU32(&bmp, 30, c.compression);
    // This can lengthen the picture too: 70 bytes grow to 75 in the cut-row case. That holds all 9
    // colour bytes of the second row but not its 3 bytes of padding, which the decoder must also
    // demand.
    if (c.keep) bmp.resize(c.keep);
    PreviewPixels p;
    EXPECT_FALSE(DecodePreviewPicture(bmp.data(), bmp.size(), &p));
    EXPECT_TRUE(p.bgra.empty());
  }
}

class EmbeddedBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeNotices();
    char pattern[] = "/tmp/kx_saver_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ASSERT_TRUE(kxw::WriteBytesFile(folder_ + "/bare", TinyElf()));
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    ResetAppendedData();
    ResetPackDirectory();
    ResetEnginePaths();
    RemoveFakeNotices();
  }
  // Detection takes no argument, so InitPaths has to name the new program before it runs. A failed
  // ASSERT here leaves only this helper, and the calling test continues.
  void Build(const kxw::AppendedOptions& o) {
    const std::string out = folder_ + "/saver";
    ASSERT_TRUE(kxw::WriteProgramWithPack(folder_ + "/bare", out, {'K', 'X', 'P', 0}, o));
    ResetAppendedData();
    ASSERT_EQ(InitPaths(out, folder_.c_str()), 0);
    DetectAppendedData();
  }
  std::string folder_;
};

TEST_F(EmbeddedBitmapTest, ThePreviewComesFromTheTrailerAndASizeBeyondTheFileGivesNone) {
  kxw::AppendedOptions o;
  o.preview = Preview(4, 3);
  Build(o);
  EXPECT_EQ(AppendedDataState.ScreenSaverBuild, 1);
  EXPECT_EQ(LoadEmbeddedBitmap(), o.preview);

  // A trailer that claims more preview than the file holds.
  std::vector<uint8_t> bytes = TinyElf();
  const std::vector<uint8_t> trailer = {'K', 'X', 'E', 'R', 16, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 'B', 'M'};
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  const std::string liar = folder_ + "/liar";
  ASSERT_TRUE(kxw::WriteBytesFile(liar, bytes));
  // Drops what was detected in the first program, so that the empty picture below is the result
  // for this file.
  ResetAppendedData();
  ASSERT_EQ(InitPaths(liar, folder_.c_str()), 0);
  DetectAppendedData();
  EXPECT_TRUE(LoadEmbeddedBitmap().empty());
}

}  // namespace

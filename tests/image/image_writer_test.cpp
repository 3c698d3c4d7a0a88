// Saving CGs as BMP, PNG and JPEG: file layouts, round trips through the decoders, the CG left
// untouched, and failures that leave no file behind.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "image/bmp_decoder.h"
#include "image/image_pixel_buffer.h"
#include "image/image_writer.h"
#include "image/jpeg_decoder.h"
#include "image/png_decoder.h"
#include "image_test_util.h"
#include "platform/host_path.h"
#include "support/odd_files.h"

namespace {

using kxt::ErrorWatch;
using kxt::ReadFileBytes;
using kxt::TestCg;

class ImageWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("kx_image_writer_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    // Pictures are written only beneath the write roots.
    SetWriteRoots({dir_.string()});
  }
  void TearDown() override {
    ResetPathRoots();
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const char* name) { return (dir_ / name).string(); }

  // A w x h CG whose pixel (x, y) is 0xAARRGGBB with every byte different.
  static void Fill(TestCg& cg, int w, int h, uint8_t alpha = 0xFF) {
    cg.rec.width = w;
    cg.rec.height = h;
    cg.rec.pixels = AllocCgPixels(nullptr, w, h, nullptr);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        cg.SetPixel(x, y,
                    uint32_t{alpha} << 24 | uint32_t(x * 40 + 10) << 16 | uint32_t(y * 50 + 20) << 8 |
                        uint32_t(x * 7 + y * 3 + 5));
      }
    }
  }

  std::filesystem::path dir_;
};

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

TEST_F(ImageWriter, BmpOfOnePixelIs58Bytes) {
  TestCg cg;
  Fill(cg, 1, 1, 0x00);
  ASSERT_EQ(SaveBmpImage(&cg.rec, Path("one.bmp").c_str()), 0);
  const auto file = ReadFileBytes(Path("one.bmp"));
  ASSERT_EQ(file.size(), 58u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(U32At(file, 2), 58u);
  EXPECT_EQ(U32At(file, 10), 54u);
  EXPECT_EQ(U32At(file, 14), 40u);
  EXPECT_EQ(U32At(file, 18), 1u);
  EXPECT_EQ(U32At(file, 22), 1u);
  EXPECT_EQ(file[26], 1);
  EXPECT_EQ(file[28], 24);
  for (size_t i = 30; i < 54; ++i) EXPECT_EQ(file[i], 0) << i;
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.end()), (std::vector<uint8_t>{5, 20, 10, 0}));
}

TEST_F(ImageWriter, BmpRowsArePaddedAndBottomUp) {
  TestCg cg;
  Fill(cg, 3, 2);
  ASSERT_EQ(SaveBmpImage(&cg.rec, Path("p.bmp").c_str()), 0);
  const auto file = ReadFileBytes(Path("p.bmp"));
  ASSERT_EQ(file.size(), 78u);
  EXPECT_EQ(U32At(file, 2), 78u);
  // The first file row is the CG's bottom row; 9 bytes of pixels, 3 of zero padding.
  EXPECT_EQ(file[54], cg.Pixel(0, 1) & 0xFF);
  EXPECT_EQ(file[54 + 8], (cg.Pixel(2, 1) >> 16) & 0xFF);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 63, file.begin() + 66), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(file[66], cg.Pixel(0, 0) & 0xFF);

  TestCg back;
  ASSERT_EQ(DecodeBmp(file.data(), file.size(), &back.rec, "p.bmp"), 0);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(back.Pixel(x, y), cg.Pixel(x, y));
  }
}

struct PngHeader {
  png_uint_32 width = 0, height = 0;
  int depth = 0, type = 0, interlace = 0;
  png_fixed_point gamma = 0;
};

PngHeader ReadPngHeader(const std::vector<uint8_t>& file) {
  PngHeader h;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  PngMemoryInput input{file.data(), file.size(), 0};
  png_set_read_fn(png, &input, PngReadFromMemory);
  if (!setjmp(png_jmpbuf(png))) {
    png_read_info(png, info);
    png_get_IHDR(png, info, &h.width, &h.height, &h.depth, &h.type, &h.interlace, nullptr, nullptr);
    png_get_gAMA_fixed(png, info, &h.gamma);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return h;
}

// The CG itself takes the opaque alpha bytes too: scripts see alpha 255 after the save.
TEST_F(ImageWriter, PngWithoutAlphaIsSavedOpaqueAndTheCgBecomesOpaque) {
  TestCg cg;
  Fill(cg, 5, 4, 0x00);
  cg.rec.has_alpha = 0;
  std::vector<uint8_t> opaque(cg.rec.pixels, cg.rec.pixels + 5 * 4 * 4);
  for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 0xFF;
  ASSERT_EQ(SavePngImage(&cg.rec, Path("o.png").c_str(), 5), 0);
  EXPECT_EQ(0, std::memcmp(opaque.data(), cg.rec.pixels, opaque.size()));
  const auto file = ReadFileBytes(Path("o.png"));
  const PngHeader h = ReadPngHeader(file);
  EXPECT_EQ(h.width, 5u);
  EXPECT_EQ(h.height, 4u);
  EXPECT_EQ(h.depth, 8);
  EXPECT_EQ(h.type, PNG_COLOR_TYPE_RGB_ALPHA);
  EXPECT_EQ(h.interlace, PNG_INTERLACE_NONE);
  EXPECT_EQ(h.gamma, 45455);
  TestCg back;
  ASSERT_EQ(DecodePng(file.data(), file.size(), &back.rec, "o.png"), 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(back.Pixel(x, y), cg.Pixel(x, y) | 0xFF000000u);
  }
}

TEST_F(ImageWriter, PngWithAlphaKeepsEveryAlphaByte) {
  TestCg cg;
  Fill(cg, 4, 3, 0x40);
  cg.SetPixel(1, 1, 0x00808080);
  cg.rec.has_alpha = 1;
  for (int level : {0, 9}) {
    const std::string path = Path(("a" + std::to_string(level) + ".png").c_str());
    ASSERT_EQ(SavePngImage(&cg.rec, path.c_str(), level), 0);
    const auto file = ReadFileBytes(path);
    TestCg back;
    ASSERT_EQ(DecodePng(file.data(), file.size(), &back.rec, "a.png"), 0);
    EXPECT_EQ(back.rec.has_alpha, 1);
    EXPECT_EQ(0, std::memcmp(back.rec.pixels, cg.rec.pixels, 4 * 3 * 4)) << level;
  }
  EXPECT_GT(std::filesystem::file_size(Path("a0.png")), std::filesystem::file_size(Path("a9.png")));
}

TEST_F(ImageWriter, JpegIsBaselineRgbAtTheGivenQuality) {
  TestCg cg;
  Fill(cg, 32, 16);
  // A smooth picture (JPEG keeps little of sharp colour edges): red across, green down, blue fixed.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x)
      cg.SetPixel(x, y, 0x7F000000u | uint32_t(x * 6 + 20) << 16 | uint32_t(y * 10 + 30) << 8 | 200u);
  }
  ASSERT_EQ(SaveJpegImage(&cg.rec, Path("q95.jpg").c_str(), 95), 0);
  ASSERT_EQ(SaveJpegImage(&cg.rec, Path("q5.jpg").c_str(), 5), 0);
  EXPECT_GT(std::filesystem::file_size(Path("q95.jpg")), std::filesystem::file_size(Path("q5.jpg")));
  const auto file = ReadFileBytes(Path("q95.jpg"));
  ASSERT_GE(file.size(), 4u);
  // Baseline: a SOF0 frame header with three components.
  bool sof0 = false;
  for (size_t i = 0; i + 9 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0xC0) {
      sof0 = true;
      EXPECT_EQ(file[i + 9], 3);
      break;
    }
    ASSERT_FALSE(file[i] == 0xFF && file[i + 1] == 0xC2);
  }
  EXPECT_TRUE(sof0);
  TestCg back;
  ASSERT_EQ(DecodeJpeg(file.data(), file.size(), &back.rec, "q95.jpg"), 0);
  ASSERT_EQ(back.rec.width, 32);
  for (int y = 0; y < 16; y += 3) {
    for (int x = 0; x < 32; x += 5) {
      const uint32_t a = cg.Pixel(x, y), b = back.Pixel(x, y);
      for (int s : {0, 8, 16}) EXPECT_NEAR(static_cast<int>((a >> s) & 0xFF), static_cast<int>((b >> s) & 0xFF), 8);
      EXPECT_EQ(b >> 24, 255u);
    }
  }
}

TEST_F(ImageWriter, UncreatableFileShowsTheNoticeAndCreatesNothing) {
  TestCg cg;
  Fill(cg, 2, 2);
  const std::string path = Path("missing/folder/x.img");
  for (int which = 0; which < 3; ++which) {
    ErrorWatch errors;
    const int r = which == 0   ? SaveBmpImage(&cg.rec, path.c_str())
                  : which == 1 ? SavePngImage(&cg.rec, path.c_str(), 5)
                               : SaveJpegImage(&cg.rec, path.c_str(), 90);
    EXPECT_EQ(r, -1);
    const auto seen = TheFakeNotices.Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, RecordedNotice::kNotice);
    EXPECT_EQ(seen[0].text, "File Create Error.");
    EXPECT_EQ(StopFlag.load(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(Path("missing")));
}

// A picture written where the game has a link leading out, a FIFO or a device: nothing is written
// through it and nothing waits on it; the write fails as a file that cannot be created. Each write
// runs in a child whose guard ends it should it block.
TEST_F(ImageWriter, NoPictureGoesThroughAFileThatIsNoPlainFileOfTheGame) {
  TestCg cg;
  Fill(cg, 2, 2);
  const std::string game = Path("game");
  std::filesystem::create_directory(game);
  const std::string outside = Path("outside.png");
  { std::ofstream(outside) << "kept"; }
  const std::string path = game + "/odd.png";
  for (const OddFileCase& c : kOddFiles) {
    std::filesystem::remove(path);
    if (!MakeOddFile(c.kind, path, outside)) {
      EXPECT_EQ(c.kind, OddFile::kDevice) << c.what;  // only a device may need rights the test lacks
      continue;
    }
    const int r = RunGuarded([&] {
      SetWriteRoots({game});
      SetReadRoots({});
      ErrorWatch errors;
      return SavePngImage(&cg.rec, path.c_str(), 5) == -1 ? 0 : 1;
    });
    EXPECT_EQ(r, 0) << c.what;
    std::ifstream in(outside);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "kept") << c.what;
  }
}

TEST_F(ImageWriter, LibraryRefusalsLeaveNoFile) {
  TestCg empty;
  Fill(empty, 0, 3);  // libpng and libjpeg refuse a width of 0
  EXPECT_EQ(SavePngImage(&empty.rec, Path("e.png").c_str(), 5), -2);
  EXPECT_EQ(SaveJpegImage(&empty.rec, Path("e.jpg").c_str(), 90), -2);
  EXPECT_FALSE(std::filesystem::exists(Path("e.png")));
  EXPECT_FALSE(std::filesystem::exists(Path("e.jpg")));
  TestCg none;  // a record without pixels has nothing to save
  none.rec.width = 4;
  EXPECT_EQ(SaveBmpImage(&none.rec, Path("n.bmp").c_str()), -3);
  EXPECT_FALSE(std::filesystem::exists(Path("n.bmp")));
}

TEST_F(ImageWriter, FailedWritesRemoveThePartialFile) {
  TestCg cg;
  Fill(cg, 300, 300);
  cg.rec.has_alpha = 1;
  // A file-size limit makes every write beyond 4096 bytes fail (EFBIG) for the length of the test.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const int bmp = SaveBmpImage(&cg.rec, Path("big.bmp").c_str());
  const int png = SavePngImage(&cg.rec, Path("big.png").c_str(), 0);
  const int jpg = SaveJpegImage(&cg.rec, Path("big.jpg").c_str(), 100);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(bmp, -2);
  EXPECT_EQ(png, -2);
  EXPECT_EQ(jpg, -2);
  EXPECT_FALSE(std::filesystem::exists(Path("big.bmp")));
  EXPECT_FALSE(std::filesystem::exists(Path("big.png")));
  EXPECT_FALSE(std::filesystem::exists(Path("big.jpg")));
}

}  // namespace

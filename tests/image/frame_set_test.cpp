// Frame sets: loading and its checks, frame decoding against libjpeg's own output, clamping, buffer
// reuse, alpha parts, and the three commands through scripts.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "graphics/pixel_kernels.h"
#include "image/cg_command_fixture.h"
#include "image/frame_set.h"
#include "support/writer/command_schema_cg_operate.h"
#include "support/writer/frame_set_builder.h"
#include "support/writer/image_jpeg_builder.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;

// A JPEG of w x h with `components` channels whose samples follow (x, y, seed).
std::vector<uint8_t> Jpeg(uint32_t w, uint32_t h, int components, int seed) {
  // Sample values wrap at 256. The seed shifts all samples by 40 a step, so frames made with
  // neighbouring seeds look different and a test can tell which one was decoded.
  kxw::JpegFixture f;
  f.width = w;
  f.height = h;
  f.components = components;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < components; ++c) f.samples.push_back(uint8_t((x * 29 + y * 13 + c * 70 + seed * 40) & 0xFF));
  return kxw::BuildJpeg(f);
}

// libjpeg's own decode of a colour or grey JPEG, as 0xAARRGGBB words with alpha 255.
std::vector<uint32_t> LibjpegWords(const std::vector<uint8_t>& file) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  // The standard error handler ends the process on a fatal error, so this helper is meant for
  // sound files only; the broken ones of the tests below never go through it.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  // jpeg_mem_src keeps a pointer into the file and makes no copy, so the vector has to live until
  // the decoding is finished.
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  // The output format has to be chosen after the header is read, which sets the defaults, and
  // before decompression starts. With JCS_RGB grey files also give three bytes a pixel, as the row
  // buffer expects.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  std::vector<uint8_t> row(cinfo.output_width * 3);
  std::vector<uint32_t> out;
  // jpeg_read_scanlines advances output_scanline itself, which is what ends the loop.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&cinfo, &r, 1);
    for (size_t x = 0; x < cinfo.output_width; ++x) {
      out.push_back(0xFF000000u | uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2]);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

// Grey samples of a one-component JPEG.
std::vector<uint8_t> LibjpegGrey(const std::vector<uint8_t>& file, uint32_t* width) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  // No output format is chosen here: libjpeg's default for a one-component file is greyscale, one
  // byte a pixel, so a row is exactly output_width bytes long.
  jpeg_start_decompress(&cinfo);
  *width = cinfo.output_width;
  std::vector<uint8_t> out(size_t(cinfo.output_width) * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = out.data() + size_t(cinfo.output_scanline) * cinfo.output_width;
    jpeg_read_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

// The same JPEG declaring another size in its frame header; its data then covers only the first rows.
std::vector<uint8_t> Declaring(std::vector<uint8_t> file, uint32_t w, uint32_t h) {
  // The search starts behind the two-byte start marker and looks for a baseline (0xC0) or
  // progressive (0xC2) frame header. From the marker on, 2 bytes of marker, 2 of length and 1 of
  // precision come first, so the height is at +5 and the width at +7, both high byte first. The
  // compressed data stays as it was.
  for (size_t i = 2; i + 8 < file.size(); ++i) {
    if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
      file[i + 5] = uint8_t(h >> 8);
      file[i + 6] = uint8_t(h);
      file[i + 7] = uint8_t(w >> 8);
      file[i + 8] = uint8_t(w);
      return file;
    }
  }
  ADD_FAILURE() << "no frame header";
  return file;
}

class FrameSetTest : public CgGameTest {
 protected:
  void SetUp() override {
    CgGameTest::SetUp();
    InstallPixelKernels(1);
    // Frame sets are reset on both sides of a test because FrameSetState is global: a set left
    // loaded would be visible to the next test. TearDown does it before the base class takes its
    // own state down.
    ResetFrameSets();
  }
  void TearDown() override {
    ResetFrameSets();
    CgGameTest::TearDown();
  }
  static int Install(const std::vector<uint8_t>& file) {
    // InstallFrameSetImage is given a malloc copy of its own, which is not freed here, so the
    // caller's vector stays usable for comparisons.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(file.size() + 1));
    std::memcpy(copy, file.data(), file.size());
    return InstallFrameSetImage(copy, static_cast<uint32_t>(file.size()), "set.kxf");
  }
  static kxw::FrameSetFixture ThreeFrames() {
    kxw::FrameSetFixture f;
    f.value_a = 11;
    f.value_b = 22;
    // All bits are set so that the script test can see the value come back as the signed number
    // -1.
    f.value_c = 0xFFFFFFFF;
    for (int k = 0; k < 3; ++k) f.frames.push_back({Jpeg(8, 6, 3, k), {}});
    return f;
  }
};

TEST_F(FrameSetTest, FramesDecodeLikeLibjpegAndAreClamped) {
  const kxw::FrameSetFixture f = ThreeFrames();
  ASSERT_EQ(Install(kxw::BuildFrameSet(f)), 0);
  EXPECT_EQ(FrameSetState.frame_count, 3);
  ObjectTreeNode* n = AddTestCg("W0/m", 1, 8, 6, 0);
  // The buffer address is remembered before the first decode; a frame of the same 8x6 size must
  // write into it and not allocate another.
  uint8_t* buffer = CgRecordOf(n)->pixels;
  struct Case {
    int32_t asked, shown;
  } cases[] = {{1, 1}, {-5, 0}, {99, 2}, {2, 2}, {0, 0}};
  // Frame numbers are clamped to 0 to 2, so -5 shows the first frame and 99 the last. The words
  // must equal libjpeg's exactly; no rounding difference is tolerated.
  for (const Case& c : cases) {
    DecodeFrameSetFrame(n, c.asked);
    EXPECT_EQ(CgPixelWords(CgRecordOf(n)), LibjpegWords(f.frames[size_t(c.shown)].colour)) << c.asked;
    EXPECT_EQ(CgRecordOf(n)->pixels, buffer) << "a frame of the CG's size reuses its buffer";
  }
  EXPECT_EQ(CgRecordOf(n)->has_alpha, 0);
  // Another size: the CG takes the frame's.
  ObjectTreeNode* small = AddTestCg("W0/s", 2, 3, 3, 0);
  // This CG is 3x3, so the frame does not fit and the record has to take the size 8x6 before the
  // pixels are written.
  DecodeFrameSetFrame(small, 1);
  EXPECT_EQ(CgRecordOf(small)->width, 8);
  EXPECT_EQ(CgPixelWords(CgRecordOf(small)), LibjpegWords(f.frames[1].colour));
}

TEST_F(FrameSetTest, AlphaPartsAndTheHasAlphaFlag) {
  // Both flag values write the alpha part into the pixels, but only flag 1 sets has_alpha on the
  // CG.
  for (const uint32_t flag : {1u, 2u}) {
    SCOPED_TRACE(flag);
    ResetFrameSets();
    kxw::FrameSetFixture f;
    f.alpha_flag = flag;
    // An alpha part wider and shorter than the colour: only the overlap is written.
    f.frames.push_back({Jpeg(8, 6, 3, 1), Jpeg(16, 4, 1, 3)});
    ASSERT_EQ(Install(kxw::BuildFrameSet(f)), 0);
    ObjectTreeNode* n = AddTestCg(flag == 1 ? "W0/a1" : "W0/a2", 1, 8, 6, 0);
    DecodeFrameSetFrame(n, 0);
    const CgRecord* r = CgRecordOf(n);
    EXPECT_EQ(r->has_alpha, flag == 1 ? 1 : 0);
    uint32_t aw = 0;
    const std::vector<uint8_t> grey = LibjpegGrey(f.frames[0].alpha, &aw);
    const std::vector<uint32_t> colour = LibjpegWords(f.frames[0].colour);
    for (int32_t y = 0; y < 6; ++y) {
      for (int32_t x = 0; x < 8; ++x) {
        // The alpha part is 16 wide and the CG 8, so grey rows are stepped by aw and colour rows
        // by 8. The part has only 4 rows; rows 4 and 5 keep the 0xFF of the colour decode.
        const uint32_t alpha = y < 4 ? grey[size_t(y) * aw + x] : 0xFF;
        ASSERT_EQ(CgPixel(r, x, y), (colour[size_t(y) * 8 + x] & 0xFFFFFF) | alpha << 24) << x << "," << y;
      }
    }
  }
}

TEST_F(FrameSetTest, OnlyTheAlphaRowsTheCgHasAreDecoded) {
  ObjectTreeNode* n = AddTestCg("W0/m", 1, 8, 6, 0xFF000000);
  // The return value is the number of rows written, the smaller of the part's height and the CG's
  // 6. A part declared as 8192 rows high but with data for 8 still gives 6, because decoding stops
  // before the data runs out. A colour JPEG is turned down with 0.
  struct Case {
    const char* what;
    std::vector<uint8_t> alpha;
    int32_t rows;
  } cases[] = {
      {"taller than the CG", Jpeg(16, 300, 1, 3), 6},
      {"shorter than the CG", Jpeg(16, 4, 1, 3), 4},
      {"declaring the largest height, data for 8 rows", Declaring(Jpeg(16, 8, 1, 3), 16, 8192), 6},
      {"not greyscale", Jpeg(8, 6, 3, 3), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeJpegAlphaFrame(c.alpha.data(), uint32_t(c.alpha.size()), n), c.rows);
  }
  // The decompressor is left ready: a whole part still decodes after the parts cut short.
  const std::vector<uint8_t> grey = Jpeg(8, 6, 1, 5);
  EXPECT_EQ(DecodeJpegAlphaFrame(grey.data(), uint32_t(grey.size()), n), 6);
  uint32_t aw = 0;
  // The last pixel of the last row is compared, so leftovers of an earlier, shortened decode would
  // show.
  EXPECT_EQ(CgPixel(CgRecordOf(n), 7, 5) >> 24, LibjpegGrey(grey, &aw)[5 * 8 + 7]);
}

TEST_F(FrameSetTest, AnAlphaPartLargerThanTheLargestCgRefusesItsFrameUndecoded) {
  struct Case {
    uint32_t w, h;
    const char* notice;
  } cases[] = {{8193, 6, "X=8193, Y=6"}, {16, 8193, "X=16, Y=8193"}, {14864, 38309, "X=14864, Y=38309"}};
  ObjectTreeNode* n = AddTestCg("W0/m", 1, 5, 5, 0xFF123456);
  // Only the frame header of the alpha part declares the large size, and the colour part is a good
  // 8x6 image. The CG must still be 5x5 afterwards, so the alpha size has to be checked before the
  // colour is written.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    ResetFrameSets();
    kxw::FrameSetFixture f;
    f.alpha_flag = 1;
    f.frames.push_back({Jpeg(8, 6, 3, 1), Declaring(Jpeg(16, 8, 1, 3), c.w, c.h)});
    ASSERT_EQ(Install(kxw::BuildFrameSet(f)), 0);
    // Earlier notices are dropped and error reporting is reset, so the list below holds only what
    // this frame reports: exactly one 100010.
    TheFakeNotices.Take();
    ResetErrorReporting();
    DecodeFrameSetFrame(n, 0);
    EXPECT_EQ(TheFakeNotices.ErrorCodes(), std::vector<int32_t>{100010});
    const std::vector<RecordedNotice> seen = TheFakeNotices.Take();
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(seen.front().text.find(c.notice), std::string::npos) << seen.front().text;
    // Nothing of the frame reached the CG, colour or alpha.
    EXPECT_EQ(CgRecordOf(n)->width, 5);
    EXPECT_EQ(CgPixel(CgRecordOf(n), 4, 4), 0xFF123456u);
    EXPECT_EQ(CgRecordOf(n)->has_alpha, 0);
    ResetErrorReporting();
  }
}

TEST_F(FrameSetTest, ACorruptFrameLeavesTheCgAndTheNextFrameStillDecodes) {
  kxw::FrameSetFixture f;
  // Frame 0 is cut to half its length, and its bytes from 200 on are overwritten with 0xFF, so its
  // start is still a JPEG. Frame 1 is three bytes that are no JPEG at all.
  std::vector<uint8_t> broken = Jpeg(8, 6, 3, 0);
  broken.resize(broken.size() / 2);
  for (size_t i = 200; i < broken.size(); ++i) broken[i] = 0xFF;
  f.frames.push_back({broken, {}});
  f.frames.push_back({std::vector<uint8_t>{1, 2, 3}, {}});
  f.frames.push_back({Jpeg(8, 6, 3, 2), {}});
  ASSERT_EQ(Install(kxw::BuildFrameSet(f)), 0);
  ObjectTreeNode* n = AddTestCg("W0/m", 1, 5, 5, 0xFF123456);
  DecodeFrameSetFrame(n, 1);
  EXPECT_EQ(CgRecordOf(n)->width, 5);
  EXPECT_EQ(CgPixel(CgRecordOf(n), 4, 4), 0xFF123456u);
  // What frame 0 leaves in the CG is not checked. It is decoded to see that giving up in the
  // middle of an image does not spoil the decoder for frame 2.
  DecodeFrameSetFrame(n, 0);
  DecodeFrameSetFrame(n, 2);
  EXPECT_EQ(CgPixelWords(CgRecordOf(n)), LibjpegWords(f.frames[2].colour));
}

TEST_F(FrameSetTest, MalformedFilesAreRefusedAndLeaveNothingLoaded) {
  const std::vector<uint8_t> good = kxw::BuildFrameSet(ThreeFrames());
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  // The files are damaged by byte position. After a 32-byte header come three tables of 4-byte
  // values, one value a frame: part offsets, colour sizes, alpha sizes. With 3 frames they take 36
  // bytes and end at 68, so the second case stops one byte short of that.
  std::vector<Case> cases;
  cases.push_back({"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
  cases.push_back({"table cut short", std::vector<uint8_t>(good.begin(), good.begin() + 32 + 12 * 3 - 1)});
  std::vector<uint8_t> negative = good;
  kxw::PutFrameSetU32(&negative, 8, 0x80000000u);
  cases.push_back({"negative count", negative});
  std::vector<uint8_t> past = good;
  kxw::PutFrameSetU32(&past, 32 + 4, uint32_t(good.size()));
  cases.push_back({"offset past the end", past});
  std::vector<uint8_t> wrap = good;
  // Added in 32 bits, 0xFFFFFFF0 and the part's size give a small number that would pass a check
  // against the file size, so the sum must not be allowed to wrap.
  kxw::PutFrameSetU32(&wrap, 32 + 4, 0xFFFFFFF0u);
  cases.push_back({"offset plus size wrapping 32 bits", wrap});
  std::vector<uint8_t> inside_tables = good;
  // Frame 0 is placed at offset 36 with 8 bytes. That lies inside the file but over the tables, so
  // a check against the end of the file alone would let it through.
  kxw::PutFrameSetU32(&inside_tables, 32, 32 + 4);
  kxw::PutFrameSetU32(&inside_tables, 32 + 4 * 3, 8);
  cases.push_back({"a part over the tables", inside_tables});
  std::vector<uint8_t> alpha = good;
  kxw::PutFrameSetU32(&alpha, 32 + 8 * 3 + 8, 100);
  cases.push_back({"alpha part past the end", alpha});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A good set is installed first, so the refused file has to unload it too: file and
    // frame_count must be empty afterwards, not those of the earlier set.
    ASSERT_EQ(Install(good), 0);
    TheFakeNotices.Take();
    ResetErrorReporting();
    EXPECT_EQ(Install(c.file), -1);
    EXPECT_EQ(TheFakeNotices.ErrorCodes(), std::vector<int32_t>{104010});
    EXPECT_EQ(FrameSetState.file, nullptr);
    EXPECT_EQ(FrameSetState.frame_count, 0);
  }
  ResetErrorReporting();
  TheFakeNotices.Take();
  // An empty set is sound; showing from it does nothing.
  ASSERT_EQ(Install(kxw::BuildFrameSet(kxw::FrameSetFixture{})), 0);
  ObjectTreeNode* n = AddTestCg("W0/m", 1, 2, 2, 0xFF000001);
  // With no frames there is no number to clamp to, so the call must return before it looks up a
  // part, and the CG keeps its pixels.
  DecodeFrameSetFrame(n, 0);
  EXPECT_EQ(CgPixel(CgRecordOf(n), 1, 1), 0xFF000001u);
}

TEST_F(FrameSetTest, CommandsLoadShowAndReport) {
  kxw::FrameSetFixture f = ThreeFrames();
  f.alpha_flag = 1;
  for (kxw::FrameSetFrame& frame : f.frames) frame.alpha = Jpeg(8, 6, 1, 7);
  AddFile("anim\\walk.kxf", kxw::BuildFrameSet(f));
  AddTestCg("W0/m", 1, 1, 1, 0);
  constexpr uint16_t kCount = 1000, kA = 1001, kB = 1002, kC = 1003, kAfter = 1004, kAAfter = 1005;
  EXPECT_EQ(
      Run({IntVar(kCount), IntVar(kA), IntVar(kB), IntVar(kC), IntVar(kAfter), IntVar(kAAfter)},
          [&](kxw::ScriptWriter& s) {
            // The show command loads the file and decodes frame 1 in one step. The path differs
            // from the stored one in case and slash, and the 1x1 CG grows to 8x6.
            s.Cmd(cmd::kFrameSetShow,
                  {StrArg(kw::kFramePath, "m"), StrArg(kw::kFrameFile, "ANIM/Walk.kxf"), IntArg(kw::kFrameNumber, 1)});
            s.Cmd(cmd::kFrameSetInfo, {kxw::Arg(kw::kFrameInfoResult, Ref(kCount)), IntArg(kw::kFrameInfoCount, 1)});
            s.Cmd(cmd::kFrameSetInfo, {kxw::Arg(kw::kFrameInfoResult, Ref(kA)), IntArg(kw::kFrameInfoA, 1)});
            s.Cmd(cmd::kFrameSetInfo, {kxw::Arg(kw::kFrameInfoResult, Ref(kB)), IntArg(kw::kFrameInfoB, 1)});
            s.Cmd(cmd::kFrameSetInfo, {kxw::Arg(kw::kFrameInfoResult, Ref(kC)), IntArg(kw::kFrameInfoC, 1)});
            // Freeing brings the frame count to 0 but leaves the values read from the header: the
            // query for value A still gives 11 afterwards.
            s.Cmd(cmd::kFrameSetFree);
            s.Cmd(cmd::kFrameSetInfo, {kxw::Arg(kw::kFrameInfoResult, Ref(kAfter)), IntArg(kw::kFrameInfoCount, 1)});
            s.Cmd(cmd::kFrameSetInfo, {kxw::Arg(kw::kFrameInfoResult, Ref(kAAfter)), IntArg(kw::kFrameInfoA, 1)});
          }),
      0);
  EXPECT_EQ(Int(kCount), 3);
  EXPECT_EQ(Int(kA), 11);
  EXPECT_EQ(Int(kB), 22);
  EXPECT_EQ(Int(kC), -1);
  EXPECT_EQ(Int(kAfter), 0);
  EXPECT_EQ(Int(kAAfter), 11);
  EXPECT_EQ(Cg("W0/m")->width, 8);
  EXPECT_EQ(Cg("W0/m")->has_alpha, 1);
  EXPECT_EQ(CgPixel(Cg("W0/m"), 0, 0) & 0xFFFFFF, LibjpegWords(f.frames[1].colour)[0] & 0xFFFFFF);

  // A missing CG, and a file that cannot be read.
  EXPECT_EQ(RunMore([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kFrameSetShow, {StrArg(kw::kFramePath, "none"), IntArg(kw::kFrameNumber, 0)});
            }),
            101250);
  // The reader reports the missing file first; the set stays unloaded.
  TheFakeNotices.Take();
  // The stop flag is cleared between the two failing scripts, so the second one starts without a
  // stop request pending.
  StopFlag.store(0);
  EXPECT_EQ(RunMore([](kxw::ScriptWriter& s) { s.Cmd(cmd::kFrameSetShow, {StrArg(kw::kFrameFile, "gone.kxf")}); }),
            104060);
  EXPECT_EQ(FrameSetState.file, nullptr);
}

}  // namespace

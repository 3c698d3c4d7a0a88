// JPEG decoding: colour, grey and progressive files against libjpeg's own decode, truncated and
// damaged data, CMYK, the size limit and the scan limit.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "image/jpeg_decoder.h"
#include "image_test_util.h"
#include "support/writer/image_jpeg_builder.h"

namespace {

using kxt::ErrorWatch;
using kxt::TestCg;
using kxw::JpegFixture;

// Samples are interleaved and go row by row, each channel shifted by 80 so that swapped channels
// show. Values wrap at 256: x = 36, y = 20, c = 2 gives 180 + 60 + 160 = 400, stored as 144.
JpegFixture Gradient(uint32_t w, uint32_t h, int components) {
  JpegFixture f;
  f.width = w;
  f.height = h;
  f.components = components;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      for (int c = 0; c < components; ++c) f.samples.push_back(static_cast<uint8_t>((x * 5 + y * 3 + c * 80) & 0xFF));
    }
  }
  return f;
}

// The library's error manager has to stay the first member: RefExit gets a pointer to it and casts
// that to the whole struct to reach the jump buffer.
struct RefError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};
// libjpeg requires that error_exit does not return, and its default handler ends the process. The
// jump makes setjmp in RefDecode return 1, so a bad file becomes a false result.
void RefExit(j_common_ptr c) { longjmp(reinterpret_cast<RefError*>(c->err)->jump, 1); }

bool RefDecode(jpeg_decompress_struct* d, RefError* err, const std::vector<uint8_t>& file, std::vector<uint8_t>* out) {
  // The jump target must be set before the first library call, and this function must still be
  // running when an error jumps back. The decompressor and error manager therefore belong to the
  // caller, which cleans up either way.
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(d);
  jpeg_mem_src(d, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(d, TRUE);
  // The output format must be chosen after the header is read and before decompression starts,
  // because the start fixes output_components and with it the stride. Grey files keep one
  // component here and are widened to four bytes per pixel at the end.
  if (d->jpeg_color_space != JCS_GRAYSCALE) d->out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(d);
  const size_t stride = size_t{d->output_width} * d->output_components;
  std::vector<uint8_t> rows(stride * d->output_height);
  // jpeg_read_scanlines moves output_scanline on itself, so the row pointer is worked out afresh
  // on each pass.
  while (d->output_scanline < d->output_height) {
    JSAMPROW row = rows.data() + stride * d->output_scanline;
    jpeg_read_scanlines(d, &row, 1);
  }
  jpeg_finish_decompress(d);
  if (d->output_components == 1) {
    for (uint8_t v : rows) out->insert(out->end(), {v, v, v, 255});
  } else {
    *out = std::move(rows);
  }
  return true;
}

// libjpeg's own decode to B, G, R, A (JCS_EXT_BGRA; grey files expanded).
std::vector<uint8_t> Reference(const std::vector<uint8_t>& file) {
  jpeg_decompress_struct d{};
  RefError err{};
  d.err = jpeg_std_error(&err.pub);
  // jpeg_std_error fills in all the default handlers, so the replacement has to come after it.
  err.pub.error_exit = RefExit;
  std::vector<uint8_t> out;
  const bool ok = RefDecode(&d, &err, file, &out);
  jpeg_destroy_decompress(&d);
  if (!ok) out.clear();
  return out;
}

int Decode(const std::vector<uint8_t>& file, TestCg& cg) {
  return DecodeJpeg(file.data(), file.size(), &cg.rec, "p.jpg");
}

TEST(JpegDecode, MatchesLibjpegsOwnDecode) {
  struct Case {
    const char* name;
    JpegFixture f;
  };
  JpegFixture progressive = Gradient(37, 21, 3);
  progressive.progressive = true;
  JpegFixture low = Gradient(64, 48, 3);
  low.quality = 20;
  const Case cases[] = {{"colour", Gradient(37, 21, 3)},
                        {"width_multiple_of_4", Gradient(64, 48, 3)},
                        {"grey", Gradient(19, 7, 1)},
                        {"progressive", progressive},
                        {"low_quality", low},
                        {"one_pixel", Gradient(1, 1, 3)}};
  for (const Case& c : cases) {
    const auto file = kxw::BuildJpeg(c.f);
    ASSERT_FALSE(file.empty()) << c.name;
    const auto ref = Reference(file);
    TestCg cg;
    ErrorWatch errors;
    ASSERT_EQ(Decode(file, cg), 0) << c.name;
    ASSERT_EQ(cg.rec.width, static_cast<int32_t>(c.f.width));
    ASSERT_EQ(cg.rec.height, static_cast<int32_t>(c.f.height));
    EXPECT_EQ(cg.rec.has_alpha, 0);
    // An empty reference, which is what a failed reference decode gives, is caught here before
    // memcmp reads by its size.
    ASSERT_EQ(ref.size(), size_t{c.f.width} * c.f.height * 4);
    EXPECT_EQ(0, std::memcmp(cg.rec.pixels, ref.data(), ref.size())) << c.name;
    EXPECT_EQ(errors.FirstCode(), 0);
  }
}

TEST(JpegDecode, GreyGivesEqualChannelsAndOpaqueAlpha) {
  JpegFixture f;
  f.width = f.height = 16;
  f.components = 1;
  f.samples.assign(256, 77);
  f.quality = 100;
  TestCg cg;
  ASSERT_EQ(Decode(kxw::BuildJpeg(f), cg), 0);
  for (int i = 0; i < 256; ++i) {
    const uint32_t p = cg.Pixel(i % 16, i / 16);
    ASSERT_EQ(p >> 24, 255u);
    ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF);
    ASSERT_EQ(p & 0xFF, (p >> 16) & 0xFF);
    ASSERT_NEAR(static_cast<int>(p & 0xFF), 77, 1);
  }
}

TEST(JpegDecode, ColourChannelsLandInBgrOrder) {
  JpegFixture f;
  f.width = f.height = 16;
  f.quality = 100;
  for (int i = 0; i < 256; ++i) f.samples.insert(f.samples.end(), {200, 100, 30});
  TestCg cg;
  ASSERT_EQ(Decode(kxw::BuildJpeg(f), cg), 0);
  // Red 200, green 100 and blue 30 should give about 0xFFC8641E. The three values lie far apart,
  // so a swap of red and blue can't pass within the tolerance of 2.
  const uint32_t p = cg.Pixel(7, 7);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 2);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 100, 2);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 30, 2);
  EXPECT_EQ(p >> 24, 255u);
}

TEST(JpegDecode, TruncatedDataEndsWithoutRestarting) {
  const auto file = kxw::BuildJpeg(Gradient(64, 64, 3));
  const auto ref = Reference(file);
  // Cut inside the entropy-coded data: the rows decoded before the cut are libjpeg's, the rest is
  // filled by the library after the inserted end marker.
  std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(file.size() * 3 / 4));
  TestCg cg;
  ASSERT_EQ(Decode(cut, cg), 0);
  // 64 * 4 * 8 bytes are the first 8 rows, which lie well before a cut at three quarters of the
  // file.
  EXPECT_EQ(0, std::memcmp(cg.rec.pixels, ref.data(), 64 * 4 * 8));
  // No length makes the decoder loop or read outside the data.
  for (size_t n = 0; n < file.size(); n += 13) {
    // A separate vector of n bytes ends where the data ends, so a memory checker can notice a read
    // past it; a shorter length passed with the whole file would hide that.
    std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<long>(n));
    TestCg c2;
    const int r = Decode(part, c2);
    EXPECT_TRUE(r == 0 || r == -2) << n << " " << r;
  }
}

TEST(JpegDecode, DamageAndForeignDataAreLibraryErrors) {
  auto file = kxw::BuildJpeg(Gradient(16, 16, 3));
  const std::vector<std::vector<uint8_t>> bad = {{}, {0xFF, 0xD8}, {0xFF, 0xD8, 0xFF, 0xD9}, {'G', 'I', 'F'}};
  for (const auto& b : bad) {
    TestCg cg;
    EXPECT_EQ(Decode(b, cg), -2);
    EXPECT_EQ(cg.rec.pixels, nullptr);
  }
  // Flipping bytes anywhere never gives more than a refusal.
  for (size_t i = 2; i < file.size(); i += 3) {
    auto damaged = file;
    damaged[i] ^= 0xA5;
    TestCg cg;
    const int r = Decode(damaged, cg);
    EXPECT_TRUE(r == 0 || r == -2 || r == -3) << i;
  }
}

// CMYK and YCCK files are read as colour: the Adobe marker says the inks are stored inverted (255 no
// ink), without it they are stored plainly (0 no ink).
TEST(JpegDecode, CmykAndYcckGiveTheirColours) {
  struct Case {
    const char* what;
    bool ycck, adobe;
    uint8_t c, m, y, k;
    uint32_t pixel;  // A, R, G, B
  };
  // With inverted inks a channel is ink * black / 255: the mixed case gives 128 * 200 / 255 = 100,
  // 255 * 200 / 255 = 200 and 64 * 200 / 255 = 50, or 0x64, 0xC8, 0x32. The plain case stores 255
  // minus each of those values, for example 127 for 128, and must reach the same pixel.
  const Case cases[] = {
      {"Adobe CMYK magenta", false, true, 255, 0, 255, 255, 0xFFFF00FF},
      {"Adobe CMYK mixed", false, true, 128, 255, 64, 200, 0xFF64C832},
      {"Adobe CMYK black ink", false, true, 255, 255, 255, 0, 0xFF000000},
      {"plain CMYK magenta", false, false, 0, 255, 0, 0, 0xFFFF00FF},
      {"plain CMYK mixed", false, false, 127, 0, 191, 55, 0xFF64C832},
      {"Adobe YCCK magenta", true, true, 255, 0, 255, 255, 0xFFFF00FF},
      {"Adobe YCCK mixed", true, true, 128, 255, 64, 200, 0xFF64C832},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JpegFixture f;
    f.components = 4;
    f.quality = 100;
    f.ycck = c.ycck;
    f.adobe_marker = c.adobe;
    for (int i = 0; i < 64; ++i) f.samples.insert(f.samples.end(), {c.c, c.m, c.y, c.k});
    TestCg cg;
    ASSERT_EQ(Decode(kxw::BuildJpeg(f), cg), 0);
    ASSERT_EQ(cg.rec.width, 8);
    for (int shift = 0; shift < 32; shift += 8) {
      const int got = static_cast<int>((cg.Pixel(3, 5) >> shift) & 0xFF);
      const int want = static_cast<int>((c.pixel >> shift) & 0xFF);
      EXPECT_NEAR(got, want, 3) << "byte at bit " << shift;
    }
    EXPECT_EQ(cg.rec.has_alpha, 0);
  }
}

// Byte offset of the frame header's height field (SOF0 or SOF2).
size_t SofSizeOffset(const std::vector<uint8_t>& file) {
  for (size_t i = 2; i + 9 < file.size(); ++i) {
    // After the two marker bytes come a two-byte length and one byte of precision, so the height
    // is at i + 5 and the width at i + 7. The 0 returned for no match can't be a real offset.
    if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) return i + 5;
  }
  return 0;
}

TEST(JpegDecode, SidesOver8192AreRefusedWith100091) {
  {
    const auto file = kxw::BuildJpeg(Gradient(8193, 8, 1));
    TestCg cg;
    ErrorWatch errors;
    EXPECT_EQ(Decode(file, cg), -3);
    EXPECT_EQ(errors.FirstCode(), 100091);
    EXPECT_EQ(cg.rec.pixels, nullptr);
  }
  {
    // A header claiming 60000 x 60000 is refused before the library sizes anything by it.
    auto file = kxw::BuildJpeg(Gradient(16, 16, 3));
    const size_t at = SofSizeOffset(file);
    ASSERT_NE(at, 0u);
    // JPEG stores sizes high byte first: 0xEA60 is 60000, written to the height at `at` and the
    // width two bytes on.
    file[at] = file[at + 2] = 0xEA;
    file[at + 1] = file[at + 3] = 0x60;
    TestCg cg;
    ErrorWatch errors;
    EXPECT_EQ(Decode(file, cg), -3);
    EXPECT_EQ(errors.FirstCode(), 100091);
  }
  const auto edge = kxw::BuildJpeg(Gradient(8192, 8, 1));
  TestCg cg;
  EXPECT_EQ(Decode(edge, cg), 0);
  EXPECT_EQ(cg.rec.width, 8192);
}

struct CompressError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};
void CompressExit(j_common_ptr c) { longjmp(reinterpret_cast<CompressError*>(c->err)->jump, 1); }

// A progressive grey file with one scan per coefficient and bit plane: 1 + 63 * `planes` scans.
bool ManyScans(jpeg_compress_struct* c, CompressError* err, int planes, std::vector<jpeg_scan_info>* scans,
               unsigned char** buf, unsigned long* size) {
  if (setjmp(err->jump)) return false;
  jpeg_create_compress(c);
  jpeg_mem_dest(c, buf, size);
  c->image_width = c->image_height = 8;
  c->input_components = 1;
  c->in_color_space = JCS_GRAYSCALE;
  // The defaults depend on in_color_space, so that is set first. They also clear any scan script,
  // so scan_info is filled in afterwards.
  jpeg_set_defaults(c);
  scans->push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
  for (int k = 1; k < 64; ++k) {
    // The first scan of coefficient k leaves out its lowest planes - 1 bits, and each refinement
    // scan adds one of them. With 3 planes the last two fields run 0, 2, then 2, 1, then 1, 0:
    // three scans per coefficient.
    scans->push_back({1, {0, 0, 0, 0}, k, k, 0, planes - 1});
    for (int al = planes - 2; al >= 0; --al) scans->push_back({1, {0, 0, 0, 0}, k, k, al + 1, al});
  }
  c->scan_info = scans->data();
  c->num_scans = static_cast<int>(scans->size());
  jpeg_start_compress(c, TRUE);
  uint8_t row[8] = {10, 200, 30, 180, 50, 160, 70, 140};
  while (c->next_scanline < 8) {
    JSAMPROW r = row;
    jpeg_write_scanlines(c, &r, 1);
  }
  jpeg_finish_compress(c);
  return true;
}

std::vector<uint8_t> ManyScanFile(int planes) {
  jpeg_compress_struct c{};
  CompressError err{};
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = CompressExit;
  std::vector<jpeg_scan_info> scans;
  // A null buffer makes jpeg_mem_dest allocate one, which the caller must release with free. The
  // pointer and size live here and not in ManyScans, so they can still be reached after an error
  // jump.
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  const bool ok = ManyScans(&c, &err, planes, &scans, &buf, &size);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out;
  if (ok) out.assign(buf, buf + size);
  free(buf);
  return out;
}

TEST(JpegDecode, FilesWithTooManyScansAreRefused) {
  const auto many = ManyScanFile(9);  // 1 + 63 * 9 = 568 scans
  ASSERT_FALSE(many.empty());
  TestCg cg;
  EXPECT_EQ(Decode(many, cg), -2);
  // 1 + 63 * 7 = 442 scans must still decode, so the two files place the scan limit between 442
  // and 568. The refusal above is -2, the library error result, and not the -3 of an oversized
  // picture.
  const auto fewer = ManyScanFile(7);  // 442 scans
  ASSERT_FALSE(fewer.empty());
  TestCg cg2;
  EXPECT_EQ(Decode(fewer, cg2), 0);
}

}  // namespace

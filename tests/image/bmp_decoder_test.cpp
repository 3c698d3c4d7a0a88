// BMP decoding: every supported depth with its row padding, palettes, and the header checks.
#include <gtest/gtest.h>

#include "image/bmp_decoder.h"
#include "image_test_util.h"
#include "support/writer/image_bmp_builder.h"

namespace {

using kxt::ErrorWatch;
using kxt::TestCg;
using kxw::BmpFixture;
using kxw::BuildBmp;

// Checks DecodeBmp from both sides: files it must turn into the right pixels and files it must
// refuse. Tests describe a picture in a BmpFixture, BuildBmp turns it into file bytes, and Decode
// hands those to the decoder with a fresh TestCg to fill. Good files return 0 and are compared
// through cg.Pixel as alpha, red, green, blue words; refused ones return -1 and are told apart by
// the first error code an ErrorWatch saw.
int Decode(const std::vector<uint8_t>& file, TestCg& cg) {
  return DecodeBmp(file.data(), file.size(), &cg.rec, "pic.bmp");
}

struct DepthCase {
  uint16_t bits;
  int32_t width;
  size_t stride;  // bytes per file row
};

class BmpDepths : public ::testing::TestWithParam<DepthCase> {};

TEST_P(BmpDepths, RowsArePaddedAndStoredBottomUp) {
  const DepthCase& c = GetParam();
  BmpFixture f;
  f.bits = c.bits;
  f.width = c.width;
  f.height = 3;
  const int colours = c.bits <= 8 ? 1 << c.bits : 0;
  for (int i = 0; i < colours; ++i) f.palette.push_back(0x010203u * static_cast<uint32_t>(i) + 0x400000u);
  // Indices step by 7 so that neighbours differ: at 4 bits they run 1, 8, 15, 6. Direct colours
  // count up instead, pixel 1 being 0x80010103, which 24 bits must return as 0xFF010103.
  for (int i = 0; i < c.width * 3; ++i) {
    f.pixels.push_back(colours ? static_cast<uint32_t>((i * 7 + 1) % colours)
                               : 0x80000000u | (0x10101u * static_cast<uint32_t>(i)) | 0x3);
  }
  const auto file = BuildBmp(f);
  // Pins the padding the builder wrote; otherwise builder and decoder could agree on a wrong
  // stride and the pixels would still match.
  ASSERT_EQ(file.size(), 54 + f.palette.size() * 4 + c.stride * 3);
  TestCg cg;
  ASSERT_EQ(Decode(file, cg), 0);
  ASSERT_EQ(cg.rec.width, c.width);
  ASSERT_EQ(cg.rec.height, 3);
  EXPECT_EQ(cg.rec.has_alpha, c.bits == 32 ? 1 : 0);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const uint32_t v = f.pixels[y * c.width + x];
      uint32_t want;
      if (colours) {
        want = 0xFF000000u | f.palette[v];
      } else if (c.bits == 24) {
        want = 0xFF000000u | (v & 0xFFFFFF);
      } else {
        want = v;
      }
      ASSERT_EQ(cg.Pixel(x, y), want) << x << "," << y;
    }
  }
}

// Widths lie around the four-byte row boundary: 33 pixels of 1 bit take 5 bytes, padded to 8,
// while 4 pixels of 24 bits fill 12 exactly.
INSTANTIATE_TEST_SUITE_P(Depths, BmpDepths,
                         ::testing::Values(DepthCase{1, 1, 4}, DepthCase{1, 9, 4}, DepthCase{1, 33, 8},
                                           DepthCase{4, 3, 4}, DepthCase{4, 9, 8}, DepthCase{8, 1, 4},
                                           DepthCase{8, 5, 8}, DepthCase{24, 1, 4}, DepthCase{24, 3, 12},
                                           DepthCase{24, 4, 12}, DepthCase{32, 3, 12}),
                         [](const auto& info) {
                           return "bits" + std::to_string(info.param.bits) + "_w" + std::to_string(info.param.width);
                         });

TEST(BmpDecode, ColoursUsedLimitsThePaletteReadFromTheFile) {
  BmpFixture f;
  f.bits = 8;
  f.width = 4;
  f.colours_used = 2;
  f.palette = {0x112233, 0x445566, 0x778899, 0xAABBCC};  // entries 2 and 3 lie in the file but are not used
  f.pixels = {0, 1, 2, 255};
  // Leaves room for a full 256-entry table, so both halves of the test can keep this offset.
  f.data_offset = 54 + 256 * 4;
  const auto file = BuildBmp(f);
  TestCg cg;
  ASSERT_EQ(Decode(file, cg), 0);
  EXPECT_EQ(cg.Pixel(0, 0), 0xFF112233u);
  EXPECT_EQ(cg.Pixel(1, 0), 0xFF445566u);
  EXPECT_EQ(cg.Pixel(2, 0), 0xFF000000u);
  EXPECT_EQ(cg.Pixel(3, 0), 0xFF000000u);

  f.colours_used = 0;  // the whole 256-entry palette comes from offset 54
  f.palette.resize(256, 0x0000FF);
  const auto all = BuildBmp(f);
  TestCg cg2;
  ASSERT_EQ(Decode(all, cg2), 0);
  EXPECT_EQ(cg2.Pixel(2, 0), 0xFF778899u);
  EXPECT_EQ(cg2.Pixel(3, 0), 0xFF0000FFu);
}

TEST(BmpDecode, ThirtyTwoBitsKeepsAlphaBytes) {
  BmpFixture f;
  f.bits = 32;
  f.width = 2;
  f.pixels = {0x00123456, 0x7F000000};
  TestCg cg;
  ASSERT_EQ(Decode(BuildBmp(f), cg), 0);
  EXPECT_EQ(cg.rec.has_alpha, 1);
  EXPECT_EQ(cg.Pixel(0, 0), 0x00123456u);  // grey only after the loader's transparent fill
  EXPECT_EQ(cg.Pixel(1, 0), 0x7F000000u);
}

// Only the height may be 0; a width of 0 is refused with 100091 in Refusals.
TEST(BmpDecode, HeightZeroGivesAnEmptyImage) {
  BmpFixture f;
  f.width = 5;
  f.height = 0;
  TestCg cg;
  ASSERT_EQ(Decode(BuildBmp(f), cg), 0);
  EXPECT_EQ(cg.rec.width, 5);
  EXPECT_EQ(cg.rec.height, 0);
}

// The limit itself is accepted; 8193 is among the refusals.
TEST(BmpDecode, SidesUpTo8192AreAccepted) {
  BmpFixture f;
  f.bits = 1;
  f.width = 8192;
  f.height = 2;
  f.palette = {0, 0xFFFFFF};
  f.pixels.assign(8192 * 2, 1);
  TestCg cg;
  ASSERT_EQ(Decode(BuildBmp(f), cg), 0);
  EXPECT_EQ(cg.Pixel(8191, 1), 0xFFFFFFFFu);
}

// BuildBmp writes the fixture first; cut and offset_field then damage the finished bytes.
struct RefusalCase {
  const char* name;
  BmpFixture fixture;
  size_t cut;  // bytes dropped from the end
  int32_t code;
  uint32_t offset_field = 0;  // when not 0, written over the pixel data offset
};

std::vector<RefusalCase> Refusals() {
  BmpFixture base;
  base.width = 4;
  base.height = 2;
  std::vector<RefusalCase> out;
  // Changes a copy of the base, so one case's fault cannot leak into the next.
  auto add = [&](const char* name, int32_t code, auto change, size_t cut = 0) {
    BmpFixture f = base;
    change(f);
    out.push_back({name, f, cut, code});
  };
  add("pixel_offset_10", 100080, [](BmpFixture& f) { f.data_offset = 10; });
  add("width_8193", 100091, [](BmpFixture& f) { f.width = 8193; });
  add("height_8193", 100091, [](BmpFixture& f) { f.height = 8193; });
  add("width_zero", 100091, [](BmpFixture& f) { f.width = 0; });
  add("width_negative", 100091, [](BmpFixture& f) { f.width = -4; });
  add("top_down", 100092, [](BmpFixture& f) { f.height = -2; });
  add("rle8", 100090, [](BmpFixture& f) {
    f.bits = 8;
    f.compression = 1;
    f.palette = {0, 1};
  });
  add("rle4", 100090, [](BmpFixture& f) {
    f.bits = 4;
    f.compression = 2;
    f.palette = {0, 1};
  });
  add("sixteen_bits", 100090, [](BmpFixture& f) { f.bits = 16; });
  add("zero_bits", 100090, [](BmpFixture& f) { f.bits = 0; });
  add(
      "rows_past_the_end", 100080, [](BmpFixture&) {}, 1);
  add("offset_past_the_end", 100080, [](BmpFixture&) {});
  // Must directly follow its add, as it patches the last case. The value is close to 2^32: adding
  // 16 in 32 bits would wrap to 0 and look like a place inside the file.
  out.back().offset_field = 0xFFFFFFF0;
  // 200 entries of 4 bytes after the 54 header bytes need 854 bytes, but only one entry is
  // supplied.
  add("palette_past_the_end", 100080, [](BmpFixture& f) {
    f.bits = 8;
    f.colours_used = 200;
    f.palette = {0xFF};
    f.width = 1;
    f.height = 1;
  });
  return out;
}

TEST(BmpDecode, HeaderChecksRaiseTheirErrorsAndLeaveTheRecord) {
  for (const RefusalCase& c : Refusals()) {
    auto file = BuildBmp(c.fixture);
    file.resize(file.size() - c.cut);
    // Bytes 10 to 13 of a BMP hold the pixel data offset, low byte first, so this plain copy
    // relies on a little-endian host.
    if (c.offset_field) std::memcpy(file.data() + 10, &c.offset_field, 4);
    TestCg cg;
    ErrorWatch errors;
    EXPECT_EQ(Decode(file, cg), -1) << c.name;
    EXPECT_EQ(errors.FirstCode(), c.code) << c.name;
    EXPECT_EQ(cg.rec.pixels, nullptr) << c.name;
    EXPECT_EQ(cg.rec.width, 1) << c.name;
  }
}

// 53 bytes is one short of the two headers. These files get 100070, apart from the 100080 of a
// recognised BMP whose parts do not fit.
TEST(BmpDecode, ShortOrForeignFilesAreNotBmp) {
  auto good = BuildBmp(BmpFixture{});
  auto foreign = good;
  foreign[0] = 'P';
  for (const auto& file : {std::vector<uint8_t>{}, std::vector<uint8_t>{'B', 'M'},
                           std::vector<uint8_t>(good.begin(), good.begin() + 53), foreign}) {
    TestCg cg;
    ErrorWatch errors;
    EXPECT_EQ(Decode(file, cg), -1);
    EXPECT_EQ(errors.FirstCode(), 100070);
  }
}

}  // namespace

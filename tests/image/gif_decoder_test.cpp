// GIF decoding: LZW code streams (growth to 12 bits, clear codes, the code that names the entry
// being made, bad codes), transparency, interlacing, frames and the block walk.
#include <gtest/gtest.h>

#include <random>

#include "image/gif_decoder.h"
#include "image/gif_frame.h"
#include "image/gif_lzw.h"
#include "image_test_util.h"
#include "support/writer/image_gif_builder.h"

namespace {

using kxt::ErrorWatch;
using kxt::TestCg;
using kxw::BuildGif;
using kxw::GifFixture;
using kxw::GifImageFixture;

// Entry i is red i, green 255 - i, blue i / 2. Red alone tells the 256 entries apart, so a pixel
// check also proves which index was drawn.
std::vector<uint8_t> Grey256() {
  std::vector<uint8_t> p;
  for (int i = 0; i < 256; ++i)
    p.insert(p.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2)});
  return p;
}

// B, G, R of entry i of Grey256 with alpha 255.
uint32_t Grey256Pixel(uint8_t i) {
  // Alpha sits in the top byte, then red, green and blue. Entry 5 gives 0xFF05FA02: red 5, green
  // 250, blue 5 / 2 = 2. The cast keeps 255 - i a byte before it is widened and shifted.
  return 0xFF000000u | (uint32_t{i} << 16) | (uint32_t{uint8_t(255 - i)} << 8) | (i / 2);
}

// The standard fixes the output of mt19937, so a seed gives the same indexes on each run and
// platform. The modulo keeps values below colours, which must be 1 to 256: 0 would divide by zero,
// and a larger count would be cut by the cast.
std::vector<uint8_t> RandomIndexes(size_t n, int colours, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& x : v) x = static_cast<uint8_t>(rng() % colours);
  return v;
}

// Builds a screen covered by a single image. The palette has 256 entries whatever the code size
// is, so Grey256Pixel holds for small code sizes as well. Tests change f.images[0] afterwards to
// add control data, raw data or interlacing.
GifFixture OneImage(uint16_t w, uint16_t h, std::vector<uint8_t> indexes, int min_code_size = 8) {
  GifFixture f;
  f.width = w;
  f.height = h;
  f.global_palette = Grey256();
  GifImageFixture image;
  image.width = w;
  image.height = h;
  image.indexes = std::move(indexes);
  image.min_code_size = min_code_size;
  f.images.push_back(image);
  return f;
}

// Both accessors start from the same frame_table entry and check nothing, so call them only after
// a load that succeeded and for a frame that it stored.
const uint8_t* FrameIndexes(const TestCg& cg, int frame) { return GifFrameIndexes(cg.rec.frame_table[frame]); }
const GifFrameRecord* Frame(const TestCg& cg, int frame) { return GifFrameRecordOf(cg.rec.frame_table[frame]); }

struct LzwCase {
  const char* name;
  uint16_t width, height;
  int colours;
  int min_code_size;
  // As the cases use them, the four values are: a clear code at the start, a clear when the table
  // is full, a clear after every n codes (0 for none), and an end code.
  kxw::GifLzwOptions lzw;
  int expect_max_width;  // 0: not checked
};

// Holds no state; it only ties the parameter type to the TEST_P below.
class GifLzwRoundTrip : public ::testing::TestWithParam<LzwCase> {};

TEST_P(GifLzwRoundTrip, DecodesWhatTheEncoderWrote) {
  const LzwCase& c = GetParam();
  const auto indexes = RandomIndexes(size_t{c.width} * c.height, c.colours, 7);
  int max_width = 0;
  // This first encoding is only for measuring the widest code, and its bytes are dropped. The file
  // gets its own encoding, so the measured width speaks for the file only while line data, code
  // size and options are the same in both places.
  kxw::GifLzwEncode(indexes, c.min_code_size, c.lzw, &max_width);
  // Without this check a case meant to reach 12 bits could pass on a stream that never grew. With
  // a clear after every code the table never fills, so code size 2 stays at its starting width of
  // 3.
  if (c.expect_max_width) { EXPECT_EQ(max_width, c.expect_max_width); }

  GifFixture f = OneImage(c.width, c.height, indexes, c.min_code_size);
  f.images[0].lzw = c.lzw;
  const auto file = BuildGif(f);
  TestCg cg;
  ErrorWatch errors;
  ASSERT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "t.gif"), 0);
  ASSERT_EQ(cg.rec.width, c.width);
  ASSERT_EQ(cg.rec.height, c.height);
  EXPECT_EQ(0, std::memcmp(FrameIndexes(cg, 0), indexes.data(), indexes.size()));
  // The indexes were compared in full above, so the pixels are only sampled: 200 x 200 takes 29
  // rows of 40 columns, 1160 checks instead of 40000. Steps of 7 and 5 spread the samples over the
  // image.
  for (int y = 0; y < c.height; y += 7) {
    for (int x = 0; x < c.width; x += 5)
      ASSERT_EQ(cg.Pixel(x, y), Grey256Pixel(indexes[y * c.width + x])) << x << "," << y;
  }
  EXPECT_EQ(cg.rec.has_alpha, 0);
  EXPECT_EQ(errors.FirstCode(), 0);
}

// The last argument makes the name part of the test's name, so names must be unique and hold only
// letters, digits and underscores. Code size 11 needs 12 bits from its first code on, because 2048
// literals plus the clear and end codes are 2050 values.
INSTANTIATE_TEST_SUITE_P(Streams, GifLzwRoundTrip,
                         ::testing::Values(
                             // Random bytes fill the table: widths grow 9..12, then a clear starts over.
                             LzwCase{"grow_to_12_then_clear", 200, 200, 256, 8, {true, true, 0, true}, 12},
                             // The table stays full and the stream goes on at 12 bits without entries.
                             LzwCase{"full_table_no_clear", 200, 200, 256, 8, {true, false, 0, true}, 12},
                             LzwCase{"clear_every_3_codes", 64, 64, 16, 4, {true, true, 3, true}, 0},
                             LzwCase{"clear_after_every_code", 16, 16, 4, 2, {true, true, 1, true}, 3},
                             LzwCase{"no_leading_clear", 40, 30, 8, 3, {false, true, 0, true}, 0},
                             LzwCase{"no_end_code", 40, 30, 8, 3, {true, true, 0, false}, 0},
                             LzwCase{"two_colours_code_size_1", 33, 17, 2, 1, {true, true, 0, true}, 0},
                             LzwCase{"two_colours_code_size_2", 33, 17, 2, 2, {true, true, 0, true}, 0},
                             LzwCase{"code_size_11", 50, 50, 256, 11, {true, true, 0, true}, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GifLzw, RunsUseTheEntryBeingMade) {
  // A single colour compresses to codes that each name the entry about to be made.
  std::vector<uint8_t> same(5000, 3);
  GifFixture f = OneImage(100, 50, same, 2);
  // The runs are 1, 2, 3 and so on, and 1 + ... + 100 = 5050 covers the 5000 indexes. With the
  // clear and end codes that is 102 codes of at most 7 bits: 714 bits, or 90 bytes. A larger
  // result would mean the encoder does not use the entry being made, and the test would miss its
  // subject.
  EXPECT_LT(kxw::GifLzwEncode(same, 2).size(), 120u);  // about 100 codes of growing runs
  const auto file = BuildGif(f);
  TestCg cg;
  ASSERT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "run.gif"), 0);
  for (size_t i = 0; i < same.size(); ++i) ASSERT_EQ(FrameIndexes(cg, 0)[i], 3) << i;
}

// The last argument, 4, is the first code that is not a literal, as with minimum code size 2. From
// 7 the chain runs 7, 6, 1 and ends at literal 1, while 3 is a literal already and is returned
// without a table read.
TEST(GifLzw, FirstCharFollowsPrefixesAndStopsOnBrokenChains) {
  uint16_t prefix[kLzwTableSize];
  for (auto& p : prefix) p = kLzwNoCode;
  prefix[6] = 1;
  prefix[7] = 6;
  EXPECT_EQ(LzwFirstChar(prefix, 7, 4), 1);
  EXPECT_EQ(LzwFirstChar(prefix, 3, 4), 3);
  // The result 8 is not below 4, so a caller can tell it from a literal.
  prefix[8] = 8;  // a loop is cut after 4096 steps
  EXPECT_EQ(LzwFirstChar(prefix, 8, 4), 8);
  // Entry 5 still holds kLzwNoCode from the fill above, so the walk goes 9, 5, none and must not
  // use that value as a table position.
  prefix[9] = 5;  // through the end code to "none"
  EXPECT_EQ(LzwFirstChar(prefix, 9, 4), kLzwNoCode);
}

// Codes packed by hand at the widths a decoder expects for minimum code size 2: 3 bits up to the
// third code after a clear, then 4.
std::vector<uint8_t> HandStream(const std::vector<std::pair<uint32_t, int>>& codes) {
  // Nothing here derives the widths; the caller must give the right one for each code. For code
  // size 2, clear is 4, end is 5 and the first new entry is 6. The second code after a clear makes
  // entry 6 and the third makes 7, so the next entry is 8 and needs 4 bits.
  kxw::GifCodePacker packer;
  for (const auto& [code, width] : codes) packer.Put(code, width);
  return kxw::GifSubBlocks(packer.Finish());
}

GifFixture HandImage(uint16_t w, uint16_t h, std::vector<uint8_t> data) {
  GifFixture f = OneImage(w, h, {}, 2);
  // With raw_data set, the bytes go into the file as given and the empty index list does not
  // matter. The code size of 2 has to match the widths used in HandStream.
  f.images[0].raw_data = true;
  f.images[0].data = std::move(data);
  return f;
}

// The first line gets 1, 2, 1 and then the bad code, so its fourth index stays 0. Decoding goes on
// at the start of the second line with the next code, still 4 bits wide, which is why the four
// literals land there and not in the gap.
TEST(GifLzw, BadCodeStopsOnlyItsLine) {
  // clear, 1, 2, 1, then 9 (beyond the next entry 8), then four literals 3 and the end code.
  const auto data = HandStream({{4, 3}, {1, 3}, {2, 3}, {1, 3}, {9, 4}, {3, 4}, {3, 4}, {3, 4}, {3, 4}, {5, 4}});
  const auto file = BuildGif(HandImage(4, 2, data));
  TestCg cg;
  ASSERT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "bad.gif"), 0);
  const uint8_t* ix = FrameIndexes(cg, 0);
  EXPECT_EQ(std::vector<uint8_t>(ix, ix + 8), (std::vector<uint8_t>{1, 2, 1, 0, 3, 3, 3, 3}));
}

// One literal arrives for eight places. The load still succeeds, and the seven indexes that were
// never delivered read 0.
TEST(GifLzw, EndCodeBeforeTheLastIndexStopsTheLine) {
  const auto data = HandStream({{4, 3}, {1, 3}, {5, 3}});
  const auto file = BuildGif(HandImage(4, 2, data));
  TestCg cg;
  ASSERT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "end.gif"), 0);
  const uint8_t* ix = FrameIndexes(cg, 0);
  EXPECT_EQ(std::vector<uint8_t>(ix, ix + 8), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
}

// Two literals arrive for three places, so the end code comes just where the last index is due.
// That place reads 0 and the load succeeds.
TEST(GifLzw, EndCodeAtTheLastIndexCompletesTheLine) {
  const auto data = HandStream({{4, 3}, {1, 3}, {2, 3}, {5, 3}});
  const auto file = BuildGif(HandImage(3, 1, data));
  TestCg cg;
  ASSERT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "end.gif"), 0);
  const uint8_t* ix = FrameIndexes(cg, 0);
  EXPECT_EQ(std::vector<uint8_t>(ix, ix + 3), (std::vector<uint8_t>{1, 2, 0}));
}

TEST(GifLzw, DataEndingEarlyLeavesIndexZero) {
  const auto indexes = RandomIndexes(30 * 20, 4, 3);
  auto data = kxw::GifLzwEncode(indexes, 2);
  // Cutting the codes in half also drops the end code. Where the indexes run out depends on the
  // runs the encoder found, so only the first and the last index are checked. The sub-blocks of 17
  // bytes make the decoder join codes across block borders.
  data.resize(data.size() / 2);
  const auto file = BuildGif(HandImage(30, 20, kxw::GifSubBlocks(data, 17)));
  TestCg cg;
  ASSERT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "short.gif"), 0);
  const uint8_t* ix = FrameIndexes(cg, 0);
  EXPECT_EQ(ix[0], indexes[0]);
  EXPECT_EQ(ix[30 * 20 - 1], 0);
}

// The data is a proper stream for code size 2, so only the size byte can cause the refusal. Size
// 12 would need codes of 13 bits, one more than the 12-bit limit; sizes 1 and 11, the ends of the
// accepted range, are covered by the round trip cases.
TEST(GifLzw, CodeSizesWithoutRoomAreRefused) {
  for (int size : {0, 12, 255}) {
    GifFixture f = OneImage(2, 2, {0, 1, 1, 0}, 2);
    f.images[0].raw_data = true;
    f.images[0].min_code_size = size;
    f.images[0].data = kxw::GifSubBlocks(kxw::GifLzwEncode({0, 1, 1, 0}, 2));
    const auto file = BuildGif(f);
    TestCg cg;
    EXPECT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "size.gif"), -1) << size;
    EXPECT_EQ(cg.rec.pixels, nullptr);
  }
}

// Index 5 is the transparent one and lies at (1, 0), (0, 1) and (1, 1). Only the alpha of such
// pixels is checked, so their colour bytes are left open.
TEST(GifDecode, TransparentIndexGivesAlphaZeroAndHasAlpha) {
  GifFixture f = OneImage(3, 2, {0, 5, 0, 5, 5, 0});
  f.images[0].has_control = true;
  f.images[0].control.transparent = true;
  f.images[0].control.transparent_index = 5;
  const auto file = BuildGif(f);
  TestCg cg;
  ASSERT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "t.gif"), 0);
  EXPECT_EQ(cg.rec.has_alpha, 1);
  EXPECT_EQ(cg.Pixel(0, 0), Grey256Pixel(0));
  EXPECT_EQ(cg.Pixel(1, 0) >> 24, 0u);
  EXPECT_EQ(cg.Pixel(0, 1) >> 24, 0u);
  EXPECT_EQ(cg.Pixel(2, 1), Grey256Pixel(0));
}

TEST(GifDecode, InterlacedEqualsItsPlainTwin) {
  // Interlaced rows are stored as 0, 8, 16..., then 4, 12..., then 2, 6..., then the odd ones. The
  // heights cover passes that are empty: below 5 rows there is no row 4, and height 5 is stored as
  // 0, 4, 2, 1, 3. The height also serves as the seed.
  for (uint16_t h : {1, 2, 3, 5, 8, 13, 29}) {
    const auto indexes = RandomIndexes(size_t{11} * h, 200, h);
    GifFixture plain = OneImage(11, h, indexes);
    GifFixture laced = plain;
    laced.images[0].interlaced = true;
    const auto a = BuildGif(plain);
    const auto b = BuildGif(laced);
    // For heights 1 and 2 the row order is the same either way and the files differ by the
    // interlace flag alone. Equal files would mean the builder ignored the flag and the comparison
    // below proved nothing.
    ASSERT_NE(a, b);
    TestCg ca, cb;
    ASSERT_EQ(DecodeGif(a.data(), a.size(), &ca.rec, "a.gif"), 0);
    ASSERT_EQ(DecodeGif(b.data(), b.size(), &cb.rec, "b.gif"), 0);
    EXPECT_EQ(0, std::memcmp(ca.rec.pixels, cb.rec.pixels, size_t{11} * h * 4)) << h;
  }
}

TEST(GifDecode, FramesAreKeptAndOnlyTheFirstIsShown) {
  GifFixture f;
  f.width = 100;
  f.height = 100;
  f.global_palette = Grey256();
  GifImageFixture first;
  first.top = 10;
  first.left = 90;
  first.width = 20;  // reaches past the screen's right edge
  first.height = 20;
  first.indexes = RandomIndexes(400, 256, 1);
  first.has_control = true;
  // The values are disposal, transparent flag, delay and transparent index, as the checks on the
  // frame records show.
  first.control = {2, false, 50, 0};
  GifImageFixture second = first;
  second.left = second.top = 0;
  second.indexes = RandomIndexes(400, 256, 2);
  second.control = {1, true, 7, 9};
  second.local_palette = {1, 2, 3, 4, 5, 6};
  GifImageFixture third = second;  // no control of its own, no local table
  third.has_control = false;
  third.local_palette.clear();
  f.images = {first};
  f.loop_count = 3;
  f.images.push_back(second);
  f.images.push_back(third);
  const auto file = BuildGif(f);
  TestCg cg;
  ASSERT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "anim.gif"), 0);

  EXPECT_EQ(cg.rec.width, 100);
  EXPECT_EQ(cg.rec.height, 100);
  // Only the first frame's transparency flag sets has alpha; the pixels it leaves uncovered are
  // transparent all the same.
  EXPECT_EQ(cg.rec.has_alpha, 0);
  EXPECT_EQ(cg.Pixel(90, 10), Grey256Pixel(first.indexes[0]));
  // Row 19, column 9 of the image. The source list keeps its full stride of 20, although only 10
  // columns, 90 to 99, lie on the screen.
  EXPECT_EQ(cg.Pixel(99, 29), Grey256Pixel(first.indexes[19 * 20 + 9]));
  EXPECT_EQ(cg.Pixel(90, 30) >> 24, 0u);
  EXPECT_EQ(cg.Pixel(89, 10) >> 24, 0u);
  // The second and third images cover this corner, so alpha here would mean that a later frame had
  // been drawn.
  EXPECT_EQ(cg.Pixel(0, 0) >> 24, 0u);

  ASSERT_NE(cg.rec.frame_table[2], nullptr);
  // Three frames fill slots 0 to 2, and the null entry after them marks the end of the list.
  EXPECT_EQ(cg.rec.frame_table[3], nullptr);
  const GifFrameRecord* h0 = Frame(cg, 0);
  EXPECT_EQ(h0->left, 90);
  EXPECT_EQ(h0->top, 10);
  EXPECT_EQ(h0->delay, 50);
  EXPECT_EQ(h0->disposal, 2);
  EXPECT_EQ(h0->loop_count, 3);
  const GifFrameRecord* h1 = Frame(cg, 1);
  EXPECT_EQ(h1->transparent, 1);
  EXPECT_EQ(h1->transparent_index, 9);
  EXPECT_EQ(h1->delay, 7);
  EXPECT_EQ(h1->palette[0], 1);
  EXPECT_EQ(h1->palette[5], 6);
  EXPECT_EQ(h1->palette[6], 2);  // beyond the local table: the global palette's entry 2 stays
  const GifFrameRecord* h2 = Frame(cg, 2);
  EXPECT_EQ(h2->delay, 7);       // the last graphic control carries over
  EXPECT_EQ(h2->palette[0], 1);  // the palette as the last local table left it
  // A plain compare of 400 bytes works because this image lies wholly on the screen. Indexes of a
  // cropped frame are packed at the kept width and would not line up with the source.
  EXPECT_EQ(0, std::memcmp(FrameIndexes(cg, 2), second.indexes.data(), 400));
}

TEST(GifDecode, OnlyThePartOfAnImageOnTheScreenIsKept) {
  struct Placed {
    uint16_t left, top, width, height;
    // What is left after cropping to the 10 x 6 screen: for the first image min(9, 10 - 4) = 6 by
    // min(7, 6 - 2) = 4. An image wholly outside in one direction is recorded as 0 x 0, with both
    // sides 0.
    int32_t kept_w, kept_h;
  } placed[] = {
      {4, 2, 9, 7, 6, 4},   // over the right and bottom edges
      {12, 0, 3, 3, 0, 0},  // wholly right of the screen
      {0, 9, 2, 2, 0, 0},   // wholly below it
      {1, 1, 3, 2, 3, 2},   // inside
  };
  // Rows of an interlaced image do not arrive from top to bottom, so the rows to drop are not
  // simply the last ones. The 7 rows of the first image come as 0, 4, 2, 6, 1, 3, 5, and 0 to 3
  // are kept.
  for (const bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced);
    GifFixture f;
    f.width = 10;
    f.height = 6;
    f.global_palette = Grey256();
    for (const Placed& p : placed) {
      GifImageFixture image;
      image.left = p.left;
      image.top = p.top;
      image.width = p.width;
      image.height = p.height;
      image.interlaced = interlaced;
      image.indexes = RandomIndexes(size_t{p.width} * p.height, 256, p.left + p.top);
      f.images.push_back(image);
    }
    const auto file = BuildGif(f);
    TestCg cg;
    ASSERT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "edge.gif"), 0);
    for (size_t k = 0; k < std::size(placed); ++k) {
      const Placed& p = placed[k];
      const GifFrameRecord* h = Frame(cg, static_cast<int>(k));
      // The position stays as the file gives it, even for an image of which nothing is kept; only
      // the size is cropped.
      EXPECT_EQ(h->left, p.left) << k;
      EXPECT_EQ(h->width, p.kept_w) << k;
      EXPECT_EQ(h->height, p.kept_h) << k;
      const std::vector<uint8_t>& all = f.images[k].indexes;
      for (int32_t y = 0; y < p.kept_h; ++y) {
        for (int32_t x = 0; x < p.kept_w; ++x) {
          // Kept rows are packed at the kept width while the source uses the full width. In the
          // first image, kept index 1 * 6 + 0 must equal source index 1 * 9 + 0.
          ASSERT_EQ(FrameIndexes(cg, static_cast<int>(k))[y * p.kept_w + x], all[size_t(y) * p.width + x])
              << k << ": " << x << "," << y;
        }
      }
    }
    // The first image is shown as far as it lies on the screen.
    EXPECT_EQ(cg.Pixel(9, 5), Grey256Pixel(f.images[0].indexes[3 * 9 + 5]));
    EXPECT_EQ(cg.Pixel(4, 2), Grey256Pixel(f.images[0].indexes[0]));
    // The fourth image covers columns 1 to 3 and rows 1 to 2, which includes this pixel, so it
    // also shows that later images are not drawn.
    EXPECT_EQ(cg.Pixel(3, 2) >> 24, 0u);
  }
}

// Images of the largest size on a screen of one pixel: each frame keeps that pixel only.
TEST(GifDecode, ImagesFarLargerThanTheScreenKeepOnlyTheScreen) {
  GifFixture f;
  f.global_palette = Grey256();
  GifImageFixture image;
  image.width = image.height = 8192;
  image.raw_data = true;
  // A sub-block of 2 bytes and the closing 0. Read from the low bit, 0x00 0x01 is 0x100 = 256, the
  // clear code of code size 8 at 9 bits.
  image.data = {2, 0x00, 0x01, 0x00};  // a clear code, then the data ends
  // As many images of the largest size as the index bound lets through; the malformed files test
  // adds one more and expects a refusal. The bound must allow at least two images, since the next
  // line changes the second.
  f.images.assign(kGifMaxIndexesPerFile / (8192 * 8192), image);
  f.images[1].interlaced = true;
  const auto file = BuildGif(f);
  TestCg cg;
  ASSERT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "huge.gif"), 0);
  for (size_t k = 0; k < f.images.size(); ++k) {
    EXPECT_EQ(Frame(cg, static_cast<int>(k))->width, 1) << k;
    EXPECT_EQ(Frame(cg, static_cast<int>(k))->height, 1) << k;
    EXPECT_EQ(FrameIndexes(cg, static_cast<int>(k))[0], 0) << k;
  }
  EXPECT_EQ(cg.Pixel(0, 0), Grey256Pixel(0));
}

TEST(GifDecode, LoopCountIsOneWithoutTheExtension) {
  const auto file = BuildGif(OneImage(1, 1, {0}));
  TestCg cg;
  ASSERT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "one.gif"), 0);
  EXPECT_EQ(Frame(cg, 0)->loop_count, 1);
}

TEST(GifDecode, FrameTableIsReusedByTheNextLoad) {
  GifFixture two = OneImage(8, 8, RandomIndexes(64, 256, 4));
  two.images.push_back(two.images[0]);
  const auto a = BuildGif(two);
  const auto b = BuildGif(OneImage(40, 40, RandomIndexes(1600, 256, 5)));
  TestCg cg;
  ASSERT_EQ(DecodeGif(a.data(), a.size(), &cg.rec, "a.gif"), 0);
  // Only the table itself must survive the second load. Its entries are filled anew, which the
  // width of 40 in slot 0 shows.
  uint8_t** table = cg.rec.frame_table;
  ASSERT_EQ(DecodeGif(b.data(), b.size(), &cg.rec, "b.gif"), 0);
  EXPECT_EQ(cg.rec.frame_table, table);
  EXPECT_EQ(Frame(cg, 0)->width, 40);
  EXPECT_EQ(cg.rec.width, 40);
}

TEST(GifDecode, EveryExtensionIsReadToItsTerminator) {
  GifFixture f = OneImage(2, 1, {7, 8});
  // 255 is the longest sub-block that a length byte can state. A reader that loses its place lands
  // on 'x', which starts no GIF block, while a '!' in the data is also the byte that opens an
  // extension and must not be taken for one.
  std::vector<uint8_t> big(255, 'x');
  auto& before = f.images[0].before;
  for (const auto& ext :
       {kxw::GifExtension(0xFE, {big, big, {'!'}}),  // comment
        kxw::GifExtension(0x99, {{1, 2, 3}, {4}}),   // unknown label
        kxw::GifExtension(0xFF, {{'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P'}, big, big}),
        kxw::GifExtension(0x01, {std::vector<uint8_t>(12, 0), {'h', 'i'}, {'!'}}), kxw::GifExtension(0xF9, {})}) {
    before.insert(before.end(), ext.begin(), ext.end());
  }
  const auto file = BuildGif(f);
  TestCg cg;
  ASSERT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "ext.gif"), 0);
  EXPECT_EQ(cg.Pixel(1, 0), Grey256Pixel(8));
  EXPECT_EQ(Frame(cg, 0)->loop_count, 1);  // an application extension of another kind sets nothing
}

TEST(GifDecode, ScreenOver8192IsRefusedWith100091) {
  for (auto [w, h] : {std::pair<uint16_t, uint16_t>{8193, 10}, {10, 8193}}) {
    GifFixture f = OneImage(1, 1, {0});
    f.width = w;
    f.height = h;
    const auto file = BuildGif(f);
    TestCg cg;
    ErrorWatch errors;
    EXPECT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "big.gif"), -1);
    EXPECT_EQ(errors.FirstCode(), 100091);
    EXPECT_EQ(cg.rec.width, 1);
    EXPECT_EQ(cg.rec.pixels, nullptr);
  }
  // A side of exactly 8192 is still accepted; the height of 1 keeps the file small.
  GifFixture f = OneImage(8192, 1, std::vector<uint8_t>(8192, 1));
  const auto file = BuildGif(f);
  TestCg cg;
  EXPECT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "wide.gif"), 0);
  EXPECT_EQ(cg.rec.width, 8192);
}

// Each case first loads a good 4 x 4 image and then a bad file into the same record. The pixel
// pointer and width must stay as they were, even for the file whose only fault is the absent
// trailer at its very end, so the decoder may not replace the record before the whole walk has
// succeeded.
TEST(GifDecode, MalformedFilesAreRefusedAndLeaveTheRecord) {
  const auto good = BuildGif(OneImage(4, 4, RandomIndexes(16, 256, 9)));
  struct Bad {
    const char* name;
    std::vector<uint8_t> file;
  };
  GifFixture none = OneImage(1, 1, {0});
  none.images.clear();
  GifFixture no_trailer = OneImage(1, 1, {0});
  no_trailer.trailer = false;
  GifFixture stray = OneImage(1, 1, {0});
  stray.after = {0x42};
  GifFixture huge = OneImage(1, 1, {0});
  huge.images[0].width = 8193;
  huge.images[0].raw_data = true;
  // Just the terminator of the sub-blocks, with no codes. The screen stays 1 x 1, so the refusal
  // has to come from the image's own width.
  huge.images[0].data = {0};
  GifFixture budget = OneImage(1, 1, {0});
  budget.images[0].width = budget.images[0].height = 8192;
  budget.images[0].raw_data = true;
  budget.images[0].data = {0};
  budget.images.resize(kGifMaxIndexesPerFile / (8192 * 8192) + 1, budget.images[0]);
  const Bad cases[] = {{"no_image", BuildGif(none)},
                       {"no_trailer", BuildGif(no_trailer)},
                       {"unknown_block", BuildGif(stray)},
                       {"image_wider_than_8192", BuildGif(huge)},
                       {"images_beyond_the_index_bound", BuildGif(budget)},
                       {"empty_file", {}},
                       {"signature_only", {'G', 'I', 'F', '8', '9', 'a'}}};
  for (const Bad& c : cases) {
    TestCg cg;
    ASSERT_EQ(DecodeGif(good.data(), good.size(), &cg.rec, "good.gif"), 0);
    const uint8_t* pixels = cg.rec.pixels;
    // For the empty file the size is 0 and the pointer may be null, since an empty vector need not
    // have storage.
    EXPECT_EQ(DecodeGif(c.file.data(), c.file.size(), &cg.rec, "bad.gif"), -1) << c.name;
    EXPECT_EQ(cg.rec.pixels, pixels) << c.name;
    EXPECT_EQ(cg.rec.width, 4) << c.name;
  }
}

// A logical screen with a side of 0 gives an empty CG; the load succeeds.
TEST(GifDecode, AScreenWithASideOfZeroGivesAnEmptyCg) {
  for (const auto& [width, height] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{0, 0}}) {
    GifFixture f = OneImage(1, 1, {0});
    f.width = static_cast<uint16_t>(width);
    f.height = static_cast<uint16_t>(height);
    const auto file = BuildGif(f);
    TestCg cg;
    ASSERT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "empty.gif"), 0) << width << "x" << height;
    EXPECT_EQ(cg.rec.width, width);
    EXPECT_EQ(cg.rec.height, height);
    // There are no pixels to hold, yet the pointer must be set: null is how the refused loads in
    // the other tests look.
    EXPECT_NE(cg.rec.pixels, nullptr);
    EXPECT_EQ(cg.rec.has_alpha, 0);
  }
}

// A table with all its slots in use has no null entry after the last frame, so a loop over the
// frames has to stop at kCgFrameTableSize too, as CountFrames does.
TEST(GifDecode, MoreImagesThanFrameSlotsAreRefused) {
  GifFixture f = OneImage(1, 1, {0}, 2);
  f.images.resize(kCgFrameTableSize + 1, f.images[0]);
  const auto file = BuildGif(f);
  TestCg cg;
  EXPECT_EQ(DecodeGif(file.data(), file.size(), &cg.rec, "many.gif"), -1);
  f.images.resize(kCgFrameTableSize);
  const auto fits = BuildGif(f);
  TestCg cg2;
  EXPECT_EQ(DecodeGif(fits.data(), fits.size(), &cg2.rec, "many.gif"), 0);
}

// The last byte is the trailer and n stays below the full size, so each cut file lacks it at
// least. That makes -1 the right answer even when both images are complete.
TEST(GifDecode, EveryTruncationIsHandled) {
  GifFixture f = OneImage(9, 7, RandomIndexes(63, 256, 11));
  f.images[0].has_control = true;
  f.images.push_back(f.images[0]);
  f.images[1].interlaced = true;
  const auto file = BuildGif(f);
  for (size_t n = 0; n < file.size(); ++n) {
    TestCg cg;
    // The copy holds exactly n bytes. A read past the cut then leaves the allocation, where a
    // memory checker can report it; passing the full file with a smaller size would hide such a
    // read.
    std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(n));
    EXPECT_EQ(DecodeGif(cut.data(), cut.size(), &cg.rec, "cut.gif"), -1) << n;
  }
}

}  // namespace

// PNG decoding: every colour type and bit depth with and without tRNS, gAMA and interlacing
// against known pixels; the PngSuite against libpng's own full decode; refusals.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <csetjmp>
#include <filesystem>
#include <random>

#include "image/png_decoder.h"
#include "image_test_util.h"
#include "support/writer/image_png_builder.h"

// Present in the sanitizer builds the tests run in: every allocation is reported to the hook.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*)) __attribute__((weak));

namespace {

using kxt::ErrorWatch;
using kxt::TestCg;
using kxw::PngFixture;

// --- Known pixels -------------------------------------------------------------------------------

struct MatrixCase {
  // PNG's own numbers: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha.
  int colour_type;
  int bit_depth;
  bool trns;
  double gamma;  // 0: no gAMA chunk
  bool interlaced;
};

// GoogleTest takes these as test names, so they must be unique and hold only letters, digits and
// underscores. That is why the gamma is spelled as a word and not printed with its decimal point,
// as in ct3_d4_trns_gama100_laced.
std::string CaseName(const MatrixCase& c) {
  std::string g = c.gamma == 0 ? "nogama" : c.gamma < 0.5 ? "gama045" : "gama100";
  return "ct" + std::to_string(c.colour_type) + "_d" + std::to_string(c.bit_depth) + (c.trns ? "_trns" : "") + "_" + g +
         (c.interlaced ? "_laced" : "");
}

// Lists the 15 pairs of colour type and depth that PNG allows. The 11 without alpha of their own
// run with and without tRNS, which makes 26, and each of these has three gammas and two interlace
// settings: 156 cases.
std::vector<MatrixCase> AllCases() {
  const std::vector<std::pair<int, std::vector<int>>> depths = {
      {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  std::vector<MatrixCase> out;
  for (const auto& [type, list] : depths) {
    for (int depth : list) {
      for (bool trns : {false, true}) {
        if (trns && (type == 4 || type == 6)) continue;  // these types carry alpha of their own
        for (double gamma : {0.0, 1 / 2.2, 1.0}) {
          for (bool laced : {false, true}) out.push_back({type, depth, trns, gamma, laced});
        }
      }
    }
  }
  return out;
}

constexpr uint32_t kW = 13, kH = 11;  // odd sizes leave some interlace passes short

PngFixture MakeFixture(const MatrixCase& c) {
  PngFixture f;
  f.width = kW;
  f.height = kH;
  f.colour_type = c.colour_type;
  f.bit_depth = c.bit_depth;
  f.interlaced = c.interlaced;
  f.gamma = c.gamma;
  const uint32_t max = (1u << c.bit_depth) - 1;
  const int channels = kxw::PngChannels(c.colour_type);
  // The seed depends on type and depth only, so cases that differ in tRNS, gamma or interlacing
  // share the same samples. The generator's sequence is fixed by the C++ standard, and taking a
  // remainder instead of using a library distribution keeps the samples equal on every platform.
  std::mt19937 rng(static_cast<uint32_t>(c.colour_type * 100 + c.bit_depth));
  for (uint32_t i = 0; i < kW * kH * channels; ++i) f.samples.push_back(static_cast<uint16_t>(rng() % (max + 1)));
  if (c.colour_type == 3) {
    // The palette gets an entry for every value a sample can take, so no index points past its
    // end. The red value wraps at 256: entry 7 gives 259, stored as 3.
    for (uint32_t i = 0; i <= max; ++i) {
      f.palette.insert(f.palette.end(),
                       {static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 11 + 3)});
    }
    if (c.trns) f.trns_alpha = {0, 128, 255};
    // A 1-bit palette has two entries, so the three alphas are cut to two there. Deeper palettes
    // keep three, which leaves their later entries without an alpha.
    f.trns_alpha.resize(std::min<size_t>(f.trns_alpha.size(), max + 1));
  } else if (c.trns) {
    // The first pixel's colour becomes the transparent one, so that it certainly occurs.
    f.trns_colour = true;
    f.trns_grey = f.samples[0];
    if (c.colour_type == 2) {
      f.trns_red = f.samples[0];
      f.trns_green = f.samples[1];
      f.trns_blue = f.samples[2];
    }
  }
  return f;
}

// Widens a sample to 8 bits so that the largest value becomes 255: 3 * 0x55 and 15 * 0x11 both do.
// 16-bit samples lose their low byte, so 0x12FF gives 0x12.
uint8_t To8(uint16_t v, int depth) {
  switch (depth) {
    case 1: return v ? 255 : 0;
    case 2: return static_cast<uint8_t>(v * 0x55);
    case 4: return static_cast<uint8_t>(v * 0x11);
    case 16: return static_cast<uint8_t>(v >> 8);
    default: return static_cast<uint8_t>(v);
  }
}

// A colour channel: its 8-bit value without gamma correction, and its value as a fraction of the
// sample's full range (libpng corrects 16-bit samples before it strips them).
struct Channel {
  uint8_t v8;
  double fraction;
};

Channel MakeChannel(uint16_t v, int depth) {
  const double max = static_cast<double>((1u << depth) - 1);
  // For 16 bits the fraction comes from the whole sample. 0x00FF has v8 = 0, but its fraction 255
  // / 65535 is corrected to about 20, which the stripped value could never give.
  return {To8(v, depth), depth == 16 ? v / max : To8(v, depth) / 255.0};
}
// Palette entries are 8-bit whatever the depth of the indices.
Channel PaletteChannel(uint8_t v) { return {v, v / 255.0}; }

// What a colour channel becomes on screen: with gamma 1.0 in the file, the power 1/2.2.
double Corrected(const Channel& c, double gamma) {
  // This covers gamma 0, which means no chunk, and 1/2.2, which cancels against a screen gamma of
  // 2.2. Only 1.0 goes on to the power: an 8-bit 100 then becomes about 167.
  if (gamma < 0.9) return c.v8;
  return 255.0 * std::pow(c.fraction, 1.0 / 2.2);
}

struct Expected {
  Channel r, g, b;
  // A plain byte and no Channel, because gamma correction does not touch alpha.
  uint8_t a;
};

Expected ExpectedPixel(const PngFixture& f, uint32_t i) {
  const int n = kxw::PngChannels(f.colour_type);
  // Samples lie interleaved, n to a pixel, so pixel i starts at i * n.
  const uint16_t* s = f.samples.data() + i * n;
  const int d = f.bit_depth;
  switch (f.colour_type) {
    case 0: {
      const Channel v = MakeChannel(s[0], d);
      // The transparent colour is matched at full depth, before any reduction: 0x1234 and 0x1235
      // both show as 0x12, but only the one named by tRNS is transparent.
      return {v, v, v, static_cast<uint8_t>(f.trns_colour && s[0] == f.trns_grey ? 0 : 255)};
    }
    case 2:
      return {MakeChannel(s[0], d), MakeChannel(s[1], d), MakeChannel(s[2], d),
              static_cast<uint8_t>(
                  f.trns_colour && s[0] == f.trns_red && s[1] == f.trns_green && s[2] == f.trns_blue ? 0 : 255)};
    case 3:
      // The sample is an index into RGB triples. An index past the end of the tRNS list is opaque.
      return {PaletteChannel(f.palette[s[0] * 3]), PaletteChannel(f.palette[s[0] * 3 + 1]),
              PaletteChannel(f.palette[s[0] * 3 + 2]), s[0] < f.trns_alpha.size() ? f.trns_alpha[s[0]] : uint8_t{255}};
    case 4: {
      const Channel v = MakeChannel(s[0], d);
      return {v, v, v, To8(s[1], d)};
    }
    default: return {MakeChannel(s[0], d), MakeChannel(s[1], d), MakeChannel(s[2], d), To8(s[3], d)};
  }
}

class PngKnownPixels : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(PngKnownPixels, DecodesToBgraOfTheSamples) {
  const MatrixCase& c = GetParam();
  const PngFixture f = MakeFixture(c);
  const auto file = kxw::BuildPng(f);
  ASSERT_FALSE(file.empty());
  TestCg cg;
  ErrorWatch errors;
  ASSERT_EQ(DecodePng(file.data(), file.size(), &cg.rec, "k.png"), 0);
  ASSERT_EQ(cg.rec.width, static_cast<int32_t>(kW));
  ASSERT_EQ(cg.rec.height, static_cast<int32_t>(kH));
  // has_alpha follows the colour type in the header alone: a tRNS image keeps 0 even though some
  // of its pixels come out transparent.
  EXPECT_EQ(cg.rec.has_alpha, (c.colour_type == 4 || c.colour_type == 6) ? 1 : 0);
  // A gamma other than 1/2.2 is corrected through libpng's tables: allow their rounding, which is
  // coarser for 16-bit samples near black (the 16-bit tables are indexed by the top bits only).
  const double tolerance = c.gamma < 0.9 ? 0.0 : c.bit_depth == 16 ? 4.0 : 1.0;
  for (uint32_t i = 0; i < kW * kH; ++i) {
    const Expected e = ExpectedPixel(f, i);
    const uint32_t p = cg.Pixel(static_cast<int>(i % kW), static_cast<int>(i / kW));
    ASSERT_NEAR(static_cast<double>(p & 0xFF), Corrected(e.b, c.gamma), tolerance) << i;
    ASSERT_NEAR(static_cast<double>((p >> 8) & 0xFF), Corrected(e.g, c.gamma), tolerance) << i;
    ASSERT_NEAR(static_cast<double>((p >> 16) & 0xFF), Corrected(e.r, c.gamma), tolerance) << i;
    // No tolerance for alpha, whatever the gamma.
    ASSERT_EQ(p >> 24, e.a) << i;
  }
  EXPECT_EQ(errors.FirstCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Matrix, PngKnownPixels, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return CaseName(info.param); });

TEST(PngDecode, InterlacedEqualsItsPlainTwin) {
  for (const MatrixCase& c : AllCases()) {
    // Each laced case is reached through its plain twin, so skipping it here keeps every pair from
    // being decoded twice.
    if (c.interlaced) continue;
    PngFixture plain = MakeFixture(c);
    PngFixture laced = plain;
    laced.interlaced = true;
    const auto a = kxw::BuildPng(plain);
    const auto b = kxw::BuildPng(laced);
    TestCg ca, cb;
    ASSERT_EQ(DecodePng(a.data(), a.size(), &ca.rec, "a.png"), 0);
    ASSERT_EQ(DecodePng(b.data(), b.size(), &cb.rec, "b.png"), 0);
    // Both files carry the same samples, so even gamma-corrected pixels must agree byte for byte,
    // without the tolerance used above.
    EXPECT_EQ(0, std::memcmp(ca.rec.pixels, cb.rec.pixels, kW * kH * 4)) << CaseName(c);
  }
}

// --- Sizes and damage ---------------------------------------------------------------------------

std::vector<uint8_t> GreyPng(uint32_t w, uint32_t h) {
  PngFixture f;
  f.width = w;
  f.height = h;
  f.colour_type = 0;
  // Widened before multiplying, so the count is not computed in 32 bits. The grey 100 is 0x64,
  // which the tests read back as 0xFF646464.
  f.samples.assign(size_t{w} * h, 100);
  return kxw::BuildPng(f);
}

TEST(PngDecode, SidesOver8192AreRefusedWith100091) {
  // One side at a time is over the limit, so each of the two is shown to be checked by itself.
  for (auto [w, h] : {std::pair<uint32_t, uint32_t>{8193, 1}, {1, 8193}}) {
    const auto file = GreyPng(w, h);
    TestCg cg;
    ErrorWatch errors;
    EXPECT_EQ(DecodePng(file.data(), file.size(), &cg.rec, "big.png"), -1);
    EXPECT_EQ(errors.FirstCode(), 100091);
    EXPECT_EQ(cg.rec.pixels, nullptr);
    // A refusal leaves the record as it was, with no pixels and a width of 1.
    EXPECT_EQ(cg.rec.width, 1);
  }
  // 8192 itself is accepted. Reading the last pixel of the second row shows that rows of full
  // width are placed correctly.
  const auto file = GreyPng(8192, 2);
  TestCg cg;
  EXPECT_EQ(DecodePng(file.data(), file.size(), &cg.rec, "edge.png"), 0);
  EXPECT_EQ(cg.Pixel(8191, 1), 0xFF646464u);
}

TEST(PngDecode, HeaderClaimingAHugeImageIsRefusedBeforeAnyAllocation) {
  auto file = GreyPng(4, 4);
  // IHDR width 0x7FFFFFFF with its CRC recomputed: libpng accepts it, the size check refuses it.
  file[16] = 0x7F;
  file[17] = file[18] = file[19] = 0xFF;
  // The CRC covers the chunk's type and data but not its length: 4 + 13 bytes from offset 12,
  // after the 8-byte signature and the 4-byte length. It is stored at offset 29, highest byte
  // first.
  const uint32_t crc = static_cast<uint32_t>(crc32(0, file.data() + 12, 17));
  for (int i = 0; i < 4; ++i) file[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  TestCg cg;
  ErrorWatch errors;
  EXPECT_EQ(DecodePng(file.data(), file.size(), &cg.rec, "lie.png"), -1);
  EXPECT_EQ(errors.FirstCode(), 100091);
}

TEST(PngDecode, EveryTruncationIsRefusedWith100200) {
  // Sixteen-bit RGBA with interlacing gives seven passes, so cuts fall into many states of the
  // reader.
  PngFixture f = MakeFixture({6, 16, false, 1 / 2.2, true});
  const auto file = kxw::BuildPng(f);
  // The first 64 bytes, with the signature and the header, are cut at every length starting from
  // an empty input; after that every seventh length keeps the run short. The complete file is
  // never passed.
  for (size_t n = 0; n < file.size(); n += (n < 64 ? 1 : 7)) {
    TestCg cg;
    ErrorWatch errors;
    EXPECT_EQ(DecodePng(file.data(), n, &cg.rec, "cut.png"), -1) << n;
    EXPECT_EQ(errors.FirstCode(), 100200) << n;
  }
}

TEST(PngDecode, DamagedImageDataIsRefused) {
  auto file = GreyPng(64, 64);
  // IEND takes the last 12 bytes and the CRC of IDAT the 4 before them, so this byte is among the
  // last four of IDAT's data.
  file[file.size() - 20] ^= 0x55;  // inside IDAT: the chunk's CRC no longer matches
  TestCg cg;
  ErrorWatch errors;
  EXPECT_EQ(DecodePng(file.data(), file.size(), &cg.rec, "crc.png"), -1);
  EXPECT_EQ(errors.FirstCode(), 100200);
}

// Bytes allocated on this thread while counting is on (allocation hooks cannot be removed).
thread_local bool counting = false;
// Per thread, so that allocations of other threads do not enter the sum.
thread_local size_t counted_bytes = 0;
void CountAllocation(const volatile void*, size_t size) {
  // Sizes are only added and frees are ignored, so text that was inflated and released again would
  // still show in the total.
  if (counting) counted_bytes += size;
}
void IgnoreFree(const volatile void*) {}

TEST(PngDecode, CompressedTextIsNeitherInflatedNorKept) {
  // The symbol is weak: without the sanitizer runtime its address is null, and calling it would
  // crash.
  if (!__sanitizer_install_malloc_and_free_hooks) GTEST_SKIP() << "allocations are counted in sanitizer builds";
  // Static, so that repeating the test in one process does not install the hooks a second time.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree) != 0;
  ASSERT_TRUE(installed);
  // A 1 x 1 picture carrying four text chunks of 7 MB each (libpng inflates up to 8 MB), a few
  // kilobytes compressed.
  PngFixture f;
  f.colour_type = 0;
  f.samples = {100};
  f.compressed_texts.assign(4, std::string(7000000, 'a'));
  const auto file = kxw::BuildPng(f);
  // Makes sure the fixture really is compressed; the file's own size then cannot explain a large
  // total.
  ASSERT_LT(file.size(), 100000u);
  TestCg cg;
  counted_bytes = 0;
  // Counting covers the decoder call alone, since building the fixture and reporting results
  // allocate as well.
  counting = true;
  const int result = DecodePng(file.data(), file.size(), &cg.rec, "text.png");
  counting = false;
  EXPECT_EQ(result, 0);
  EXPECT_EQ(cg.Pixel(0, 0), 0xFF646464u);
  // The limit is 1 MiB, so inflating even one of the 7,000,000-byte texts would break it.
  EXPECT_LT(counted_bytes, size_t{1} << 20);
}

// --- PngSuite -----------------------------------------------------------------------------------

const std::string kSuiteDir = std::string(KX_TESTDATA_DIR) + "/pngsuite";

std::vector<std::string> SuiteFiles() {
  std::vector<std::string> names;
  // A missing folder gives an empty list, which the suite test turns into a failure through its
  // minimum count.
  if (!std::filesystem::is_directory(kSuiteDir)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(kSuiteDir)) {
    if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order; sorting makes runs comparable.
  std::sort(names.begin(), names.end());
  return names;
}

struct Reference {
  bool ok = false;
  uint32_t width = 0, height = 0;
  int colour_type = 0;
  std::vector<uint8_t> pixels;
};

// libpng's own full-image decode (png_read_image) under the engine's transformations.
bool ReferenceRead(png_structp png, png_infop info, Reference* out) {
  // Must come before the first read: QuietError jumps back here on a libpng error, and the
  // function then returns false instead of continuing.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  int depth = 0;
  png_get_IHDR(png, info, &out->width, &out->height, &depth, &out->colour_type, nullptr, nullptr, nullptr);
  const int type = out->colour_type;
  if (type == PNG_COLOR_TYPE_PALETTE || (type == PNG_COLOR_TYPE_GRAY && depth < 8) ||
      png_get_valid(png, info, PNG_INFO_tRNS)) {
    // Turns palette indices into RGB, widens grey below 8 bits and makes tRNS into an alpha
    // channel.
    png_set_expand(png);
  }
  if (depth == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  // Brings types without alpha to four bytes per pixel. Where tRNS was expanded the alpha channel
  // already exists, and libpng adds no filler.
  if (type != PNG_COLOR_TYPE_GRAY_ALPHA && type != PNG_COLOR_TYPE_RGB_ALPHA)
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  double gamma = 0;
  if (png_get_gAMA(png, info, &gamma)) png_set_gamma(png, 2.2, gamma);
  png_set_interlace_handling(png);
  // Comes after all the transformations, because it fixes the row layout that the buffer below
  // relies on: four bytes per pixel.
  png_read_update_info(png, info);
  out->pixels.assign(size_t{out->width} * out->height * 4, 0);
  std::vector<png_bytep> rows(out->height);
  for (uint32_t y = 0; y < out->height; ++y) rows[y] = out->pixels.data() + size_t{y} * out->width * 4;
  png_read_image(png, rows.data());
  // Reads on to the end of the file, so an error in the chunks after the image also makes the
  // reference fail.
  png_read_end(png, nullptr);
  return true;
}

void IgnoreWarning(png_structp, png_const_charp) {}
// A libpng error handler must not return, so this one jumps to the point set in ReferenceRead.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

Reference ReferenceDecode(const std::vector<uint8_t>& file) {
  Reference ref;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, IgnoreWarning);
  png_infop info = png_create_info_struct(png);
  PngMemoryInput input{file.data(), file.size(), 0};
  png_set_read_fn(png, &input, PngReadFromMemory);
  ref.ok = ReferenceRead(png, info, &ref);
  // Reached on success and on error alike, since ReferenceRead catches the jump itself and
  // returns.
  png_destroy_read_struct(&png, &info, nullptr);
  return ref;
}

TEST(PngSuite, ValidFilesMatchLibpngAndCorruptOnesAreRefused) {
  const auto names = SuiteFiles();
  // Without this check an absent or partial suite would pass by testing nothing.
  ASSERT_GT(names.size(), 150u) << kSuiteDir;
  int valid = 0, corrupt = 0;
  for (const std::string& name : names) {
    const auto file = kxt::ReadFileBytes(kSuiteDir + "/" + name);
    ASSERT_FALSE(file.empty()) << name;
    TestCg cg;
    ErrorWatch errors;
    const int result = DecodePng(file.data(), file.size(), &cg.rec, name.c_str());
    // PngSuite marks its deliberately corrupt files with a leading x. They are only required to be
    // refused and have no reference picture.
    if (name[0] == 'x') {
      ++corrupt;
      EXPECT_EQ(result, -1) << name;
      EXPECT_EQ(errors.FirstCode(), 100200) << name;
      continue;
    }
    ++valid;
    const Reference ref = ReferenceDecode(file);
    ASSERT_TRUE(ref.ok) << name;
    ASSERT_EQ(result, 0) << name;
    ASSERT_EQ(cg.rec.width, static_cast<int32_t>(ref.width)) << name;
    ASSERT_EQ(cg.rec.height, static_cast<int32_t>(ref.height)) << name;
    EXPECT_EQ(cg.rec.has_alpha, (ref.colour_type == 4 || ref.colour_type == 6) ? 1 : 0) << name;
    // The match is exact, gamma-corrected files included, because the reference asks libpng for
    // the same transformations.
    EXPECT_EQ(0, std::memcmp(cg.rec.pixels, ref.pixels.data(), ref.pixels.size())) << name;
  }
  EXPECT_EQ(corrupt, 14);
  EXPECT_GT(valid, 150);
}

}  // namespace

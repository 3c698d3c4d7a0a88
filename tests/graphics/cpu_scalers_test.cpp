// The CPU scalers: nearest column maps, the bilinear identity and enlargement with the fraction
// curve, transparent borders outside the source, and the same rows from one worker, two workers or
// the calling thread.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/cpu_scalers.h"
#include "graphics/letterbox.h"
#include "graphics/pixel_workers.h"
#include "script/vm/stop_flag.h"

namespace {

// A w x h picture with the spare row and pixel every CG has.
struct Picture {
  int32_t w, h;
  std::vector<uint8_t> bytes;
  Picture(int32_t width, int32_t height)
      : w(width), h(height), bytes(static_cast<size_t>(width) * 4 * (height + 1) + 4) {}
  uint32_t At(int32_t x, int32_t y) const {
    uint32_t v;
    std::memcpy(&v, bytes.data() + (static_cast<size_t>(y) * w + x) * 4, 4);
    return v;
  }
  void Set(int32_t x, int32_t y, uint32_t v) {
    std::memcpy(bytes.data() + (static_cast<size_t>(y) * w + x) * 4, &v, 4);
  }
  uint8_t* data() { return bytes.data(); }
};

// Each pixel of the source names its own column and row: B = x, G = y, R = 0x40, A = 0xFF.
Picture Coordinates(int32_t w, int32_t h) {
  Picture p(w, h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) p.Set(x, y, 0xFF400000u | (y << 8) | x);
  }
  return p;
}

class CpuScalersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StopFlag.store(0);
    SmallPixelJobLimit = 0;
  }
  void TearDown() override {
    StopPixelWorkers();
    SmallPixelJobLimit = 16384;
  }
};

TEST_F(CpuScalersTest, NearestMapsColumnsAndRows) {
  const Picture src = Coordinates(4, 2);
  struct Case {
    int32_t dw;
    std::vector<int32_t> columns;
  };
  const Case cases[] = {{8, {0, 0, 1, 1, 2, 2, 3, 3}}, {3, {0, 1, 2}}, {4, {0, 1, 2, 3}}, {1, {0}}};
  for (const Case& c : cases) {
    Picture dst(c.dw, 4);
    ScaleNearestMT(dst.data(), src.bytes.data(), 0, 0, 3, 1, 4, 2, c.dw, 4);
    for (int32_t x = 0; x < c.dw; ++x) {
      EXPECT_EQ(dst.At(x, 0) & 0xFF, static_cast<uint32_t>(c.columns[x])) << c.dw << " column " << x;
      EXPECT_EQ((dst.At(x, 3) >> 8) & 0xFF, 1u);
    }
  }
}

TEST_F(CpuScalersTest, NearestOutsideTheSourceIsTransparentBlack) {
  const Picture src = Coordinates(4, 4);
  Picture dst(4, 4);
  std::memset(dst.data(), 0xAB, dst.bytes.size());
  // Starting one pixel up and left of the source: the first row and column fall outside it.
  ScaleNearestMT(dst.data(), src.bytes.data(), -1, -1, 2, 2, 4, 4, 4, 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(dst.At(i, 0), 0u);
    EXPECT_EQ(dst.At(0, i), 0u);
  }
  EXPECT_EQ(dst.At(1, 1), src.At(0, 0));
  EXPECT_EQ(dst.At(3, 3), src.At(2, 2));
  // A rectangle that runs past the right and bottom edges.
  ScaleNearestMT(dst.data(), src.bytes.data(), 2, 2, 5, 5, 4, 4, 4, 4);
  EXPECT_EQ(dst.At(1, 1), src.At(3, 3));
  EXPECT_EQ(dst.At(2, 1), 0u);
  EXPECT_EQ(dst.At(1, 2), 0u);
}

TEST_F(CpuScalersTest, FractionCurve) {
  FillFractionCurves();
  const std::pair<int, int> points[] = {{0, 0}, {25, 0}, {64, 48}, {128, 128}, {192, 208}, {230, 255}, {255, 255}};
  for (auto [i, v] : points) {
    EXPECT_EQ(FractionCurveColumns[i], v) << i;
    EXPECT_EQ(FractionCurveRows[i], v) << i;
  }
}

// Both bilinear scalers, by name.
using BilinearFn = void (*)(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                            int32_t);
const std::pair<const char*, BilinearFn> kBilinear[] = {{"single", ScaleBilinear}, {"jobs", ScaleBilinearSimdMT}};

TEST_F(CpuScalersTest, BilinearSameSizeReproducesTheRow) {
  std::mt19937 rng(7);
  Picture src(640, 3);
  for (auto& b : src.bytes) b = static_cast<uint8_t>(rng());
  for (auto [name, scale] : kBilinear) {
    Picture dst(640, 3);
    scale(dst.data(), src.bytes.data(), 0, 0, 639 * 100, 2 * 100, 640, 3, 640 * 100, 3 * 100);
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 640; ++x) ASSERT_EQ(dst.At(x, y), src.At(x, y)) << name << " " << x << "," << y;
    }
  }
}

TEST_F(CpuScalersTest, BilinearEnlargementMixesWithTheCurvedWeight) {
  // Two columns to three: positions 0, 128, 256; the middle column mixes with weight 128.
  Picture src(2, 1);
  src.Set(0, 0, 0x00000000);
  src.Set(1, 0, 0xC8C8C8C8);
  for (auto [name, scale] : kBilinear) {
    Picture dst(3, 1);
    scale(dst.data(), src.bytes.data(), 0, 0, 100, 0, 2, 1, 300, 100);
    EXPECT_EQ(dst.At(0, 0), 0u) << name;
    EXPECT_EQ(dst.At(1, 0), 0x64646464u) << name;
    EXPECT_EQ(dst.At(2, 0), 0xC8C8C8C8u) << name;
  }
  // Two columns to five: positions 0, 64, 128, 192, 256; 64 curves to 48 and 192 to 208.
  for (auto [name, scale] : kBilinear) {
    Picture src2(2, 1);
    src2.Set(0, 0, 0);
    src2.Set(1, 0, 0x000000FF);
    Picture dst(5, 1);
    scale(dst.data(), src2.bytes.data(), 0, 0, 100, 0, 2, 1, 500, 100);
    EXPECT_EQ(dst.At(1, 0) & 0xFF, (255u * 48) >> 8) << name;
    EXPECT_EQ(dst.At(3, 0) & 0xFF, (255u * 208) >> 8) << name;
  }
}

TEST_F(CpuScalersTest, BilinearRoundingOfTheTwoFormulas) {
  // The single-thread scaler rounds each stage; the row job sums two truncated halves and may lose
  // one: 255 at a vertical weight of 128 gives 255 and 254.
  Picture src(1, 2);
  src.Set(0, 0, 0xFFFFFFFF);
  src.Set(0, 1, 0xFFFFFFFF);
  Picture single(1, 3), jobs(1, 3);
  ScaleBilinear(single.data(), src.bytes.data(), 0, 0, 0, 100, 1, 2, 100, 300);
  ScaleBilinearSimdMT(jobs.data(), src.bytes.data(), 0, 0, 0, 100, 1, 2, 100, 300);
  EXPECT_EQ(single.At(0, 1), 0xFFFFFFFFu);
  EXPECT_EQ(jobs.At(0, 1), 0xFEFEFEFEu);
}

TEST_F(CpuScalersTest, BilinearOutsideTheSourceIsTransparentBlack) {
  const Picture src = Coordinates(8, 8);
  for (auto [name, scale] : kBilinear) {
    Picture dst(8, 8);
    std::memset(dst.data(), 0x5A, dst.bytes.size());
    // Two pixels up and left of the source at the same scale.
    scale(dst.data(), src.bytes.data(), -200, -200, 500, 500, 8, 8, 800, 800);
    for (int32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(dst.At(i, 0), 0u) << name;
      EXPECT_EQ(dst.At(1, i), 0u) << name;
    }
    EXPECT_EQ(dst.At(2, 2), src.At(0, 0)) << name;
    EXPECT_EQ(dst.At(7, 7), src.At(5, 5)) << name;
    // Wholly outside: every pixel is cleared.
    scale(dst.data(), src.bytes.data(), 900, 900, 1600, 1600, 8, 8, 800, 800);
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(dst.At(x, y), 0u) << name;
    }
  }
}

TEST_F(CpuScalersTest, ReductionTakesTheStartFractionIntoTheSpan) {
  // Eight columns to four starting half a pixel in: the fraction 128 is scaled with the span.
  const Picture src = Coordinates(9, 1);
  for (auto [name, scale] : kBilinear) {
    Picture dst(4, 1);
    scale(dst.data(), src.bytes.data(), 50, 0, 850, 0, 9, 1, 400, 100);
    // p(x) = ((256x + 128) * 800) / 300: 341, 1024, 1706, 2389: columns 1, 4 and 6, and 9 is
    // past the source.
    EXPECT_EQ(dst.At(1, 0) & 0xFF, 4u) << name;
    EXPECT_EQ(dst.At(0, 0) & 0xFF, 1u) << name;
    EXPECT_EQ(dst.At(3, 0), 0u) << name;
  }
}

TEST_F(CpuScalersTest, WorkersGiveTheSameRowsAsTheCallingThread) {
  std::mt19937 rng(11);
  Picture src(97, 61);
  for (auto& b : src.bytes) b = static_cast<uint8_t>(rng());
  auto run = [&](bool bilinear) {
    Picture dst(150, 101);
    if (bilinear) {
      ScaleBilinearSimdMT(dst.data(), src.bytes.data(), 0, 0, 9600, 6000, 97, 61, 15000, 10100);
    } else {
      ScaleNearestMT(dst.data(), src.bytes.data(), 0, 0, 96, 60, 97, 61, 150, 101);
    }
    return dst.bytes;
  };
  for (bool bilinear : {false, true}) {
    const std::vector<uint8_t> inline_rows = run(bilinear);
    for (int8_t workers : {1, 2}) {
      ASSERT_EQ(StartPixelWorkers(workers), 0);
      EXPECT_EQ(run(bilinear), inline_rows) << int(workers) << " workers, bilinear " << bilinear;
      StopPixelWorkers();
    }
  }
}

TEST(LetterboxTest, OffsetsAndCursorMapping) {
  EXPECT_EQ(ComputeLetterbox(true, 1280, 1024, 1024, 768).x, 128);
  EXPECT_EQ(ComputeLetterbox(true, 1280, 1024, 1024, 768).y, 128);
  EXPECT_EQ(ComputeLetterbox(false, 1280, 1024, 1024, 768).x, 0);
  EXPECT_EQ(ComputeLetterbox(true, 1921, 1080, 1440, 1080).x, 240);
  // A 640 x 480 picture drawn at 1280 x 960 with 160 pixels of margin each side.
  const LetterboxPoint offset{160, 60};
  struct Case {
    LetterboxPoint client, logical;
  };
  const Case cases[] = {{{160, 60}, {0, 0}}, {{1439, 1019}, {639, 479}}, {{100, 60}, {-30, 0}}, {{0, 0}, {-80, -30}}};
  for (const Case& c : cases) {
    const LetterboxPoint p = ClientToLogical(c.client, offset, 640, 480, 1280, 960);
    EXPECT_EQ(p.x, c.logical.x);
    EXPECT_EQ(p.y, c.logical.y);
  }
  const LetterboxPoint m = LetterboxMargins(offset, 640, 480, 1280, 960);
  EXPECT_EQ(m.x, 80);
  EXPECT_EQ(m.y, 30);
  // A draw size of 0 leaves the axis unscaled.
  EXPECT_EQ(ClientToLogical({50, 50}, {0, 0}, 640, 480, 0, 0).x, 50);
}

}  // namespace

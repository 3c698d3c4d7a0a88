// Box reduction (job 41): block averages, blocks that leave the source, and requests that write
// nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/box_reduce.h"
#include "graphics/pixel_kernels.h"

namespace {

TEST(BoxReduceTest, BlocksInsideAreAveragedAndOthersCleared) {
  InstallPixelKernels(1);
  constexpr int32_t sw = 9, sh = 7;
  std::vector<uint32_t> src(size_t(sw) * (sh + 1) + 1, 0);
  for (int32_t y = 0; y < sh; ++y)
    for (int32_t x = 0; x < sw; ++x) src[size_t(y) * sw + x] = uint32_t(x * 10 + y) | uint32_t(200 - x) << 24;
  // k = 9 / 4 = 2 from (-1, 1): the first column's blocks start left of the source.
  std::vector<uint32_t> dst(4 * 3, 0xDEADBEEF);
  BoxReduceMT(reinterpret_cast<uint8_t*>(dst.data()), reinterpret_cast<const uint8_t*>(src.data()), -1, 1, sw, 4, 3,
              sh);
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 4; ++c) {
      const int32_t bx = -1 + 2 * c, by = 1 + 2 * r;
      uint32_t want = 0;
      if (bx >= 0 && by + 2 <= sh && bx + 2 <= sw) {
        uint32_t lo = 0, hi = 0;
        for (int32_t v = 0; v < 2; ++v)
          for (int32_t u = 0; u < 2; ++u) {
            lo += src[size_t(by + v) * sw + bx + u] & 0xFF;
            hi += src[size_t(by + v) * sw + bx + u] >> 24;
          }
        want = (lo / 4) | (hi / 4) << 24;
      }
      EXPECT_EQ(dst[size_t(r) * 4 + c], want) << c << "," << r;
    }
  }
  // A factor below 1 and an empty destination write nothing.
  std::vector<uint32_t> untouched(16, 0x12345678);
  BoxReduceMT(reinterpret_cast<uint8_t*>(untouched.data()), reinterpret_cast<const uint8_t*>(src.data()), 0, 0, sw, 16,
              1, sh);
  BoxReduceMT(reinterpret_cast<uint8_t*>(untouched.data()), reinterpret_cast<const uint8_t*>(src.data()), 0, 0, sw, 0,
              1, sh);
  EXPECT_EQ(untouched, std::vector<uint32_t>(16, 0x12345678));
}

// Factor 2: each pixel takes the value that the 2 x 2 kernel gives it in a call over the whole
// destination row, then the blocks that leave the source are cleared. The SIMD set averages pixels in
// pairs from the start of the call and gives a last odd pixel the plain formula, so a row whose edge
// blocks leave the source must still pair its pixels from the row's start.
TEST(BoxReduceTest, EveryKernelSetPairsPixelsFromTheStartOfTheRow) {
  struct Case {
    int32_t sw, sh, left, top, dw, dh;
  } cases[] = {
      {9, 7, -1, 1, 4, 3},   // the first block leaves the source: pixel 1 is the second of a pair
      {11, 6, -2, 0, 5, 3},  // ... and the last of five pixels stands alone
      {12, 5, 1, 0, 6, 2},   // the last block leaves it: pixel 4 is the first of a pair
      {10, 4, 0, 0, 5, 2},   // the whole row
      {16, 4, -6, 0, 8, 2},  // three blocks leave on the left
  };
  for (const uint8_t level : {1, 2}) {
    InstallPixelKernels(level);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "level " << int(level) << " left " << c.left << " width " << c.dw);
      ASSERT_EQ(c.sw / c.dw, 2);
      // Odd channel values, so that a rounding average and a truncating one differ.
      auto pixel = [&](int64_t x, int64_t y) -> uint32_t {
        if (x < 0 || y < 0 || x >= c.sw || y >= c.sh) return 0;
        return (uint32_t(x * 37 + y * 11 + 1) & 0xFF) | (uint32_t(x * 5 + y * 3) & 0xFF) << 8 |
               (uint32_t(255 - x * 7 - y) & 0xFF) << 24;
      };
      std::vector<uint32_t> src(size_t(c.sw) * c.sh);
      for (int32_t y = 0; y < c.sh; ++y)
        for (int32_t x = 0; x < c.sw; ++x) src[size_t(y) * c.sw + x] = pixel(x, y);
      std::vector<uint32_t> dst(size_t(c.dw) * c.dh, 0xDEADBEEF);
      BoxReduceMT(reinterpret_cast<uint8_t*>(dst.data()), reinterpret_cast<const uint8_t*>(src.data()), c.left, c.top,
                  c.sw, c.dw, c.dh, c.sh);
      for (int32_t r = 0; r < c.dh; ++r) {
        // The kernel over the whole row, from the two source rows laid out as if every block could be read.
        std::vector<uint32_t> rows(size_t(4) * c.dw), whole(size_t(c.dw));
        for (int32_t v = 0; v < 2; ++v)
          for (int32_t u = 0; u < 2 * c.dw; ++u) rows[size_t(v) * 2 * c.dw + u] = pixel(c.left + u, c.top + 2 * r + v);
        PixelKernels.KernelBoxAverage2x2(reinterpret_cast<uint8_t*>(whole.data()),
                                         reinterpret_cast<const uint8_t*>(rows.data()), 2 * c.dw, c.dw);
        for (int32_t i = 0; i < c.dw; ++i) {
          const int64_t bx = c.left + 2 * i, by = c.top + 2 * r;
          const bool inside = bx >= 0 && by >= 0 && bx + 2 <= c.sw && by + 2 <= c.sh;
          EXPECT_EQ(dst[size_t(r) * c.dw + i], inside ? whole[size_t(i)] : 0u) << i << "," << r;
        }
      }
    }
  }
  InstallPixelKernels(1);
}

}  // namespace

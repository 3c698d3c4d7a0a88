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

}  // namespace

// The windows' row copies shared among the pixel workers: every byte of every row lands where the
// strides say, with no workers and with two, and nothing beyond the rows' bytes is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/pixel_workers.h"
#include "graphics/present_row_copy.h"
#include "platform/present.h"

namespace {

TEST(PresentRowCopyTest, RowsLandWhereTheStridesSay) {
  SmallPixelJobLimit = 0;  // every copy goes to the workers when there are some
  InstallPresentRowCopier(true);
  constexpr size_t kSrcStride = 37 * 4, kDstStride = 50 * 4, kBytes = 30 * 4;
  for (int8_t workers : {0, 2}) {
    if (workers > 0) { ASSERT_EQ(StartPixelWorkers(workers), 0); }
    for (int32_t rows : {1, 31, 32, 33, 101}) {
      std::vector<uint8_t> src(kSrcStride * rows), dst(kDstStride * rows, 0xEE);
      for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 3);
      CopyPresentRows(dst.data(), kDstStride, src.data(), kSrcStride, kBytes, rows);
      for (int32_t y = 0; y < rows; ++y) {
        for (size_t x = 0; x < kDstStride; ++x) {
          const uint8_t want = x < kBytes ? src[y * kSrcStride + x] : 0xEE;
          ASSERT_EQ(dst[y * kDstStride + x], want)
              << int{workers} << " workers, " << rows << " rows, at " << x << "," << y;
        }
      }
    }
    StopPixelWorkers();
  }
  InstallPresentRowCopier(false);
  SmallPixelJobLimit = 16384;
}

}  // namespace

// The windows' row copies shared among the pixel workers: every byte of every row of every copy lands
// where the strides say, with no workers and with two, and nothing beyond the rows' bytes is written.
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
    // Several copies at once, of rows that fill no band, one band, and bands and a part.
    const int32_t row_counts[] = {1, 31, 32, 33, 101};
    std::vector<std::vector<uint8_t>> srcs, dsts;
    std::vector<PresentRowCopy> copies;
    for (int32_t rows : row_counts) {
      std::vector<uint8_t>& src = srcs.emplace_back(kSrcStride * rows);
      std::vector<uint8_t>& dst = dsts.emplace_back(kDstStride * rows, 0xEE);
      for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + rows);
      copies.push_back({dst.data(), kDstStride, src.data(), kSrcStride, kBytes, rows});
    }
    CopyPresentRows(copies.data(), static_cast<int32_t>(copies.size()));
    for (size_t c = 0; c < copies.size(); ++c) {
      for (int32_t y = 0; y < copies[c].rows; ++y) {
        for (size_t x = 0; x < kDstStride; ++x) {
          const uint8_t want = x < kBytes ? srcs[c][y * kSrcStride + x] : 0xEE;
          ASSERT_EQ(dsts[c][y * kDstStride + x], want)
              << int{workers} << " workers, copy " << c << ", at " << x << "," << y;
        }
      }
    }
    StopPixelWorkers();
  }
  InstallPresentRowCopier(false);
  SmallPixelJobLimit = 16384;
}

}  // namespace

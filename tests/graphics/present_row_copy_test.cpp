// The windows' row copies shared among the pixel workers: every byte of every row of every copy lands
// where the strides say, each pixel's fourth byte made 0xFF, with no workers and with two, and nothing
// beyond the rows' bytes is written: short rows and long ones, starting at every 4-byte place of a
// 16-byte line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/pixel_workers.h"
#include "graphics/present_row_copy.h"
#include "platform/present.h"

namespace {

TEST(PresentRowCopyTest, RowsLandWhereTheStridesSay) {
  SmallPixelJobLimit = 0;  // every copy goes to the workers when there are some
  InstallPresentRowCopier(true);
  constexpr size_t kSrcStride = 157 * 4, kDstStride = 150 * 4;
  struct Case {
    size_t bytes, dst_offset;
  };
  const Case cases[] = {{30 * 4, 0}, {5 * 4, 4}, {16 * 4, 0}, {17 * 4, 8}, {33 * 4, 12}, {130 * 4, 4}, {146 * 4, 16}};
  for (int8_t workers : {0, 2}) {
    if (workers > 0) { ASSERT_EQ(StartPixelWorkers(workers), 0); }
    // Several copies at once, of rows that fill no band, one band, and bands and a part.
    const int32_t row_counts[] = {1, 31, 32, 33, 101};
    std::vector<std::vector<uint8_t>> srcs, dsts;
    std::vector<PresentRowCopy> copies;
    std::vector<size_t> offsets;
    for (const Case& k : cases) {
      for (int32_t rows : row_counts) {
        std::vector<uint8_t>& src = srcs.emplace_back(kSrcStride * rows);
        std::vector<uint8_t>& dst = dsts.emplace_back(kDstStride * rows + 16, 0xEE);
        for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + rows);
        // Vectors' data is 16-byte aligned here, so the offset is the row's place in a line.
        copies.push_back({dst.data() + k.dst_offset, kDstStride, src.data(), kSrcStride, k.bytes, rows});
        offsets.push_back(k.dst_offset);
      }
    }
    CopyPresentRows(copies.data(), static_cast<int32_t>(copies.size()));
    for (size_t c = 0; c < copies.size(); ++c) {
      for (size_t i = 0; i < dsts[c].size(); ++i) {
        const size_t y = (i - std::min(i, offsets[c])) / kDstStride, x = i - offsets[c] - y * kDstStride;
        const bool inside = i >= offsets[c] && y < size_t(copies[c].rows) && x < copies[c].bytes;
        const uint8_t want = !inside ? 0xEE : x % 4 == 3 ? 0xFF : srcs[c][y * kSrcStride + x];
        ASSERT_EQ(dsts[c][i], want) << int{workers} << " workers, copy " << c << ", byte " << i;
      }
    }
    StopPixelWorkers();
  }
  InstallPresentRowCopier(false);
  SmallPixelJobLimit = 16384;
}

}  // namespace

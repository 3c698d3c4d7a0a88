#include "graphics/box_reduce.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "graphics/pixel_kernels.h"

namespace {

constexpr int32_t kBoxReduceJob = 41;

void InstallBoxReduceJob() {
  static std::once_flag once;
  std::call_once(once, [] { SetPixelJobRoutine(kBoxReduceJob, RunTextureConvertJob); });
}

// Columns c of [0, width) whose block [left + k c, left + k c + k) lies inside [0, size).
void InsideBlocks(int64_t left, int64_t k, int64_t size, int32_t width, int32_t* first, int32_t* end) {
  // left + k c >= 0  <=>  c >= ceil(-left / k); left + k c + k <= size  <=>  c <= (size - k - left) / k.
  int64_t lo = left >= 0 ? 0 : (-left + k - 1) / k;
  const int64_t room = size - k - left;
  int64_t hi = room < 0 ? -1 : room / k;
  lo = std::min<int64_t>(lo, width);
  hi = std::min<int64_t>(hi, int64_t{width} - 1);
  *first = static_cast<int32_t>(lo);
  *end = static_cast<int32_t>(std::max(lo, hi + 1));
}

}  // namespace

void RunTextureConvertJob(PixelWorkerJob* job) {
  const int32_t dw = job->dest_row_width;
  const int64_t sw = job->source_row_width;
  const int64_t k = sw / dw;
  int32_t first = 0, end = 0;
  InsideBlocks(job->source_left, k, sw, dw, &first, &end);
  for (int32_t r = job->first_row; r < job->end_row; ++r) {
    uint8_t* drow = job->dest_pixels + static_cast<int64_t>(r) * dw * 4;
    const int64_t sy = job->source_top + k * r;
    if (sy < 0 || sy + k > job->source_height || first >= end) {
      std::memset(drow, 0, static_cast<size_t>(dw) * 4);
      continue;
    }
    std::memset(drow, 0, static_cast<size_t>(first) * 4);
    std::memset(drow + static_cast<int64_t>(end) * 4, 0, static_cast<size_t>(dw - end) * 4);
    const uint8_t* block_row = job->source_pixels + (sy * sw + job->source_left + k * first) * 4;
    if (k == 2) {
      PixelKernels.box_average_2x2(drow + static_cast<int64_t>(first) * 4, block_row, static_cast<int32_t>(sw),
                                   end - first);
      continue;
    }
    const uint64_t area = static_cast<uint64_t>(k * k);
    for (int32_t c = first; c < end; ++c, block_row += k * 4) {
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int64_t y = 0; y < k; ++y) {
        const uint8_t* p = block_row + y * sw * 4;
        for (int64_t x = 0; x < k; ++x, p += 4) {
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
          sum[3] += p[3];
        }
      }
      uint8_t* d = drow + static_cast<int64_t>(c) * 4;
      for (int ch = 0; ch < 4; ++ch) d[ch] = static_cast<uint8_t>(sum[ch] / area);
    }
  }
}

void BoxReduceMT(uint8_t* dst, const uint8_t* src, int32_t left, int32_t top, int32_t src_row_width, int32_t dst_width,
                 int32_t dst_height, int32_t src_height) {
  if (!dst || !src || dst_width < 1 || dst_height < 1 || src_row_width / dst_width < 1) return;
  InstallBoxReduceJob();
  PixelWorkerJob job{};
  job.job_code = kBoxReduceJob;
  job.source_left = left;
  job.source_top = top;
  job.source_row_width = src_row_width;
  job.source_height = src_height;
  job.dest_row_width = dst_width;
  job.dest_pixels = dst;
  job.source_pixels = src;
  const int64_t k = src_row_width / dst_width;
  RunPixelJob(job, 0, dst_height, int64_t{dst_width} * dst_height * k * k);
}

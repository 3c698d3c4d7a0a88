#include "graphics/box_reduce.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "graphics/pixel_kernels.h"
#include "graphics/row_cut.h"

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

// The 2 x 2 kernel on pixels [first, end) of a destination row `width` pixels wide, `blocks` being the
// source block of pixel `first`. Each pixel gets the value a kernel call over the whole row gives it:
// the kernels average output pixels in pairs from the start of the call and give a last pixel
// without a partner a formula of its own. An edge pixel whose partner's block leaves the source is
// averaged as a pair in scratch beside a blank block.
void BoxAverageCut(uint8_t* drow, const uint8_t* blocks, int64_t source_row_width, int32_t first, int32_t end,
                   int32_t width) {
  const int32_t count = end - first;
  const RowCut cut = CutRow(first, count, width, drow, false);
  uint8_t* dst = drow + static_cast<int64_t>(first) * 4;
  auto pair = [&](int32_t pixel, bool partner_left) {
    // Two rows of two blocks; the kernel may read all 16 bytes of each row.
    alignas(16) uint8_t source[2][16] = {};
    alignas(16) uint8_t out[8];
    const int32_t own = partner_left ? 1 : 0;
    for (int32_t row = 0; row < 2; ++row) {
      std::memcpy(source[row] + own * 8, blocks + (row * source_row_width + 2 * int64_t{pixel}) * 4, 8);
    }
    PixelKernels.KernelBoxAverage2x2(out, source[0], 4, 2);
    std::memcpy(dst + static_cast<int64_t>(pixel) * 4, out + own * 4, 4);
  };
  if (cut.lead) pair(0, true);
  if (cut.count > 0) {
    PixelKernels.KernelBoxAverage2x2(dst + static_cast<int64_t>(cut.main) * 4, blocks + int64_t{cut.main} * 8,
                                     static_cast<int32_t>(source_row_width), cut.count);
  }
  if (cut.trail) pair(count - 1, false);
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
      BoxAverageCut(drow, block_row, sw, first, end, dw);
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

#include "graphics/present_row_copy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphics/pixel_workers.h"
#include "platform/present.h"

namespace {

// Bands of rows large enough that waking a worker pays.
constexpr int32_t kRowsPerBand = 32;

struct RowCopy {
  uint8_t* dst;
  size_t dst_stride;
  const uint8_t* src;
  size_t src_stride, bytes;
  int32_t rows;
};

void CopyBand(void* context, int32_t band) {
  const RowCopy& c = *static_cast<const RowCopy*>(context);
  const int32_t first = band * kRowsPerBand, end = std::min(c.rows, first + kRowsPerBand);
  for (int32_t y = first; y < end; ++y) std::memcpy(c.dst + y * c.dst_stride, c.src + y * c.src_stride, c.bytes);
}

// Declines (the window copies alone) when another dispatch holds the workers.
bool CopyRowsInBands(uint8_t* dst, size_t dst_stride, const uint8_t* src, size_t src_stride, size_t bytes,
                     int32_t rows) {
  if (rows <= 0) return true;
  RowCopy copy{dst, dst_stride, src, src_stride, bytes, rows};
  const int64_t pixels = static_cast<int64_t>(bytes / 4) * rows;
  return TryRunPixelBands(CopyBand, &copy, (rows + kRowsPerBand - 1) / kRowsPerBand, pixels);
}

}  // namespace

void InstallPresentRowCopier(bool install) { SetPresentRowCopier(install ? CopyRowsInBands : nullptr); }

#include "graphics/present_row_copy.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/pixel_workers.h"
#include "platform/present.h"

namespace {

// Bands of rows large enough that waking a worker pays.
constexpr int32_t kRowsPerBand = 32;

struct Band {
  int32_t copy, first, end;  // rows [first, end) of copies[copy]
};

struct BandList {
  const PresentRowCopy* copies;
  std::vector<Band> bands;
};

void CopyBand(void* context, int32_t index) {
  const BandList& list = *static_cast<const BandList*>(context);
  const Band& b = list.bands[static_cast<size_t>(index)];
  const PresentRowCopy& c = list.copies[b.copy];
  for (int32_t y = b.first; y < b.end; ++y) {
    StreamPictureRow(c.dst + y * c.dst_stride, c.src + y * c.src_stride, c.bytes);
  }
}

// One dispatch for every rectangle of a repaint. Declines (the window copies alone) when another
// dispatch holds the workers.
bool CopyRowsInBands(const PresentRowCopy* copies, int32_t count) {
  BandList list{copies, {}};
  int64_t pixels = 0;
  for (int32_t i = 0; i < count; ++i) {
    pixels += static_cast<int64_t>(copies[i].bytes / 4) * copies[i].rows;
    for (int32_t y = 0; y < copies[i].rows; y += kRowsPerBand) {
      list.bands.push_back({i, y, std::min(copies[i].rows, y + kRowsPerBand)});
    }
  }
  return TryRunPixelBands(CopyBand, &list, static_cast<int32_t>(list.bands.size()), pixels);
}

}  // namespace

void InstallPresentRowCopier(bool install) { SetPresentRowCopier(install ? CopyRowsInBands : nullptr); }

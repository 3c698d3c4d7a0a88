#include "graphics/present_row_copy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <emmintrin.h>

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

// The window's picture is read next by the window system, not by us: rows of some length are
// written with streaming stores, which neither read the destination's lines first nor push the
// frame's own pixels out of the cache (a tenth of a moving frame's CPU time).
void StreamRow(uint8_t* dst, const uint8_t* src, size_t bytes) {
  const size_t head = (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15;
  if (bytes < 64) {
    std::memcpy(dst, src, bytes);
    return;
  }
  std::memcpy(dst, src, head);
  size_t i = head;
  for (; i + 16 <= bytes; i += 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
  }
  std::memcpy(dst + i, src + i, bytes - i);
}

void CopyBand(void* context, int32_t index) {
  const BandList& list = *static_cast<const BandList*>(context);
  const Band& b = list.bands[static_cast<size_t>(index)];
  const PresentRowCopy& c = list.copies[b.copy];
  for (int32_t y = b.first; y < b.end; ++y) StreamRow(c.dst + y * c.dst_stride, c.src + y * c.src_stride, c.bytes);
  _mm_sfence();  // the streamed rows are seen before the dispatch reports the band done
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

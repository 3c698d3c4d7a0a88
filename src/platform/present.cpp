#include "platform/present.h"

#include <algorithm>
#include <atomic>

namespace {

int NoPicture(void*, int32_t, int32_t, int32_t, int32_t, int32_t, const void*, int32_t, int32_t, int32_t, int32_t,
              int32_t, int32_t) {
  return -1;
}
int NoFill(void*, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) { return -1; }
bool NoSnapshot(void*, int32_t, std::vector<uint32_t>*, int32_t*, int32_t*) { return false; }

const PresentBackend kNoWindows = {NoPicture, NoFill, NoSnapshot, nullptr};
std::atomic<const PresentBackend*> g_backend{&kNoWindows};

constexpr uint32_t kOpaque = 0xFF000000u;

PresentSpan Clip(int32_t x, int32_t y, int32_t w, int32_t h, const PresentSurface& surface) {
  const int64_t x1 = std::min<int64_t>(int64_t(x) + w, surface.width);
  const int64_t y1 = std::min<int64_t>(int64_t(y) + h, surface.height);
  return {std::max(x, 0), std::max(y, 0), int32_t(std::max<int64_t>(x1, 0)), int32_t(std::max<int64_t>(y1, 0))};
}

// Source column (or row) for each destination column of [d0, d1) when [s, s + sn) is stretched over
// [d, d + dn): the nearest pixel at or left of the destination pixel's start. -1 outside the source.
void NearestMap(int32_t d, int32_t dn, int32_t s, int32_t sn, int32_t src_size, int32_t d0, int32_t d1,
                std::vector<int32_t>* map) {
  map->resize(size_t(d1 - d0));
  for (int32_t i = d0; i < d1; ++i) {
    const int64_t v = int64_t(s) + (int64_t(i) - d) * sn / dn;
    (*map)[size_t(i - d0)] = (v >= 0 && v < src_size) ? int32_t(v) : -1;
  }
}

}  // namespace

void SetPresentBackend(const PresentBackend* backend) {
  g_backend.store(backend ? backend : &kNoWindows, std::memory_order_release);
}

int PresentPicture(int32_t index, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const void* pixels, int32_t src_width,
                   int32_t src_height, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  const PresentBackend* b = g_backend.load(std::memory_order_acquire);
  return b->picture(b->ctx, index, dx, dy, dw, dh, pixels, src_width, src_height, sx, sy, sw, sh);
}

int PresentFill(int32_t index, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t bgrx) {
  const PresentBackend* b = g_backend.load(std::memory_order_acquire);
  return b->fill(b->ctx, index, x, y, width, height, bgrx);
}

bool PresentSnapshot(int32_t index, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
  const PresentBackend* b = g_backend.load(std::memory_order_acquire);
  return b->snapshot(b->ctx, index, pixels, width, height);
}

PresentSpan DrawPictureInto(const PresentSurface& surface, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                            const void* pixels, int32_t src_width, int32_t src_height, int32_t sx, int32_t sy,
                            int32_t sw, int32_t sh) {
  if (!pixels || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || src_width <= 0 || src_height <= 0) return {};
  const PresentSpan span = Clip(dx, dy, dw, dh, surface);
  if (span.Empty()) return {};
  const uint32_t* src = static_cast<const uint32_t*>(pixels);
  // Kept per thread so that presenting a frame allocates nothing once the sizes settle.
  thread_local std::vector<int32_t> cols, rows;
  NearestMap(dx, dw, sx, sw, src_width, span.x0, span.x1, &cols);
  NearestMap(dy, dh, sy, sh, src_height, span.y0, span.y1, &rows);
  const bool one_to_one = dw == sw && dh == sh;
  // 1:1, columns map in order without gaps: the stretch [x_in, x_end) lies inside the source, the same
  // for every row.
  int32_t x_in = span.x0, x_end = span.x0;
  if (one_to_one) {
    while (x_in < span.x1 && cols[size_t(x_in - span.x0)] < 0) ++x_in;
    x_end = x_in;
    while (x_end < span.x1 && cols[size_t(x_end - span.x0)] >= 0) ++x_end;
  }
  for (int32_t y = span.y0; y < span.y1; ++y) {
    const int32_t row = rows[size_t(y - span.y0)];
    if (row < 0) continue;
    const uint32_t* src_row = src + size_t(row) * size_t(src_width);
    uint32_t* dst = surface.pixels + size_t(y) * surface.stride;
    if (one_to_one) {
      if (x_in < x_end) {
        const uint32_t* s = src_row + cols[size_t(x_in - span.x0)];
        for (int32_t i = 0; i < x_end - x_in; ++i) dst[x_in + i] = s[i] | kOpaque;
      }
    } else {
      for (int32_t x = span.x0; x < span.x1; ++x) {
        const int32_t col = cols[size_t(x - span.x0)];
        if (col >= 0) dst[x] = src_row[col] | kOpaque;
      }
    }
  }
  return span;
}

PresentSpan FillPictureInto(const PresentSurface& surface, int32_t x, int32_t y, int32_t width, int32_t height,
                            uint32_t bgrx) {
  if (width <= 0 || height <= 0) return {};
  const PresentSpan span = Clip(x, y, width, height, surface);
  if (span.Empty()) return {};
  for (int32_t row = span.y0; row < span.y1; ++row) {
    uint32_t* dst = surface.pixels + size_t(row) * surface.stride;
    std::fill(dst + span.x0, dst + span.x1, bgrx | kOpaque);
  }
  return span;
}

/*
 * Forwards presentation calls to the installed backend and supplies the pixel work that a backend
 * does on a window's picture. Drawing and filling clip to the surface, force each written pixel
 * opaque and return the span to repaint. A view record stands for caller-owned pixels shown
 * without a copy; SetPresentView settles the old view into the surface before it records a
 * different one, so those pixels must still be readable then. The backend and the row copier are
 * atomic pointers, so they can be replaced while other threads present.
 */
#include "platform/present.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

// The No... functions stand in for a backend when none is installed: they give the answers for a
// window that does not exist.
int NoPicture(void*, int32_t, int32_t, int32_t, int32_t, int32_t, const void*, int32_t, int32_t, int32_t, int32_t,
              int32_t, int32_t) {
  return -1;
}
int NoFill(void*, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t) { return -1; }
bool NoSnapshot(void*, int32_t, std::vector<uint32_t>*, int32_t*, int32_t*) { return false; }
int NoView(void*, int32_t, int32_t, int32_t, const void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return -1;
}
void NoPixelsGone(void*, const void*) {}
int NoViewComposed(void*, int32_t, int32_t, int32_t, const void*, int32_t, int32_t, const PresentSpan*, int32_t,
                   PresentComposer, void*) {
  return -1;
}

const PresentBackend kNoWindows = {NoPicture, NoFill, NoSnapshot, NoView, NoPixelsGone, NoViewComposed, nullptr};
// Never null, so the forwarding functions call through it without a check.
std::atomic<const PresentBackend*> g_backend{&kNoWindows};

// On a little-endian machine the top byte of the word is the fourth byte in memory, the one after
// B, G and R.
constexpr uint32_t kOpaque = 0xFF000000u;

// The sums are taken in 64 bits because x + w can pass the 32-bit range. With x = -5, w = 20 and a
// surface 10 wide, the columns are [0, 10). A rectangle wholly outside gives a span for which
// Empty() is true.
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
    // The caller passes dn > 0 and d0 >= d, so the division is defined and rounds down. Stretching
    // 2 source pixels over 4 gives offsets 0, 0, 1, 1; shrinking 4 to 2 gives 0, 2.
    const int64_t v = int64_t(s) + (int64_t(i) - d) * sn / dn;
    (*map)[size_t(i - d0)] = (v >= 0 && v < src_size) ? int32_t(v) : -1;
  }
}

}  // namespace

namespace {
std::atomic<PresentRowCopier> g_row_copier{nullptr};
}  // namespace

void SetPresentRowCopier(PresentRowCopier copier) { g_row_copier.store(copier, std::memory_order_release); }

void CopyPresentRows(const PresentRowCopy* copies, int32_t count) {
  const PresentRowCopier copier = g_row_copier.load(std::memory_order_acquire);
  // The copier's true means that it has done all the copies; on false the loop below does them
  // from the start.
  if (count <= 0 || (copier && copier(copies, count))) return;
  for (int32_t i = 0; i < count; ++i) {
    const PresentRowCopy& c = copies[i];
    for (int32_t y = 0; y < c.rows; ++y) StreamPictureRow(c.dst + y * c.dst_stride, c.src + y * c.src_stride, c.bytes);
  }
}

namespace {

// Pixels [from, to) of a row, one by one, made opaque.
void OpaquePixels(uint8_t* dst, const uint8_t* src, size_t from, size_t to) {
  for (size_t i = from; i < to; i += 4) {
    uint32_t p;
    // memcpy reads and writes the pixel at whatever alignment the row has, which a uint32_t
    // pointer would not allow.
    std::memcpy(&p, src + i, 4);
    p |= kOpaque;
    std::memcpy(dst + i, &p, 4);
  }
}

}  // namespace

void StreamPictureRow(uint8_t* dst, const uint8_t* src, size_t bytes) {
#if defined(__x86_64__)
  // Bytes up to the next 16-byte boundary of dst, as streaming stores need an aligned target: an
  // address ending in 4 gives 12, or three pixels, and an aligned one gives 0. If the gap is not
  // whole pixels, or the row is under 64 bytes, the plain loop does the row.
  const size_t head = (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15;
  if (bytes >= 64 && head % 4 == 0) {
    OpaquePixels(dst, src, 0, head);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
    size_t i = head;
    // With head 12 and 100 bytes, five blocks cover bytes 12 to 92, and the last two pixels are
    // left to the call after the loop.
    for (; i + 16 <= bytes; i += 16) {
      const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), opaque);
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), v);
    }
    OpaquePixels(dst, src, i, bytes);
    // Streamed lines are seen by other threads (and the window system) in order with what follows.
    _mm_sfence();
    return;
  }
#endif
  OpaquePixels(dst, src, 0, bytes);
}

int PresentViewComposed(int32_t index, int32_t x, int32_t y, const void* pixels, int32_t width, int32_t height,
                        const PresentSpan* rects, int32_t count, PresentComposer compose, void* ctx) {
  // One load serves both the function and its ctx, so a backend installed meanwhile cannot be
  // mixed with this one.
  const PresentBackend* b = g_backend.load(std::memory_order_acquire);
  return b->view_composed(b->ctx, index, x, y, pixels, width, height, rects, count, compose, ctx);
}

// The pointer is kept, not the struct's contents, so a backend has to stay alive while it is
// installed and while calls into it still run.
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

int PresentView(int32_t index, int32_t x, int32_t y, const void* pixels, int32_t width, int32_t height, int32_t cx,
                int32_t cy, int32_t cw, int32_t ch) {
  const PresentBackend* b = g_backend.load(std::memory_order_acquire);
  return b->view(b->ctx, index, x, y, pixels, width, height, cx, cy, cw, ch);
}

void PresentPixelsGone(const void* pixels) {
  // Null marks a record with no view, so it can never name viewed pixels.
  if (!pixels) return;
  const PresentBackend* b = g_backend.load(std::memory_order_acquire);
  b->pixels_gone(b->ctx, pixels);
}

PresentSpan DrawPictureInto(const PresentSurface& surface, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                            const void* pixels, int32_t src_width, int32_t src_height, int32_t sx, int32_t sy,
                            int32_t sw, int32_t sh) {
  // Besides skipping empty work, this keeps NearestMap from dividing by a zero width or height.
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
  // With dx 0, dw 10, sx -3 and a source 5 wide, the columns map to -1 three times, then 0 to 4,
  // then -1 twice: x_in is 3 and x_end is 8. Finding this once lets each row be copied without a
  // test per pixel.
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
      // When no column meets the source, x_in equals span.x1, and cols has no entry there to read.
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
  // The whole clipped destination is returned, including pixels that had no source and kept their
  // old value.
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

// The place and size must match as well as the pointer: the same pixels at another position count
// as a different view.
bool ViewShows(const PresentViewRecord& view, const void* pixels, int32_t x, int32_t y, int32_t width, int32_t height) {
  return view.pixels == pixels && view.x == x && view.y == y && view.width == width && view.height == height;
}

// Draws the viewed pixels 1:1 into the kept picture, so the window goes on showing them once the
// record is cleared. It reads the caller's memory, so it has to run before that memory is freed or
// moved.
void SettlePresentView(const PresentSurface& surface, PresentViewRecord* view) {
  if (!view->pixels) return;
  DrawPictureInto(surface, view->x, view->y, view->width, view->height, view->pixels, view->width, view->height, 0, 0,
                  view->width, view->height);
  *view = PresentViewRecord{};
}

PresentSpan SetPresentView(const PresentSurface& surface, PresentViewRecord* view, int32_t x, int32_t y,
                           const void* pixels, int32_t width, int32_t height, int32_t cx, int32_t cy, int32_t cw,
                           int32_t ch) {
  // An unusable picture returns before anything is touched, so the current view stays in place.
  if (!pixels || width <= 0 || height <= 0) return {};
  const uint32_t* p = static_cast<const uint32_t*>(pixels);
  if (view->pixels != p || view->x != x || view->y != y || view->width != width || view->height != height) {
    // What the window showed there came from elsewhere: all of this picture is new to it.
    SettlePresentView(surface, view);
    // A picture wholly outside the client area shows nothing, as a copy of it would; keeping no view
    // of it also keeps the window's own arithmetic on the view's edges within 32 bits.
    if (x >= surface.width || y >= surface.height || int64_t(x) + width <= 0 || int64_t(y) + height <= 0) return {};
    *view = PresentViewRecord{p, x, y, width, height};
    // The caller's change rectangle is relative to what this view last showed, which means nothing
    // for a new view, so the whole picture counts as changed.
    cx = 0;
    cy = 0;
    cw = width;
    ch = height;
  }
  // The change, inside the picture, then inside the client area.
  const int64_t l = std::max<int64_t>(cx, 0), t = std::max<int64_t>(cy, 0);
  const int64_t r = std::min<int64_t>(int64_t(cx) + cw, width), b = std::min<int64_t>(int64_t(cy) + ch, height);
  const int64_t w = surface.width, h = surface.height;
  // Adding x and y moves the change from picture to client coordinates. For a picture at x = -10
  // with columns 0 to 30 changed, the client columns are -10 to 20, clamped to [0, 20). A change
  // wholly off one side collapses to zero width.
  const PresentSpan span = {int32_t(std::clamp<int64_t>(l + x, 0, w)), int32_t(std::clamp<int64_t>(t + y, 0, h)),
                            int32_t(std::clamp<int64_t>(r + x, 0, w)), int32_t(std::clamp<int64_t>(b + y, 0, h))};
  return span.Empty() ? PresentSpan{} : span;
}

void SnapshotWithView(const PresentSurface& surface, const PresentViewRecord& view, std::vector<uint32_t>* out) {
  out->resize(size_t(surface.width) * size_t(surface.height));
  for (int32_t y = 0; y < surface.height; ++y) {
    std::copy_n(surface.pixels + size_t(y) * surface.stride, surface.width, out->data() + size_t(y) * surface.width);
  }
  // Settling clears the record it is given, so it works on a copy: the window's own view and
  // surface stay as they are, and the viewed pixels land in `out` alone.
  PresentViewRecord copy = view;
  SettlePresentView({out->data(), surface.width, surface.height, size_t(surface.width)}, &copy);
}

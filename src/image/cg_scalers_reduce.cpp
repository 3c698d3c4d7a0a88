/*
 * Shrinks the source rectangle x..r by y..b, both ends included, into a w by h target of 4-byte
 * pixels, with three sampling patterns. Each scaler refuses null buffers and enlargement, then
 * fills the shared ScaleMaps with the source offsets of its sub-samples. ValidRange turns these
 * into the target rows and columns that stay inside the source, ZeroOutside clears the rest, and
 * the loops average the samples. The maps are shared between calls, so the lock must be held from
 * the first fill to the last read.
 */
#include <algorithm>
#include <cstring>
#include <mutex>

#include "graphics/cpu_scalers.h"
#include "graphics/pixel_kernels.h"
#include "graphics/present_settings.h"
#include "image/cg_scalers.h"

namespace {

// Map of n entries over `span` source pixels: in 1/256 pixel (fine) or in whole pixels.
void FillFineMap(std::vector<int32_t>* map, int32_t n, int64_t span) {
  // The map only grows, so entries past n may be left from an earlier, larger call and must not be
  // read.
  if (static_cast<int32_t>(map->size()) < n) map->resize(static_cast<size_t>(n));
  // The first division truncates before the multiplication, and the order shows in the result: n =
  // 6, span = 6, k = 1 gives 10922 * 6 / 256 = 255, just short of the 256 of a whole pixel.
  for (int32_t k = 0; k < n; ++k) (*map)[k] = static_cast<int32_t>((int64_t{k} * 65536 / n) * span / 256);
}
void FillWholeMap(std::vector<int32_t>* map, int32_t n, int64_t span) {
  if (static_cast<int32_t>(map->size()) < n) map->resize(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) (*map)[k] = static_cast<int32_t>(int64_t{k} * span / n);
}

// Target indexes [first, end) whose source positions base + first entry .. base + last entry (each
// map value shifted by `shift`) all lie in [0, size); the maps grow, so the range is contiguous.
// Columns pass when all their sub-samples lie inside. Rows pass when their first one does: the last
// valid row reads at most that one, and every earlier row reads only rows up to the next row's first.
struct Valid {
  int32_t first, end;
};
// Example with per = 2, entries 0 and 1, shift 0, base -3, size 4 and the map 0..7: targets 0 and
// 1 start at -3 and -1, target 2 reads 1 and 2, target 3 would read 4, so the range is [2, 3).
Valid ValidRange(const int32_t* map, int32_t count, int32_t per, int32_t first_entry, int32_t last_entry, int shift,
                 int64_t base, int64_t size) {
  Valid v{0, 0};
  while (v.first < count && base + (map[v.first * per + first_entry] >> shift) < 0) ++v.first;
  // Starting at first makes an empty range first == end, so differences of the two never go
  // negative.
  v.end = v.first;
  while (v.end < count && base + (map[v.end * per + last_entry] >> shift) < size) ++v.end;
  return v;
}

// Zeroes the target outside rows [rv) and columns [cv).
void ZeroOutside(uint8_t* dst, int32_t w, int32_t h, Valid rv, Valid cv) {
  for (int32_t j = 0; j < h; ++j) {
    uint8_t* row = dst + static_cast<int64_t>(j) * w * 4;
    // With no valid column the whole row is cleared here, since the two partial clears below
    // assume a real range.
    if (j < rv.first || j >= rv.end || cv.first >= cv.end) {
      std::memset(row, 0, static_cast<size_t>(w) * 4);
      continue;
    }
    std::memset(row, 0, static_cast<size_t>(cv.first) * 4);
    std::memset(row + static_cast<int64_t>(cv.end) * 4, 0, static_cast<size_t>(w - cv.end) * 4);
  }
}

// r and b are inclusive, so x = 0, r = 99 spans 100 pixels: w = 100 passes and 101 is refused.
// Passing also means both spans are at least 1, which the ascending maps rely on. The sums are
// 64-bit because r - x + 1 can exceed 32 bits.
bool Enlarges(int32_t x, int32_t y, int32_t r, int32_t b, int32_t w, int32_t h) {
  return w < 1 || h < 1 || int64_t{w} > int64_t{r} - x + 1 || int64_t{h} > int64_t{b} - y + 1;
}

// The offset is computed in 64 bits without a bounds check; callers pass only positions that
// ValidRange or a clamp has limited.
inline const uint8_t* At(const uint8_t* src, int32_t sw, int64_t x, int64_t y) { return src + (y * sw + x) * 4; }

}  // namespace

// Averages four bilinear samples per target pixel, two across and two down. On a null buffer or an
// enlargement the target is left untouched.
void ScaleReduceBilinear4(uint8_t* dst, const uint8_t* src, int32_t x, int32_t y, int32_t r, int32_t b, int32_t sw,
                          int32_t sh, int32_t w, int32_t h) {
  if (!dst || !src || Enlarges(x, y, r, b, w, h)) return;
  std::lock_guard<std::mutex> lock(ScaleMapsLock);
  FillFineMap(&ScaleMaps.columns, 2 * w, int64_t{r} - x + 1);
  FillFineMap(&ScaleMaps.rows, 2 * h, int64_t{b} - y + 1);
  // The pointers are taken after both fills, because a growing map may move its storage.
  const int32_t* cols = ScaleMaps.columns.data();
  const int32_t* rows = ScaleMaps.rows.data();
  const Valid cv = ValidRange(cols, w, 2, 0, 1, 8, x, sw);
  const Valid rv = ValidRange(rows, h, 2, 0, 0, 8, y, sh);
  ZeroOutside(dst, w, h, rv, cv);
  // The method leaves the last column and the last two rows of the valid area; they stay zero.
  const Valid wr{rv.first, std::max(rv.first, rv.end - 2)};
  // The max keeps the end from falling below the start when the valid range is empty.
  const Valid wc{cv.first, std::max(cv.first, cv.end - 1)};
  for (int32_t j = rv.first; j < rv.end; ++j) {
    uint8_t* drow = dst + static_cast<int64_t>(j) * w * 4;
    if (j >= wr.end) {
      // ZeroOutside skipped these columns because they count as valid, so the rows left unscaled
      // are cleared here.
      std::memset(drow + static_cast<int64_t>(cv.first) * 4, 0, static_cast<size_t>(cv.end - cv.first) * 4);
      continue;
    }
    if (wc.end < cv.end) std::memset(drow + static_cast<int64_t>(wc.end) * 4, 0, 4);
    for (int32_t i = wc.first; i < wc.end; ++i) {
      int32_t sum[4] = {0, 0, 0, 0};
      for (int sj = 0; sj < 2; ++sj) {
        const int32_t rm = rows[2 * j + sj];
        // A map value of 384 means source row 1 with fraction 128. The lower neighbour is clamped,
        // so on the last source row it is that row itself.
        const int64_t sy = y + (rm >> 8), sy1 = std::min<int64_t>(sy + 1, sh - 1);
        const int32_t fy = rm & 0xFF;
        for (int si = 0; si < 2; ++si) {
          const int32_t cm = cols[2 * i + si];
          const int64_t sx = x + (cm >> 8), sx1 = std::min<int64_t>(sx + 1, sw - 1);
          const int32_t fx = cm & 0xFF;
          const uint8_t* a = At(src, sw, sx, sy);
          const uint8_t* bb = At(src, sw, sx1, sy);
          const uint8_t* c = At(src, sw, sx, sy1);
          const uint8_t* d = At(src, sw, sx1, sy1);
          for (int ch = 0; ch < 4; ++ch) {
            // The shift rounds down for falling values too: 10 to 9 and 9 to 10, each at fraction
            // 128, both give 9.
            const int32_t top = a[ch] + (((bb[ch] - a[ch]) * fx) >> 8);
            const int32_t bottom = c[ch] + (((d[ch] - c[ch]) * fx) >> 8);
            sum[ch] += top + (((bottom - top) * fy) >> 8);
          }
        }
      }
      uint8_t* out = drow + static_cast<int64_t>(i) * 4;
      // Four samples of at most 255 sum to 1020, which shifts back to 255, so the cast loses
      // nothing.
      for (int ch = 0; ch < 4; ++ch) out[ch] = static_cast<uint8_t>(sum[ch] >> 2);
    }
  }
}

// Averages eight source pixels per target pixel: two columns on each of four rows, without
// interpolation.
void ScaleReduceAverage8(uint8_t* dst, const uint8_t* src, int32_t x, int32_t y, int32_t r, int32_t b, int32_t sw,
                         int32_t sh, int32_t w, int32_t h) {
  if (!dst || !src || Enlarges(x, y, r, b, w, h)) return;
  std::lock_guard<std::mutex> lock(ScaleMapsLock);
  FillWholeMap(&ScaleMaps.columns, 4 * w, int64_t{r} - x + 1);
  FillWholeMap(&ScaleMaps.rows, 4 * h, int64_t{b} - y + 1);
  const int32_t* cols = ScaleMaps.columns.data();
  const int32_t* rows = ScaleMaps.rows.data();
  // Of the four column entries only 0 and 2 are read, so entry 2 is the last that must lie inside.
  // With span 16 and w = 2, target 1 has entries 8, 10, 12, 14 and reads 8 and 12.
  const Valid cv = ValidRange(cols, w, 4, 0, 2, 0, x, sw);
  const Valid rv = ValidRange(rows, h, 4, 0, 0, 0, y, sh);
  ZeroOutside(dst, w, h, rv, cv);
  for (int32_t j = rv.first; j < rv.end; ++j) {
    uint8_t* drow = dst + static_cast<int64_t>(j) * w * 4;
    // The last valid row reads one source row: two pixels.
    const int row_count = j == rv.end - 1 ? 1 : 4;
    // The shift must match the number of pixels summed: 2 pixels need 1, 8 pixels need 3. The last
    // valid row takes the short form even if all its source rows would fit.
    const int shift = j == rv.end - 1 ? 1 : 3;
    for (int32_t i = cv.first; i < cv.end; ++i) {
      const int64_t c0 = x + cols[4 * i], c1 = x + cols[4 * i + 2];
      int32_t sum[4] = {0, 0, 0, 0};
      for (int k = 0; k < row_count; ++k) {
        const int64_t sy = y + rows[4 * j + k];
        const uint8_t* p = At(src, sw, c0, sy);
        const uint8_t* q = At(src, sw, c1, sy);
        for (int ch = 0; ch < 4; ++ch) sum[ch] += p[ch] + q[ch];
      }
      uint8_t* out = drow + static_cast<int64_t>(i) * 4;
      for (int ch = 0; ch < 4; ++ch) out[ch] = static_cast<uint8_t>(sum[ch] >> shift);
    }
  }
}

// Averages a two by two group of source pixels per target pixel; the CPU flags choose between two
// formulas whose results differ.
void ScaleReduceAverage4(uint8_t* dst, const uint8_t* src, int32_t x, int32_t y, int32_t r, int32_t b, int32_t sw,
                         int32_t sh, int32_t w, int32_t h) {
  if (!dst || !src || Enlarges(x, y, r, b, w, h)) return;
  const bool rounding = CpuFeatureFlags.sse != 0 && AllowSse != 0;
  std::lock_guard<std::mutex> lock(ScaleMapsLock);
  FillWholeMap(&ScaleMaps.columns, 2 * w, int64_t{r} - x + 1);
  FillWholeMap(&ScaleMaps.rows, 2 * h, int64_t{b} - y + 1);
  const int32_t* cols = ScaleMaps.columns.data();
  const int32_t* rows = ScaleMaps.rows.data();
  const Valid cv = ValidRange(cols, w, 2, 0, 1, 0, x, sw);
  const Valid rv = ValidRange(rows, h, 2, 0, 0, 0, y, sh);
  ZeroOutside(dst, w, h, rv, cv);
  for (int32_t j = rv.first; j < rv.end; ++j) {
    uint8_t* drow = dst + static_cast<int64_t>(j) * w * 4;
    const bool last = j == rv.end - 1;
    const int64_t sy0 = y + rows[2 * j], sy1 = y + rows[2 * j + 1];
    for (int32_t i = cv.first; i < cv.end; ++i) {
      const int64_t sx0 = x + cols[2 * i], sx1 = x + cols[2 * i + 1];
      const uint8_t* p00 = At(src, sw, sx0, sy0);
      const uint8_t* p01 = At(src, sw, sx1, sy0);
      uint8_t* out = drow + static_cast<int64_t>(i) * 4;
      // Only the first source row is known to be inside the source for the last valid row, so this
      // case must finish before the second row is addressed.
      if (last) {
        for (int ch = 0; ch < 4; ++ch) out[ch] = static_cast<uint8_t>((p00[ch] + p01[ch]) >> 1);
        continue;
      }
      const uint8_t* p10 = At(src, sw, sx0, sy1);
      const uint8_t* p11 = At(src, sw, sx1, sy1);
      for (int ch = 0; ch < 4; ++ch) {
        // The chained averages round up at each step and weigh the last pixel most. For 0, 0, 0,
        // 100 they give 50, while the plain mean below gives 25, so the order of the four pixels
        // matters in this branch.
        if (rounding) {
          const int a = (p00[ch] + p01[ch] + 1) >> 1;
          const int bb = (a + p10[ch] + 1) >> 1;
          out[ch] = static_cast<uint8_t>((bb + p11[ch] + 1) >> 1);
        } else {
          out[ch] = static_cast<uint8_t>((p00[ch] + p01[ch] + p10[ch] + p11[ch]) >> 2);
        }
      }
    }
  }
}

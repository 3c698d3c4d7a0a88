#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "graphics/cpu_scalers.h"
#include "image/cg_scalers.h"

namespace {

constexpr double kPi = 3.1415926535;

// Cubic weights for distances 0 .. 2 pixels in 1/256 steps: 256 k(t / 256), rounded.
const int32_t* CubicTable() {
  static int32_t table[513];
  static std::once_flag once;
  std::call_once(once, [] {
    for (int t = 0; t <= 512; ++t) {
      const double s = t / 256.0;
      const double k = s <= 1.0 ? 1 - 2 * s * s + s * s * s : 4 - 8 * s + 5 * s * s - s * s * s;
      table[t] = static_cast<int32_t>(std::lround(256.0 * k));
    }
  });
  return table;
}

// Lanczos-2 factors for distances 0 .. 3 pixels in 1/256 steps: trunc(256 L(t / 256)).
const int32_t* LanczosTable() {
  static int32_t table[768];
  static std::once_flag once;
  std::call_once(once, [] {
    for (int t = 0; t < 768; ++t) table[t] = static_cast<int32_t>(std::trunc(256.0 * Lanczos2Kernel(t / 256.0)));
  });
  return table;
}

// Map entry of target index i of n over `span` source pixels, in 1/256 pixel from the rectangle's start.
inline int64_t MapEntry(int64_t i, int64_t n, int64_t span) { return (i * 65536 / n) * span / 256; }

void FillMap(std::vector<int32_t>* map, int32_t n, int64_t span) {
  if (static_cast<int32_t>(map->size()) < n) map->resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) (*map)[i] = static_cast<int32_t>(MapEntry(i, n, span));
}

// [first, end): indexes whose source pixel base + (map >> 8) lies in [0, size); before the first
// negative ones are skipped, from the first one at or past the size on everything is outside.
void InsideSpan(const int32_t* map, int32_t n, int64_t base, int64_t size, int32_t* first, int32_t* end) {
  int32_t f = 0;
  while (f < n && base + (map[f] >> 8) < 0) ++f;
  int32_t e = f;
  while (e < n && base + (map[e] >> 8) < size) ++e;
  *first = f;
  *end = e;
}

struct Bicubic {
  static constexpr int kLo = -1, kHi = 2;
  const int32_t* table = CubicTable();
  int64_t Weight(int32_t dy, int32_t dx) const { return (int64_t{table[dy]} * table[dx]) / 256; }
};
struct Lanczos {
  static constexpr int kLo = -2, kHi = 2;
  const int32_t* table = LanczosTable();
  int64_t Weight(int32_t dy, int32_t dx) const { return int64_t{table[dy]} * table[dx]; }
};

template <class Kernel>
void ScaleFiltered(uint8_t* dst, const uint8_t* src, int32_t x, int32_t y, int32_t r, int32_t b, int32_t sw, int32_t sh,
                   int32_t w, int32_t h) {
  if (!dst || !src || w < 1 || h < 1 || r < x || b < y) return;
  const Kernel kernel;
  std::lock_guard<std::mutex> lock(ScaleMapsLock);
  FillMap(&ScaleMaps.columns, w, int64_t{r} - x + 1);
  FillMap(&ScaleMaps.rows, h, int64_t{b} - y + 1);
  const int32_t* cols = ScaleMaps.columns.data();
  const int32_t* rows = ScaleMaps.rows.data();
  int32_t col_first, col_end, row_first, row_end;
  InsideSpan(cols, w, x, sw, &col_first, &col_end);
  InsideSpan(rows, h, y, sh, &row_first, &row_end);
  const int64_t pixel_count = int64_t{sw} * sh;
  for (int32_t j = 0; j < h; ++j) {
    uint8_t* drow = dst + static_cast<int64_t>(j) * w * 4;
    if (j < row_first || j >= row_end) {
      std::memset(drow, 0, static_cast<size_t>(w) * 4);
      continue;
    }
    std::memset(drow, 0, static_cast<size_t>(col_first) * 4);
    std::memset(drow + static_cast<int64_t>(col_end) * 4, 0, static_cast<size_t>(w - col_end) * 4);
    const int64_t py = y + (rows[j] >> 8);
    const int32_t fy = rows[j] & 0xFF;
    for (int32_t i = col_first; i < col_end; ++i) {
      const int64_t px = x + (cols[i] >> 8);
      const int32_t fx = cols[i] & 0xFF;
      int64_t sum[4] = {0, 0, 0, 0};
      int64_t weights = 0;
      for (int dy = Kernel::kLo; dy <= Kernel::kHi; ++dy) {
        const int32_t ry = std::abs(dy * 256 - fy);
        // Taps left or right of a row read the neighbouring row at that position; only taps
        // outside the buffer are skipped.
        const int64_t row_index = (py + dy) * sw + px;
        for (int dx = Kernel::kLo; dx <= Kernel::kHi; ++dx) {
          const int64_t index = row_index + dx;
          if (index < 0 || index >= pixel_count) continue;
          const int64_t wgt = kernel.Weight(ry, std::abs(dx * 256 - fx));
          const uint8_t* p = src + index * 4;
          sum[0] += p[0] * wgt;
          sum[1] += p[1] * wgt;
          sum[2] += p[2] * wgt;
          sum[3] += p[3] * wgt;
          weights += wgt;
        }
      }
      if (weights == 0) weights = 1;
      uint8_t* d = drow + static_cast<int64_t>(i) * 4;
      for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(std::clamp<int64_t>(sum[c] / weights, 0, 255));
    }
  }
}

}  // namespace

double Sinc(double x) {
  if (x == 0.0) return 1.0;
  return std::sin(kPi * x) / (kPi * x);
}

double Lanczos2Kernel(double x) {
  if (std::trunc(std::fabs(x)) > 2.0) return 0.0;
  return Sinc(x) * Sinc(x / 2.0);
}

void ScaleBicubic(uint8_t* dst, const uint8_t* src, int32_t x, int32_t y, int32_t r, int32_t b, int32_t sw, int32_t sh,
                  int32_t w, int32_t h) {
  ScaleFiltered<Bicubic>(dst, src, x, y, r, b, sw, sh, w, h);
}

void ScaleLanczos2(uint8_t* dst, const uint8_t* src, int32_t x, int32_t y, int32_t r, int32_t b, int32_t sw, int32_t sh,
                   int32_t w, int32_t h) {
  ScaleFiltered<Lanczos>(dst, src, x, y, r, b, sw, sh, w, h);
}

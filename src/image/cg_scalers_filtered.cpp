#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "graphics/cpu_scalers.h"
#include "graphics/pixel_workers.h"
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

// A tap's weight from its row and column factors. Both kernels' sums over a whole tap square fit
// in 32 bits (|weight| <= 65536, 25 taps of 255).
struct Bicubic {
  static constexpr int kLo = -1, kHi = 2;
  const int32_t* table = CubicTable();
  static int32_t Combine(int32_t fy, int32_t fx) { return (fy * fx) / 256; }
};
struct Lanczos {
  static constexpr int kLo = -2, kHi = 2;
  const int32_t* table = LanczosTable();
  static int32_t Combine(int32_t fy, int32_t fx) { return fy * fx; }
};

// Truncating n / d for a positive divisor, through one reciprocal per pixel: the quotient is
// corrected by at most one either way, so it equals the integer division.
inline int32_t Quotient(int32_t n, int32_t d, double inverse) {
  int32_t q = static_cast<int32_t>(n * inverse);
  if (n >= 0) {
    if (static_cast<int64_t>(q) * d > n) --q;
    if (static_cast<int64_t>(q + 1) * d <= n) ++q;
  } else {
    if (static_cast<int64_t>(q) * d < n) ++q;
    if (static_cast<int64_t>(q - 1) * d >= n) --q;
  }
  return q;
}

struct FilteredJob {
  uint8_t* dst;
  const uint8_t* src;
  int32_t x, y, sw, sh, w, h;
  const int32_t* cols;
  const int32_t* rows;
  int32_t col_first, col_end, row_first, row_end;
};

constexpr int32_t kRowsPerBand = 8;

template <class Kernel>
void FilterRow(const FilteredJob& jb, int32_t j) {
  const Kernel kernel;
  const int32_t w = jb.w, sw = jb.sw, sh = jb.sh;
  uint8_t* drow = jb.dst + static_cast<int64_t>(j) * w * 4;
  if (j < jb.row_first || j >= jb.row_end) {
    std::memset(drow, 0, static_cast<size_t>(w) * 4);
    return;
  }
  std::memset(drow, 0, static_cast<size_t>(jb.col_first) * 4);
  std::memset(drow + static_cast<int64_t>(jb.col_end) * 4, 0, static_cast<size_t>(w - jb.col_end) * 4);
  const int64_t py = jb.y + (jb.rows[j] >> 8);
  const int32_t fy = jb.rows[j] & 0xFF;
  const int64_t pixel_count = int64_t{sw} * sh;
  // Interior pixels, whose taps all lie inside the source, take every tap without checks.
  constexpr int kTaps = Kernel::kHi - Kernel::kLo + 1;
  const bool rows_inside = py + Kernel::kLo >= 0 && py + Kernel::kHi < sh;
  int32_t wy[kTaps];
  for (int k = 0; k < kTaps; ++k) wy[k] = kernel.table[std::abs((Kernel::kLo + k) * 256 - fy)];
  for (int32_t i = jb.col_first; i < jb.col_end; ++i) {
    const int64_t px = jb.x + (jb.cols[i] >> 8);
    const int32_t fx = jb.cols[i] & 0xFF;
    uint8_t* d = drow + static_cast<int64_t>(i) * 4;
    if (rows_inside && px + Kernel::kLo >= 0 && px + Kernel::kHi < sw) {
      int32_t wx[kTaps];
      for (int k = 0; k < kTaps; ++k) wx[k] = kernel.table[std::abs((Kernel::kLo + k) * 256 - fx)];
      int32_t sum[4] = {0, 0, 0, 0};
      int32_t weights = 0;
      const uint8_t* row = jb.src + ((py + Kernel::kLo) * sw + px + Kernel::kLo) * 4;
      for (int ky = 0; ky < kTaps; ++ky, row += static_cast<int64_t>(sw) * 4) {
        const uint8_t* p = row;
        for (int kx = 0; kx < kTaps; ++kx, p += 4) {
          const int32_t wgt = Kernel::Combine(wy[ky], wx[kx]);
          sum[0] += p[0] * wgt;
          sum[1] += p[1] * wgt;
          sum[2] += p[2] * wgt;
          sum[3] += p[3] * wgt;
          weights += wgt;
        }
      }
      if (weights <= 0) {
        // Not met by either kernel's tables; kept exact all the same.
        if (weights == 0) weights = 1;
        for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(std::clamp(sum[c] / weights, 0, 255));
        continue;
      }
      const double inverse = 1.0 / weights;
      for (int c = 0; c < 4; ++c) {
        d[c] = static_cast<uint8_t>(std::clamp(Quotient(sum[c], weights, inverse), 0, 255));
      }
      continue;
    }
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
        const int64_t wgt = Kernel::Combine(kernel.table[ry], kernel.table[std::abs(dx * 256 - fx)]);
        const uint8_t* p = jb.src + index * 4;
        sum[0] += p[0] * wgt;
        sum[1] += p[1] * wgt;
        sum[2] += p[2] * wgt;
        sum[3] += p[3] * wgt;
        weights += wgt;
      }
    }
    if (weights == 0) weights = 1;
    for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(std::clamp<int64_t>(sum[c] / weights, 0, 255));
  }
}

template <class Kernel>
void FilterBand(void* context, int32_t band) {
  const FilteredJob& jb = *static_cast<const FilteredJob*>(context);
  const int32_t end = std::min(jb.h, (band + 1) * kRowsPerBand);
  for (int32_t j = band * kRowsPerBand; j < end; ++j) FilterRow<Kernel>(jb, j);
}

template <class Kernel>
void ScaleFiltered(uint8_t* dst, const uint8_t* src, int32_t x, int32_t y, int32_t r, int32_t b, int32_t sw, int32_t sh,
                   int32_t w, int32_t h) {
  if (!dst || !src || w < 1 || h < 1 || r < x || b < y) return;
  // The maps are written here and only read by the bands, which run while the lock is held.
  std::lock_guard<std::mutex> lock(ScaleMapsLock);
  FillMap(&ScaleMaps.columns, w, int64_t{r} - x + 1);
  FillMap(&ScaleMaps.rows, h, int64_t{b} - y + 1);
  FilteredJob jb{dst, src, x, y, sw, sh, w, h, ScaleMaps.columns.data(), ScaleMaps.rows.data(), 0, 0, 0, 0};
  InsideSpan(jb.cols, w, x, sw, &jb.col_first, &jb.col_end);
  InsideSpan(jb.rows, h, y, sh, &jb.row_first, &jb.row_end);
  constexpr int64_t kTapCount = (Kernel::kHi - Kernel::kLo + 1) * (Kernel::kHi - Kernel::kLo + 1);
  RunPixelBands(FilterBand<Kernel>, &jb, (h + kRowsPerBand - 1) / kRowsPerBand, int64_t{w} * h * kTapCount);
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

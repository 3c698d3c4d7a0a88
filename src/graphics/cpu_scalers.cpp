/*
 * Scales 32-bit pixel rectangles by turning each destination column and row into a source
 * position, then copying or blending pixels row by row. An entry point computes the maps under
 * ScaleMapsLock, clips them to the source with InsideRange, zeroes the rows left outside, and
 * draws the rest itself or passes the row range to RunPixelJob. The job routines read the maps
 * without locking, so the entry point keeps the lock until RunPixelJob returns. Both bilinear
 * forms share MakeAxis, AxisPosition and the column map, but round the blend differently.
 */
#include "graphics/cpu_scalers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

ScaleMapsRecord ScaleMaps;
std::mutex ScaleMapsLock;
uint8_t FractionCurveColumns[256];
uint8_t FractionCurveRows[256];

namespace {

constexpr int32_t kNearestJob = 11;
constexpr int32_t kBilinearJob = 21;

inline uint32_t LoadPixel(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void StorePixel(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

void InstallScalingJobs() {
  static std::once_flag once;
  std::call_once(once, [] {
    SetPixelJobRoutine(kNearestJob, RunNearestScaleJob);
    SetPixelJobRoutine(kBilinearJob, RunBilinearScaleJob);
  });
}

// Zero-fills destination rows [from, to) of a row of `width` pixels.
void ZeroRows(uint8_t* dst, int32_t width, int32_t from, int32_t to) {
  if (to <= from) return;
  std::memset(dst + static_cast<size_t>(from) * width * 4, 0, static_cast<size_t>(to - from) * width * 4);
}

// Zero-fills the columns of one destination row outside [first, end).
void ZeroColumnsOutside(uint8_t* row, int32_t width, int32_t first, int32_t end) {
  // With an empty range the two fills together clear the whole row: first = end = 3 and width 8
  // clears columns 0 to 2, then 3 to 7.
  if (first > 0) std::memset(row, 0, static_cast<size_t>(first) * 4);
  if (end < width) std::memset(row + static_cast<size_t>(end) * 4, 0, static_cast<size_t>(width - end) * 4);
}

// [first, end) of the map positions i whose source coordinate base + pos(i) lies in [0, size):
// first is one past the last negative one, end the first one at or beyond the size. Every position
// between them is inside, whatever the order of the map.
struct Range {
  int32_t first, end;
};
template <class Pos>
Range InsideRange(int32_t count, int64_t base, int64_t size, Pos pos) {
  Range r{0, count};
  bool end_found = false;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t s = base + pos(i);
    if (s < 0) r.first = i + 1;
    // The first position past the size fixes the end, while a later negative one would still move
    // first on. With size 4, positions -2, -1, 0, 3, 4, 5 give first 2 and end 4.
    if (!end_found && s >= size) {
      r.end = i;
      end_found = true;
    }
  }
  // Raising end to first keeps an empty range from having a negative length, and zeroing [0,
  // first) and [end, count) then covers the whole axis without overlap.
  if (r.end < r.first) r.end = r.first;
  return r;
}

// One axis of the bilinear mapping: destination index i to an 8.8 source position relative to the
// start pixel, with the fraction curve applied to its low byte.
struct BilinearAxis {
  int64_t start_pixel;  // start / 100
  int64_t span;         // end - start, 1/100 pixel
  int64_t divisor;      // size100 - 100, or 100 when that is 0
  int64_t before, after;
  int32_t count;  // destination pixels
};

// Dividing by size100 - 100 puts the last destination pixel on the end of the span. Start 0, end
// 9900 and size 20000 give count 200, and index 199 lands at 256 * 199 * 9900 / 19900 = 25344,
// which is source pixel 99 with fraction 0.
BilinearAxis MakeAxis(int32_t start100, int32_t end100, int32_t size100) {
  BilinearAxis a;
  a.start_pixel = start100 / 100;
  a.span = int64_t{end100} - start100;
  a.divisor = int64_t{size100} - 100;
  if (a.divisor == 0) a.divisor = 100;
  // The start's part below a whole pixel in 1/256 steps: a start of 150 gives start_pixel 1 and
  // fraction 50 * 256 / 100 = 128.
  const int64_t fraction = (int64_t{start100 % 100} * 256) / 100;
  // Reducing, the start's fraction is scaled with the span; enlarging, it is added as it is.
  const bool reduced = int64_t{size100} < a.span;
  a.before = reduced ? fraction : 0;
  a.after = reduced ? 0 : fraction;
  a.count = size100 / 100;
  return a;
}

// Bits 8 and up hold the whole source pixel and stay as computed; the curve changes just the low
// byte. With span 9900 and size 20000, index 50 gives 12800 * 9900 / 19900 = 6367, that is pixel
// 24 and fraction 223. The curve turns 223 into 246, so the result is 24 * 256 + 246 = 6390.
inline int64_t AxisPosition(const BilinearAxis& a, int64_t i, const uint8_t* curve) {
  const int64_t p = ((256 * i + a.before) * a.span) / a.divisor + a.after;
  return (p & ~int64_t{0xFF}) | curve[p & 0xFF];
}

// Grows but does not shrink, so a map can be longer than the current destination: loop to dw or
// dh, not to size(). A resize may move the data, so take data() pointers afterwards.
void EnsureSize(std::vector<int32_t>* v, int32_t n) {
  if (static_cast<int32_t>(v->size()) < n) v->resize(static_cast<size_t>(n));
}

// The bilinear column map for `dw` destination columns along `ax` (ScaleMapsLock held): absolute
// source columns, and the curved fraction of each as the weight of its four channels.
void FillBilinearColumns(const BilinearAxis& ax, int32_t dw) {
  EnsureSize(&ScaleMaps.columns, dw);
  if (static_cast<int32_t>(ScaleMaps.column_weights.size()) < dw * 4) {
    ScaleMaps.column_weights.resize(static_cast<size_t>(dw) * 4);
  }
  int32_t* cols = ScaleMaps.columns.data();
  uint16_t* weights = ScaleMaps.column_weights.data();
  for (int32_t x = 0; x < dw; ++x) {
    const int64_t p = AxisPosition(ax, x, FractionCurveColumns);
    // The start pixel is already added here, so columns go to InsideRange with base 0, while row
    // positions stay relative to ay.start_pixel.
    cols[x] = static_cast<int32_t>(ax.start_pixel + (p >> 8));
    // Four copies let LoadPair fetch the weights of a pixel's four channels with one 8-byte load.
    for (int k = 0; k < 4; ++k) weights[x * 4 + k] = static_cast<uint16_t>(p & 0xFF);
  }
}

// Rounds down after the horizontal step and again after the vertical one, as the SSE2 code in
// ScaleBilinear does. The two weights add up to 256, so equal neighbours come back unchanged: 255
// * 256 >> 8 = 255.
[[maybe_unused]] inline uint32_t BlendChannelPlain(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t wx,
                                                   uint32_t wy, int shift) {
  const uint32_t a = (p00 >> shift) & 0xFF, b = (p01 >> shift) & 0xFF;
  const uint32_t c = (p10 >> shift) & 0xFF, d = (p11 >> shift) & 0xFF;
  const uint32_t h0 = (a * (256 - wx) + b * wx) >> 8;
  const uint32_t h1 = (c * (256 - wx) + d * wx) >> 8;
  return ((h0 * (256 - wy) + h1 * wy) >> 8) << shift;
}

// Keeps the horizontal mix at full precision and drops the low 16 bits of each row's share
// separately, matching _mm_mulhi_epu16 in RunBilinearScaleJob. 255 in all four pixels with wy =
// 128 gives 127 + 127 = 254, where BlendChannelPlain gives 255. Change this and the SSE2 code
// together, or the two builds will draw different pixels.
[[maybe_unused]] inline uint32_t BlendChannelJob(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t wx,
                                                 uint32_t wy, int shift) {
  const uint32_t a = (p00 >> shift) & 0xFF, b = (p01 >> shift) & 0xFF;
  const uint32_t c = (p10 >> shift) & 0xFF, d = (p11 >> shift) & 0xFF;
  const uint32_t v = (((a * (256 - wx) + b * wx) * (256 - wy)) >> 16) + (((c * (256 - wx) + d * wx) * wy) >> 16);
  return std::min<uint32_t>(v, 255) << shift;
}

#if defined(__SSE2__)
// The horizontal mixes of destination pixels x0 and x1 in the two source rows: each 16-bit lane is
// a (256 - wx) + b wx of one channel (at most 255 * 256), x0's four channels first.
struct BilinearPair {
  __m128i h0, h1;
};

// Eight bytes are loaded at each source position, the left pixel and its right neighbour, even
// when the neighbour's weight is 0. x0 and x1 may be equal, which the odd last column uses.
inline BilinearPair LoadPair(const uint8_t* row0, const uint8_t* row1, const int32_t* cols, const uint16_t* weights,
                             int32_t x0, int32_t x1, __m128i zero, __m128i full) {
  const int64_t s0 = static_cast<int64_t>(cols[x0]) * 4, s1 = static_cast<int64_t>(cols[x1]) * 4;
  const __m128i right_w =
      _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + static_cast<size_t>(x0) * 4)),
                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + static_cast<size_t>(x1) * 4)));
  const __m128i left_w = _mm_sub_epi16(full, right_w);
  auto mix = [&](const uint8_t* row) {
    // Left pixels of both, then right pixels of both.
    const __m128i pairs = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + s0)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + s1)));
    return _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pairs, zero), left_w),
                         _mm_mullo_epi16(_mm_unpackhi_epi8(pairs, zero), right_w));
  };
  return {mix(row0), mix(row1)};
}

// Writes columns [first, end) of one destination row two at a time (an odd last one alone); `mix_rows`
// turns a pair's horizontal mixes into its eight 16-bit channels.
template <class MixRows>
void BilinearRowSse2(uint8_t* drow, const uint8_t* row0, const uint8_t* row1, const int32_t* cols,
                     const uint16_t* weights, int32_t first, int32_t end, MixRows mix_rows) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(256);
  int32_t x = first;
  for (; x + 1 < end; x += 2) {
    const __m128i v = mix_rows(LoadPair(row0, row1, cols, weights, x, x + 1, zero, full));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(drow + static_cast<size_t>(x) * 4), _mm_packus_epi16(v, zero));
  }
  // A pair store would write 8 bytes and run past end, possibly into the next row, which another
  // worker may be drawing. So the pixel is paired with itself and just its own 4 bytes are stored.
  if (x < end) {
    const __m128i v = mix_rows(LoadPair(row0, row1, cols, weights, x, x, zero, full));
    const int32_t out = _mm_cvtsi128_si32(_mm_packus_epi16(v, zero));
    std::memcpy(drow + static_cast<size_t>(x) * 4, &out, 4);
  }
}
#endif

}  // namespace

// Steepens the blend around the middle, so a fraction near either end counts as a whole pixel or
// nearly so: entries 0 to 26 become 0, 64 becomes 48, 128 stays 128, and 230 upward become 255. No
// entry reaches 256, so the left or upper pixel keeps a weight of at least 1.
void FillFractionCurves() {
  for (int i = 0; i < 256; ++i) {
    const double v = std::trunc(1.25 * (i - 128) + 128.0);
    const uint8_t e = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    FractionCurveColumns[i] = e;
    FractionCurveRows[i] = e;
  }
}

namespace {

void EnsureFractionCurves() {
  static std::once_flag once;
  std::call_once(once, FillFractionCurves);
}

}  // namespace

void ScaleNearestMT(uint8_t* dst, const uint8_t* src, int32_t l, int32_t t, int32_t r, int32_t b, int32_t sw,
                    int32_t sh, int32_t dw, int32_t dh) {
  if (!dst || !src || dw <= 0 || dh <= 0) return;
  InstallScalingJobs();
  std::lock_guard<std::mutex> lock(ScaleMapsLock);
  // The rectangle is inclusive, hence the + 1, and the step is rounded down so that the last index
  // stays inside it. 100 source columns over 300 give 6553600 / 300 = 21845, and index 299 maps to
  // 6531655 >> 16 = 99.
  const int32_t sx = static_cast<int32_t>(((int64_t{r} - l + 1) * 65536) / dw);
  const int32_t sy = static_cast<int32_t>(((int64_t{b} - t + 1) * 65536) / dh);
  EnsureSize(&ScaleMaps.columns, dw);
  EnsureSize(&ScaleMaps.rows, dh);
  // The steps accumulate as unsigned 32-bit values, so the maps hold whole source pixels >> 16.
  thread_local std::vector<uint32_t> wide;
  if (static_cast<int32_t>(wide.size()) < std::max(dw, dh)) wide.resize(static_cast<size_t>(std::max(dw, dh)));
  uint32_t acc = 0;
  for (int32_t x = 0; x < dw; ++x, acc += static_cast<uint32_t>(sx)) wide[x] = acc >> 16;
  const Range cols = InsideRange(dw, l, sw, [&](int32_t i) { return int64_t{wide[i]}; });
  // Entries outside the range keep whatever an earlier run left there; the job does not read them,
  // as it loops from first_column to end_column.
  for (int32_t x = cols.first; x < cols.end; ++x) ScaleMaps.columns[x] = static_cast<int32_t>(wide[x]);
  acc = 0;
  for (int32_t y = 0; y < dh; ++y, acc += static_cast<uint32_t>(sy)) wide[y] = acc >> 16;
  const Range rows = InsideRange(dh, t, sh, [&](int32_t i) { return int64_t{wide[i]}; });
  for (int32_t y = rows.first; y < rows.end; ++y) ScaleMaps.rows[y] = static_cast<int32_t>(wide[y]);

  ZeroRows(dst, dw, 0, rows.first);
  ZeroRows(dst, dw, rows.end, dh);
  // Only an empty row range ends the work here. With an empty column range the job still runs,
  // because its ZeroColumnsOutside call is what clears those rows.
  if (rows.first >= rows.end) return;
  PixelWorkerJob job{};
  job.job_code = kNearestJob;
  job.first_column = cols.first;
  job.end_column = cols.end;
  job.source_left = l;
  job.source_top = t;
  job.source_row_width = sw;
  job.dest_row_width = dw;
  job.dest_pixels = dst;
  job.source_pixels = src;
  RunPixelJob(job, rows.first, rows.end, int64_t{rows.end - rows.first} * dw);
}

// The maps hold offsets from the rectangle's left and top, so both are added to the source address
// here. Writes stay within this job's rows, so jobs with separate row ranges can share one
// destination.
void RunNearestScaleJob(PixelWorkerJob* job) {
  const int32_t dw = job->dest_row_width;
  const int32_t* cols = ScaleMaps.columns.data();
  const int32_t* rows = ScaleMaps.rows.data();
  for (int32_t y = job->first_row; y < job->end_row; ++y) {
    uint8_t* drow = job->dest_pixels + static_cast<size_t>(y) * dw * 4;
    ZeroColumnsOutside(drow, dw, job->first_column, job->end_column);
    const uint8_t* srow = job->source_pixels +
                          (static_cast<int64_t>(job->source_top) + rows[y]) * job->source_row_width * 4 +
                          static_cast<int64_t>(job->source_left) * 4;
    for (int32_t x = job->first_column; x < job->end_column; ++x) {
      StorePixel(drow + static_cast<size_t>(x) * 4, LoadPixel(srow + static_cast<int64_t>(cols[x]) * 4));
    }
  }
}

void ScaleBilinear(uint8_t* dst, const uint8_t* src, int32_t l, int32_t t, int32_t r, int32_t b, int32_t sw, int32_t sh,
                   int32_t dw100, int32_t dh100) {
  if (!dst || !src) return;
  const BilinearAxis ax = MakeAxis(l, r, dw100);
  const BilinearAxis ay = MakeAxis(t, b, dh100);
  const int32_t dw = ax.count, dh = ay.count;
  if (dw <= 0 || dh <= 0) return;
  EnsureFractionCurves();
  std::lock_guard<std::mutex> lock(ScaleMapsLock);
  FillBilinearColumns(ax, dw);
  EnsureSize(&ScaleMaps.rows, dh);
  const int32_t* cols = ScaleMaps.columns.data();
  int32_t* rows = ScaleMaps.rows.data();
  const uint16_t* weights = ScaleMaps.column_weights.data();
  // One int holds both parts of a row's position: the source row relative to ay.start_pixel in
  // bits 8 and up, the curved fraction in the low byte.
  for (int32_t y = 0; y < dh; ++y) rows[y] = static_cast<int32_t>(AxisPosition(ay, y, FractionCurveRows));
  const Range cr = InsideRange(dw, 0, sw, [&](int32_t i) { return int64_t{cols[i]}; });
  const Range rr = InsideRange(dh, ay.start_pixel, sh, [&](int32_t i) { return int64_t{rows[i] >> 8}; });
  ZeroRows(dst, dw, 0, rr.first);
  ZeroRows(dst, dw, rr.end, dh);
  for (int32_t y = rr.first; y < rr.end; ++y) {
    uint8_t* drow = dst + static_cast<size_t>(y) * dw * 4;
    ZeroColumnsOutside(drow, dw, cr.first, cr.end);
    const uint32_t wy = static_cast<uint32_t>(rows[y]) & 0xFF;
    const int64_t sy = ay.start_pixel + (rows[y] >> 8);
    const uint8_t* row0 = src + sy * sw * 4;
    const uint8_t* row1 = row0 + static_cast<int64_t>(sw) * 4;
#if defined(__SSE2__)
    // Every stage fits 16 bits: (a (256 - w) + b w) is at most 255 * 256.
    const __m128i wy1 = _mm_set1_epi16(static_cast<int16_t>(wy));
    const __m128i wy0 = _mm_sub_epi16(_mm_set1_epi16(256), wy1);
    BilinearRowSse2(drow, row0, row1, cols, weights, cr.first, cr.end, [&](const BilinearPair& p) {
      return _mm_srli_epi16(
          _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(p.h0, 8), wy0), _mm_mullo_epi16(_mm_srli_epi16(p.h1, 8), wy1)),
          8);
    });
#else
    for (int32_t x = cr.first; x < cr.end; ++x) {
      const uint32_t wx = weights[x * 4];
      const int64_t sx = static_cast<int64_t>(cols[x]) * 4;
      const uint32_t p00 = LoadPixel(row0 + sx), p01 = LoadPixel(row0 + sx + 4);
      const uint32_t p10 = LoadPixel(row1 + sx), p11 = LoadPixel(row1 + sx + 4);
      StorePixel(drow + static_cast<size_t>(x) * 4, BlendChannelPlain(p00, p01, p10, p11, wx, wy, 0) |
                                                        BlendChannelPlain(p00, p01, p10, p11, wx, wy, 8) |
                                                        BlendChannelPlain(p00, p01, p10, p11, wx, wy, 16) |
                                                        BlendChannelPlain(p00, p01, p10, p11, wx, wy, 24));
    }
#endif
  }
}

// Stores no row map: the row positions are needed here just to find the range, and each job
// computes its own rows again.
void ScaleBilinearSimdMT(uint8_t* dst, const uint8_t* src, int32_t l, int32_t t, int32_t r, int32_t b, int32_t sw,
                         int32_t sh, int32_t dw100, int32_t dh100) {
  if (!dst || !src) return;
  const BilinearAxis ax = MakeAxis(l, r, dw100);
  const BilinearAxis ay = MakeAxis(t, b, dh100);
  const int32_t dw = ax.count, dh = ay.count;
  if (dw <= 0 || dh <= 0) return;
  EnsureFractionCurves();
  InstallScalingJobs();
  std::lock_guard<std::mutex> lock(ScaleMapsLock);
  FillBilinearColumns(ax, dw);
  const int32_t* cols = ScaleMaps.columns.data();
  const Range cr = InsideRange(dw, 0, sw, [&](int32_t i) { return int64_t{cols[i]}; });
  const Range rr =
      InsideRange(dh, ay.start_pixel, sh, [&](int32_t i) { return AxisPosition(ay, i, FractionCurveRows) >> 8; });
  if (cr.first >= cr.end || rr.first >= rr.end) {
    ZeroRows(dst, dw, 0, dh);
    return;
  }
  ZeroRows(dst, dw, 0, rr.first);
  ZeroRows(dst, dw, rr.end, dh);
  PixelWorkerJob job{};
  job.job_code = kBilinearJob;
  job.first_column = cr.first;
  job.end_column = cr.end;
  // These edges are in hundredths of a pixel, while ScaleNearestMT puts whole pixels in the same
  // fields; each routine must read them in its own unit.
  job.source_left = l;
  job.source_top = t;
  job.source_bottom = b;
  job.source_row_width = sw;
  job.dest_row_width = dw;
  job.dest_height_hundredths = dh100;
  job.dest_pixels = dst;
  job.source_pixels = src;
  RunPixelJob(job, rr.first, rr.end, int64_t{rr.end - rr.first} * dw);
}

void RunBilinearScaleJob(PixelWorkerJob* job) {
  // Must be built from the same top, bottom and height as ay in ScaleBilinearSimdMT: the row range
  // was clipped with that axis, and another one could lead to rows outside the source.
  const BilinearAxis ay = MakeAxis(job->source_top, job->source_bottom, job->dest_height_hundredths);
  const int32_t dw = job->dest_row_width;
  const int32_t sw = job->source_row_width;
  const int32_t* cols = ScaleMaps.columns.data();
  const uint16_t* weights = ScaleMaps.column_weights.data();
  const int32_t first = job->first_column, end = job->end_column;
  for (int32_t y = job->first_row; y < job->end_row; ++y) {
    uint8_t* drow = job->dest_pixels + static_cast<size_t>(y) * dw * 4;
    ZeroColumnsOutside(drow, dw, first, end);
    const int64_t q = AxisPosition(ay, y, FractionCurveRows);
    const uint32_t wy = static_cast<uint32_t>(q & 0xFF);
    const uint8_t* row0 = job->source_pixels + (ay.start_pixel + (q >> 8)) * sw * 4;
    const uint8_t* row1 = row0 + static_cast<int64_t>(sw) * 4;
#if defined(__SSE2__)
    const __m128i wy1 = _mm_set1_epi16(static_cast<int16_t>(wy));
    const __m128i wy0 = _mm_sub_epi16(_mm_set1_epi16(256), wy1);
    // mulhi keeps the upper 16 bits of each product, so the mixes need no shift beforehand: a mix
    // of 51200 times wy0 = 64 gives 3276800 >> 16 = 50.
    BilinearRowSse2(drow, row0, row1, cols, weights, first, end, [&](const BilinearPair& p) {
      return _mm_add_epi16(_mm_mulhi_epu16(p.h0, wy0), _mm_mulhi_epu16(p.h1, wy1));
    });
#else
    for (int32_t x = first; x < end; ++x) {
      const int64_t sx = static_cast<int64_t>(cols[x]) * 4;
      const uint32_t wx = weights[x * 4];
      const uint32_t p00 = LoadPixel(row0 + sx), p01 = LoadPixel(row0 + sx + 4);
      const uint32_t p10 = LoadPixel(row1 + sx), p11 = LoadPixel(row1 + sx + 4);
      StorePixel(drow + static_cast<size_t>(x) * 4,
                 BlendChannelJob(p00, p01, p10, p11, wx, wy, 0) | BlendChannelJob(p00, p01, p10, p11, wx, wy, 8) |
                     BlendChannelJob(p00, p01, p10, p11, wx, wy, 16) | BlendChannelJob(p00, p01, p10, p11, wx, wy, 24));
    }
#endif
  }
}

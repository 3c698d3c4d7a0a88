/*
 * Computes the filtered pixels of one rectangle of a CG, four bytes per pixel with alpha last.
 * Result filters read the CG through InPixel and write a packed rw() x rh() buffer through
 * OutPixel, while threshold and fill index a single CG-sized buffer by its full width. Plain
 * colour filters run through MapColours; blur, mosaic, shuffle and the copies walk the rectangle
 * themselves. The rectangle must already lie inside the CG, x2 and y2 included, because the pixel
 * helpers check no bounds.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/pixel_filters.h"

namespace {

inline const uint8_t* InPixel(const uint8_t* in, const FilterRect& r, int64_t x, int64_t y) {
  return in + (y * r.width + x) * 4;
}
inline uint8_t* OutPixel(uint8_t* out, const FilterRect& r, int64_t i, int64_t j) { return out + (j * r.rw() + i) * 4; }

// Out(i, j) := f(In(x1 + i, y1 + j)) on the colour bytes, alpha kept.
template <class F>
void MapColours(uint8_t* out, const uint8_t* in, const FilterRect& r, F f) {
  for (int32_t j = 0; j < r.rh(); ++j) {
    const uint8_t* s = InPixel(in, r, r.x1, int64_t{r.y1} + j);
    uint8_t* d = OutPixel(out, r, 0, j);
    for (int32_t i = 0; i < r.rw(); ++i, s += 4, d += 4) {
      f(d, s);
      d[3] = s[3];
    }
  }
}

inline uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Old pixel index for new positions 0..3 (top-left, top-right, bottom-left, bottom-right).
constexpr uint8_t kShuffleTable[24][4] = {
    {3, 2, 1, 0}, {2, 3, 1, 0}, {3, 1, 2, 0}, {1, 3, 2, 0}, {2, 1, 3, 0}, {1, 2, 3, 0}, {3, 2, 0, 1}, {2, 3, 0, 1},
    {3, 0, 2, 1}, {0, 3, 2, 1}, {2, 0, 3, 1}, {0, 2, 3, 1}, {3, 1, 0, 2}, {1, 3, 0, 2}, {3, 0, 1, 2}, {0, 3, 1, 2},
    {1, 0, 3, 2}, {0, 1, 3, 2}, {2, 1, 0, 3}, {1, 2, 0, 3}, {2, 0, 1, 3}, {0, 2, 1, 3}, {1, 0, 2, 3}, {0, 1, 2, 3},
};

// Rearranges the colours of the 2 x 2 block whose top-left pixel is (bx, by) of the result.
void ShuffleBlock(uint8_t* out, const FilterRect& r, int64_t bx, int64_t by) {
  // Callers keep bx + 1 and by + 1 inside the result; nothing here checks it.
  uint8_t* p[4] = {OutPixel(out, r, bx, by), OutPixel(out, r, bx + 1, by), OutPixel(out, r, bx, by + 1),
                   OutPixel(out, r, bx + 1, by + 1)};
  // All four old colours are saved first, because every target pixel is also a source. With n = 0
  // both diagonals swap: position 0 gets old pixel 3 and position 3 gets old pixel 0.
  uint8_t old[4][3];
  for (int m = 0; m < 4; ++m) std::memcpy(old[m], p[m], 3);
  const int n = std::rand() % 24;
  for (int m = 0; m < 4; ++m) std::memcpy(p[m], old[kShuffleTable[n][m]], 3);
}

}  // namespace

// p = 128 changes nothing. With p = 228 the shift is 100, so 60 becomes 160 and 200 reads
// table[300], which is 255; with p = 28 a 60 would go negative and becomes 0.
void FilterBrightness(uint8_t* out, const uint8_t* in, const FilterRect& r, int32_t p) {
  uint8_t table[511];
  for (int i = 0; i < 511; ++i) table[i] = static_cast<uint8_t>(std::min(i, 255));
  const int32_t shift = p - 128;
  MapColours(out, in, r, [&](uint8_t* d, const uint8_t* s) {
    for (int c = 0; c < 3; ++c) {
      const int32_t v = s[c] + shift;
      d[c] = v < 0 ? 0 : table[std::min(v, 510)];
    }
  });
}

// Box blur in two passes, rows into t and then columns into out, so the cost per pixel doesn't
// grow with the radius. A p below 1 counts as radius 1.
void FilterBlur(uint8_t* out, const uint8_t* in, const FilterRect& r, int32_t p, uint8_t has_alpha) {
  const int64_t rad = std::max(p, 1);
  const int32_t rw = r.rw(), rh = r.rh();
  const int channels = has_alpha ? 4 : 3;
  std::vector<uint8_t> t(static_cast<size_t>(rw) * rh * 4);
  // Shared by both passes, hence the longer side. Entry 0 is never written and stays zero, so
  // prefix[hi + 1] - prefix[lo] is the sum of lo..hi.
  std::vector<uint32_t> prefix(static_cast<size_t>(std::max(rw, rh) + 1) * 4);
  // Horizontal pass through running sums over each row of the rectangle.
  for (int32_t j = 0; j < rh; ++j) {
    const uint8_t* s = InPixel(in, r, r.x1, int64_t{r.y1} + j);
    for (int32_t i = 0; i < rw; ++i) {
      for (int c = 0; c < 4; ++c) prefix[(i + 1) * 4 + c] = prefix[i * 4 + c] + s[i * 4 + c];
    }
    uint8_t* trow = t.data() + static_cast<size_t>(j) * rw * 4;
    for (int32_t i = 0; i < rw; ++i) {
      // The window is cut at the rectangle's edges and divided by what is left of it: with radius
      // 2, pixel 0 of a row of 5 averages pixels 0..2, so n = 3.
      const int64_t lo = std::max<int64_t>(i - rad, 0), hi = std::min<int64_t>(i + rad, rw - 1);
      const uint32_t n = static_cast<uint32_t>(hi - lo + 1);
      for (int c = 0; c < 4; ++c)
        trow[i * 4 + c] = static_cast<uint8_t>((prefix[(hi + 1) * 4 + c] - prefix[lo * 4 + c]) / n);
    }
  }
  // Vertical pass over the truncated bytes, column by column.
  for (int32_t i = 0; i < rw; ++i) {
    for (int32_t j = 0; j < rh; ++j) {
      const uint8_t* tp = t.data() + (static_cast<size_t>(j) * rw + i) * 4;
      for (int c = 0; c < 4; ++c) prefix[(j + 1) * 4 + c] = prefix[j * 4 + c] + tp[c];
    }
    for (int32_t j = 0; j < rh; ++j) {
      const int64_t lo = std::max<int64_t>(j - rad, 0), hi = std::min<int64_t>(j + rad, rh - 1);
      const uint32_t n = static_cast<uint32_t>(hi - lo + 1);
      uint8_t* d = OutPixel(out, r, i, j);
      for (int c = 0; c < channels; ++c)
        d[c] = static_cast<uint8_t>((prefix[(hi + 1) * 4 + c] - prefix[lo * 4 + c]) / n);
      // Without has_alpha the blurred alpha in t is ignored and the CG's own byte is kept.
      if (!has_alpha) d[3] = InPixel(in, r, int64_t{r.x1} + i, int64_t{r.y1} + j)[3];
    }
  }
}

// Copied row by row, as the CG's rows are r.width pixels apart and the result's only rw().
void FilterCopy(uint8_t* out, const uint8_t* in, const FilterRect& r) {
  for (int32_t j = 0; j < r.rh(); ++j) {
    std::memcpy(OutPixel(out, r, 0, j), InPixel(in, r, r.x1, int64_t{r.y1} + j), static_cast<size_t>(r.rw()) * 4);
  }
}

// Works on a copy in the result, so later blocks reshuffle what earlier ones moved. Each pass
// takes two units of p; below 2 the result is a plain copy.
void FilterShuffle(uint8_t* out, const uint8_t* in, const FilterRect& r, int32_t p) {
  FilterCopy(out, in, r);
  const int32_t passes = p / 2;
  // Blocks are placed in CG coordinates; the result holds the rectangle from (x1, y1).
  auto inside = [&](int64_t bx, int64_t by) { return bx >= r.x1 && by >= r.y1 && bx < r.x2 && by < r.y2; };
  for (int32_t k = 0; k < passes; ++k) {
    int64_t columns = 0;
    // First sweep, from the top left; pass k starts k pixels further in. The limits bx < x2 and by
    // < y2 leave room for the block's second column and row.
    for (int64_t by = int64_t{r.y1} + k; by < r.y2; by += 2) {
      int64_t a = 0;
      for (int64_t bx = int64_t{r.x1} + k; bx < r.x2; bx += 2, ++a) ShuffleBlock(out, r, bx - r.x1, by - r.y1);
      columns = a;
    }
    // Second sweep, from the bottom right, with as many blocks per row as the first; inside()
    // drops those that would start left of the rectangle.
    for (int64_t by = int64_t{r.y2} - 1; by >= int64_t{r.y1} + k; by -= 2) {
      for (int64_t a = 0; a < columns; ++a) {
        const int64_t bx = int64_t{r.x2} - 1 - k - 2 * a;
        if (inside(bx, by)) ShuffleBlock(out, r, bx - r.x1, by - r.y1);
      }
    }
  }
}

// Columns are mirrored about the middle of the whole CG, not of the rectangle: with width 10, x1 =
// 2 and x2 = 4 the result shows columns 7, 6, 5.
void FilterMirror(uint8_t* out, const uint8_t* in, const FilterRect& r) {
  for (int32_t j = 0; j < r.rh(); ++j) {
    uint8_t* d = OutPixel(out, r, 0, j);
    for (int32_t i = 0; i < r.rw(); ++i, d += 4) {
      std::memcpy(d, InPixel(in, r, int64_t{r.width} - 1 - (int64_t{r.x1} + i), int64_t{r.y1} + j), 4);
    }
  }
}

// Each byte of p steers one channel, 128 being neutral. Above it a value moves towards 255, below
// it towards 0: 100 becomes 100 + 64 * 155 / 128 = 177 at level 192, and 100 - 100 * 64 / 128 = 50
// at level 64.
void FilterColorBalance(uint8_t* out, const uint8_t* in, const FilterRect& r, int32_t p) {
  uint8_t table[3][256];
  for (int c = 0; c < 3; ++c) {
    const int32_t level = (p >> (8 * c)) & 0xFF;  // blue, green, red
    const int32_t up = std::max(level - 128, 0), dn = std::max(128 - level, 0);
    for (int32_t v = 0; v < 256; ++v) table[c][v] = Clamp255(v + up * (255 - v) / 128 - v * dn / 128);
  }
  MapColours(out, in, r, [&](uint8_t* d, const uint8_t* s) {
    for (int c = 0; c < 3; ++c) d[c] = table[c][s[c]];
  });
}

void FilterMosaic(uint8_t* out, const uint8_t* in, const FilterRect& r, int32_t p) {
  const int64_t s = std::max(p, 1);
  // Steps back from about the middle of the range to the first grid line not before lo. For 0..9
  // and s = 4 it goes from 5 to 1, giving blocks 0, 1..4, 5..8 and 9. If the middle already lies
  // before lo, the blocks simply start at lo.
  auto grid = [&](int64_t lo, int64_t hi) {
    int64_t g = (hi + 1) / 2;
    while (g - s >= lo) g -= s;
    return g;
  };
  const int64_t gx = grid(r.x1, r.x2), gy = grid(r.y1, r.y2);
  // Block edges: the rectangle's start, then gx + k s (the strip before gx is a narrower block).
  auto next_edge = [&](int64_t start, int64_t g) { return start < g ? g : start + s; };
  for (int64_t by = r.y1; by <= r.y2; by = next_edge(by, gy)) {
    // ey and ex are exclusive ends, so the cap is one past the inclusive corner and the last block
    // may be smaller.
    const int64_t ey = std::min<int64_t>(next_edge(by, gy), int64_t{r.y2} + 1);
    for (int64_t bx = r.x1; bx <= r.x2; bx = next_edge(bx, gx)) {
      const int64_t ex = std::min<int64_t>(next_edge(bx, gx), int64_t{r.x2} + 1);
      uint64_t sum[3] = {0, 0, 0};
      for (int64_t y = by; y < ey; ++y) {
        for (int64_t x = bx; x < ex; ++x) {
          const uint8_t* q = InPixel(in, r, x, y);
          sum[0] += q[0];
          sum[1] += q[1];
          sum[2] += q[2];
        }
      }
      const uint64_t n = static_cast<uint64_t>((ey - by) * (ex - bx));
      for (int64_t y = by; y < ey; ++y) {
        for (int64_t x = bx; x < ex; ++x) {
          uint8_t* d = OutPixel(out, r, x - r.x1, y - r.y1);
          for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(sum[c] / n);
          d[3] = InPixel(in, r, x, y)[3];
        }
      }
    }
  }
}

void FilterNegative(uint8_t* out, const uint8_t* in, const FilterRect& r) {
  MapColours(out, in, r, [](uint8_t* d, const uint8_t* s) {
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(255 - s[c]);
  });
}

// Below 128 each channel moves towards the mean g, reaching it at p = 0; from 128 up it moves away
// from g.
void FilterSaturation(uint8_t* out, const uint8_t* in, const FilterRect& r, int32_t p) {
  MapColours(out, in, r, [&](uint8_t* d, const uint8_t* s) {
    const int32_t g = (s[0] + s[1] + s[2]) / 3;
    if (p < 128) {
      const int32_t k = 128 - p;
      for (int c = 0; c < 3; ++c) d[c] = Clamp255(s[c] + (((g - s[c]) * k) >> 7));
      return;
    }
    // One common factor k serves all three channels, cut down until none leaves 0..255, so their
    // proportions around g hold. For (200, 100, 60) and p = 255, g is 120 and k starts at 127; 200
    // would reach 279, so k drops to 55 * 128 / 80 = 88 and the result is (255, 86, 18).
    const int32_t first = p - 128;
    int32_t k = first;
    for (int c = 0; c < 3; ++c) {
      const int32_t dv = s[c] - g;
      if (dv == 0) continue;
      const int32_t moved = s[c] + ((first * dv) >> 7);
      if (moved > 255) k = std::min(k, ((255 - s[c]) * 128) / dv);
      if (moved < 0) k = std::min(k, (-128 * s[c]) / dv);
    }
    for (int c = 0; c < 3; ++c) d[c] = Clamp255(s[c] + (((s[c] - g) * k) >> 7));
  });
}

// Rows are reversed within the rectangle, so result row 0 is CG row y2.
void FilterFlip(uint8_t* out, const uint8_t* in, const FilterRect& r) {
  for (int32_t j = 0; j < r.rh(); ++j) {
    std::memcpy(OutPixel(out, r, 0, j), InPixel(in, r, r.x1, int64_t{r.y2} - j), static_cast<size_t>(r.rw()) * 4);
  }
}

void FilterSepia(uint8_t* out, const uint8_t* in, const FilterRect& r) {
  MapColours(out, in, r, [](uint8_t* d, const uint8_t* s) {
    // The weights add up to 1024, so y20 is the grey value with 20 fraction bits. A grey of 100
    // comes out as red 117, green 99 and blue 55.
    const int64_t y20 = (306 * int64_t{s[2]} + 601 * int64_t{s[1]} + 117 * int64_t{s[0]}) * 1024;
    d[2] = static_cast<uint8_t>(std::clamp<int64_t>((y20 + 18748416) >> 20, 0, 255));
    d[1] = static_cast<uint8_t>(std::clamp<int64_t>((y20 - 287585) >> 20, 0, 255));
    d[0] = static_cast<uint8_t>(std::clamp<int64_t>((y20 - 46347025) >> 20, 0, 255));
  });
}

void FilterThreshold(uint8_t* pixels, const FilterRect& r, int32_t p) {
  // Comparing the sum with 3 * p tests the mean without a rounding division. At p = 128 a sum of
  // 384 turns white and 383 black; alpha is kept.
  const int64_t level = 3 * int64_t{p};
  for (int64_t y = r.y1; y <= r.y2; ++y) {
    uint8_t* d = pixels + (y * r.width + r.x1) * 4;
    for (int32_t i = 0; i < r.rw(); ++i, d += 4) {
      const uint8_t v = int64_t{d[0]} + d[1] + d[2] >= level ? 255 : 0;
      d[0] = d[1] = d[2] = v;
    }
  }
}

void FilterFill(uint8_t* pixels, const FilterRect& r, int32_t p, CgRecord* record, int32_t fill_mode) {
  if (fill_mode < 1 || fill_mode > 3) return;
  const uint32_t v = static_cast<uint32_t>(p);
  // Mode 1 forces the top byte to 255, while mode 3 takes alpha from the top byte of p. Mode 2
  // uses just the low byte of p, as alpha.
  const uint32_t pixel = fill_mode == 1 ? (0xFF000000u | (v & 0xFFFFFFu)) : v;
  for (int64_t y = r.y1; y <= r.y2; ++y) {
    uint8_t* d = pixels + (y * r.width + r.x1) * 4;
    for (int32_t i = 0; i < r.rw(); ++i, d += 4) {
      if (fill_mode == 2) {
        d[3] = static_cast<uint8_t>(v & 0xFF);
      } else {
        std::memcpy(d, &pixel, 4);
      }
    }
  }
  if (fill_mode == 1) return;
  const uint8_t alpha = fill_mode == 2 ? static_cast<uint8_t>(v & 0xFF) : static_cast<uint8_t>(v >> 24);
  const bool whole = r.x1 == 0 && r.y1 == 0 && r.x2 == r.width - 1 && r.y2 == r.height - 1;
  record->has_alpha = alpha == 255 && whole ? 0 : 1;
}

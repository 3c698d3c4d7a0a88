// The SIMD kernel set: SSE2 on 8-byte groups (two pixels; 16 bytes per step where the groups are
// independent), the bytes or pixels that do not fill a group finished one by one.
#include <algorithm>
#include <cstring>

#include "graphics/pixel_kernel_formulas.h"
#include "graphics/pixel_kernels.h"
#include "graphics/pixel_kernels_shared.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

using kernel_formula::Lerp;

inline bool Misaligned8(const uint8_t* p) { return (reinterpret_cast<uintptr_t>(p) & 7) != 0; }

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void Store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Lo16(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i Hi16(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }

// Each pixel's alpha word copied into its four words.
inline __m128i BroadcastAlpha(__m128i words) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, 0xFF), 0xFF);
}

// Runs `op` (16-bit words of two pixels of dst and src -> result words) over the whole 8-byte groups
// of [begin, end) and returns where the groups end.
template <class Op>
inline int32_t ForGroups(uint8_t* dst, const uint8_t* src, int32_t begin, int32_t nbytes, Op op) {
  const int32_t end = begin + ((nbytes - begin) & ~7);
  int32_t i = begin;
  for (; i + 16 <= end; i += 16) {
    const __m128i d = Load16(dst + i), s = Load16(src + i);
    Store16(dst + i, _mm_packus_epi16(op(Lo16(d), Lo16(s)), op(Hi16(d), Hi16(s))));
  }
  if (i < end) {
    const __m128i r = op(Lo16(Load8(dst + i)), Lo16(Load8(src + i)));
    Store8(dst + i, _mm_packus_epi16(r, r));
    i += 8;
  }
  return i;
}

// Byte-wise operation over whole groups (no widening).
template <class Op>
inline int32_t ForGroupsBytes(uint8_t* dst, const uint8_t* src, int32_t nbytes, Op op) {
  const int32_t end = nbytes & ~7;
  int32_t i = 0;
  for (; i + 16 <= end; i += 16) Store16(dst + i, op(Load16(dst + i), Load16(src + i)));
  if (i < end) {
    Store8(dst + i, op(Load8(dst + i), Load8(src + i)));
    i += 8;
  }
  return i;
}

// (d * (256 - a) + s * a) >> 8 equals d + (((s - d) * a) >> 8) for a in 0..256 and fits 16 bits.
inline __m128i LerpWords(__m128i d, __m128i s, __m128i a, __m128i inverse_a) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, inverse_a), _mm_mullo_epi16(s, a)), 8);
}

void SimdFillPixels(uint8_t* dst, int32_t nbytes, uint32_t pixel) {
  const __m128i v = _mm_set1_epi32(static_cast<int32_t>(pixel));
  int32_t i = 0;
  for (; i + 16 <= nbytes; i += 16) Store16(dst + i, v);
  for (; i + 4 <= nbytes; i += 4) std::memcpy(dst + i, &pixel, 4);
}

void SimdLerpConst(uint8_t* dst, const uint8_t* src, int32_t a, int32_t nbytes) {
  int32_t i = 0;
  if (a == 128) {
    for (; i < nbytes && Misaligned8(dst + i); ++i) dst[i] = Lerp(dst[i], src[i], a);
    const int32_t end = i + ((nbytes - i) & ~7);
    for (; i + 16 <= end; i += 16) Store16(dst + i, _mm_avg_epu8(Load16(dst + i), Load16(src + i)));
    if (i < end) {
      Store8(dst + i, _mm_avg_epu8(Load8(dst + i), Load8(src + i)));
      i += 8;
    }
  } else if (a >= 0 && a <= 256) {
    const __m128i wa = _mm_set1_epi16(static_cast<int16_t>(a));
    const __m128i wi = _mm_set1_epi16(static_cast<int16_t>(256 - a));
    i = ForGroups(dst, src, 0, nbytes, [&](__m128i d, __m128i s) { return LerpWords(d, s, wa, wi); });
  }
  for (; i < nbytes; ++i) dst[i] = Lerp(dst[i], src[i], a);
}

// Bit i set in the mask of each pixel of four whose alpha byte equals `value`.
inline int AlphaMatches(__m128i pixels, __m128i value) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(pixels, value)) & 0x8888;
}

// Whole-group blend of slots 5 and 6 with per-pixel weights `w` (words): min(255, ((s * w) >> 8) +
// ((d * (255 - w)) >> 8)); the pack saturates.
inline __m128i WeightedWords(__m128i d, __m128i s, __m128i w) {
  return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, w), 8),
                       _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), w)), 8));
}

void SimdAlphaLerp(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  int32_t i = 0;
  for (; i + 4 <= nbytes && Misaligned8(dst + i); i += 4) kernel_formula::AlphaLerpPixel(dst + i, src + i);
  const int32_t end = i + ((nbytes - i) & ~7);
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1), one = _mm_set1_epi8(1);
  for (; i + 16 <= end; i += 16) {
    const __m128i s = Load16(src + i);
    // (x * 255) >> 8 is x - 1 for x >= 1: opaque pixels give s - 1, transparent ones d - 1.
    if (AlphaMatches(s, ones) == 0x8888) {
      Store16(dst + i, _mm_subs_epu8(s, one));
      continue;
    }
    const __m128i d = Load16(dst + i);
    if (AlphaMatches(s, zero) == 0x8888) {
      Store16(dst + i, _mm_subs_epu8(d, one));
      continue;
    }
    const __m128i slo = Lo16(s), shi = Hi16(s);
    Store16(dst + i, _mm_packus_epi16(WeightedWords(Lo16(d), slo, BroadcastAlpha(slo)),
                                      WeightedWords(Hi16(d), shi, BroadcastAlpha(shi))));
  }
  if (i < end) {
    const __m128i s = Lo16(Load8(src + i));
    const __m128i r = WeightedWords(Lo16(Load8(dst + i)), s, BroadcastAlpha(s));
    Store8(dst + i, _mm_packus_epi16(r, r));
    i += 8;
  }
  for (; i + 4 <= nbytes; i += 4) kernel_formula::AlphaLerpPixel(dst + i, src + i);
}

void SimdAlphaLerpOpacity(uint8_t* dst, const uint8_t* src, int32_t opacity, int32_t nbytes) {
  int32_t i = 0;
  for (; i + 4 <= nbytes && Misaligned8(dst + i); i += 4) {
    kernel_formula::AlphaLerpOpacityPixel(dst + i, src + i, opacity);
  }
  const int32_t end = i + ((nbytes - i) & ~7);
  const __m128i op = _mm_set1_epi16(static_cast<int16_t>(opacity));
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
  // A transparent pixel has weight (0 * opacity) >> 8 = 0 and gives (d * 255) >> 8, that is d - 1.
  auto weights = [&](__m128i s) { return _mm_srli_epi16(_mm_mullo_epi16(BroadcastAlpha(s), op), 8); };
  for (; i + 16 <= end; i += 16) {
    const __m128i s = Load16(src + i), d = Load16(dst + i);
    if (AlphaMatches(s, zero) == 0x8888) {
      Store16(dst + i, _mm_subs_epu8(d, one));
      continue;
    }
    const __m128i slo = Lo16(s), shi = Hi16(s);
    Store16(dst + i, _mm_packus_epi16(WeightedWords(Lo16(d), slo, weights(slo)),
                                      WeightedWords(Hi16(d), shi, weights(shi))));
  }
  if (i < end) {
    const __m128i s = Lo16(Load8(src + i));
    const __m128i r = WeightedWords(Lo16(Load8(dst + i)), s, weights(s));
    Store8(dst + i, _mm_packus_epi16(r, r));
    i += 8;
  }
  for (; i + 4 <= nbytes; i += 4) kernel_formula::AlphaLerpOpacityPixel(dst + i, src + i, opacity);
}

// d + ((s * w) >> 8) - ((d * w) >> 8) with w the byte's own ramp weight.
inline __m128i MaskRampWords(__m128i d, __m128i s, __m128i m, __m128i h, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  __m128i w = _mm_add_epi16(_mm_mullo_epi16(m, h), c);
  w = _mm_min_epi16(_mm_max_epi16(w, zero), _mm_set1_epi16(255));
  w = _mm_add_epi16(w, _mm_set1_epi16(1));
  return _mm_sub_epi16(_mm_add_epi16(d, _mm_srli_epi16(_mm_mullo_epi16(s, w), 8)),
                       _mm_srli_epi16(_mm_mullo_epi16(d, w), 8));
}

void SimdMaskLerp(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t level, int32_t softness,
                  int32_t nbytes) {
  if (softness == 256) {
    for (int32_t i = 0; i + 4 <= nbytes; i += 4) kernel_formula::MaskLerpPixel(dst + i, src + i, mask + i);
    return;
  }
  const int32_t h = softness >> 1;
  const int64_t c = int64_t{level} * (1 + h) - int64_t{128} * softness;
  const int32_t grouped = nbytes & ~7;
  int32_t i = 0;
  if (h >= 0 && h <= 127) {
    // m * h stays within 0..32385, so c held in -32768..255 gives the same clamped weights in 16 bits.
    const __m128i hv = _mm_set1_epi16(static_cast<int16_t>(h));
    const __m128i cv = _mm_set1_epi16(static_cast<int16_t>(std::clamp<int64_t>(c, -32768, 255)));
    // Mask bytes up to `hidden` weigh 1 (the byte stays), from `shown` on 256 (it becomes s); most
    // of a rule lies in one of the two.
    int64_t hidden = -1, shown = 256;
    if (h == 0) {
      if (c <= 0) hidden = 255;
      if (c >= 255) shown = 0;
    } else {
      hidden = c > 0 ? -1 : std::min<int64_t>(255, -c / h);
      shown = std::max<int64_t>(0, (255 - c + h - 1) / h);
    }
    const bool use_hidden = hidden >= 0, use_shown = shown <= 255;
    const __m128i hidden_v = _mm_set1_epi8(static_cast<char>(use_hidden ? hidden : 0));
    const __m128i shown_v = _mm_set1_epi8(static_cast<char>(use_shown ? shown : 0));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= grouped; i += 16) {
      const __m128i m = Load16(mask + i);
      if (use_hidden && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(m, hidden_v), zero)) == 0xFFFF) continue;
      const __m128i s = Load16(src + i);
      if (use_shown && _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(shown_v, m), zero)) == 0xFFFF) {
        Store16(dst + i, s);
        continue;
      }
      const __m128i d = Load16(dst + i);
      Store16(dst + i, _mm_packus_epi16(MaskRampWords(Lo16(d), Lo16(s), Lo16(m), hv, cv),
                                        MaskRampWords(Hi16(d), Hi16(s), Hi16(m), hv, cv)));
    }
    if (i < grouped) {
      const __m128i r = MaskRampWords(Lo16(Load8(dst + i)), Lo16(Load8(src + i)), Lo16(Load8(mask + i)), hv, cv);
      Store8(dst + i, _mm_packus_epi16(r, r));
      i += 8;
    }
  } else {
    for (; i < grouped; ++i) {
      const int64_t w = std::clamp<int64_t>(int64_t{mask[i]} * h + c, 0, 255) + 1;
      const int d = dst[i], s = src[i];
      dst[i] = static_cast<uint8_t>(d + ((s * w) >> 8) - ((d * w) >> 8));
    }
  }
  for (; i < nbytes; ++i) dst[i] = kernel_formula::MaskLerpByte(dst[i], src[i], mask[i]);
}

void SimdLerp3(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t t, int32_t nbytes) {
  const int32_t grouped = nbytes & ~7;
  int32_t i = 0;
  if (t == 128) {
    for (; i + 16 <= grouped; i += 16) Store16(out + i, _mm_avg_epu8(Load16(a + i), Load16(b + i)));
    if (i < grouped) {
      Store8(out + i, _mm_avg_epu8(Load8(a + i), Load8(b + i)));
      i += 8;
    }
  } else if (t >= 0 && t <= 256) {
    const __m128i wt = _mm_set1_epi16(static_cast<int16_t>(t));
    const __m128i wi = _mm_set1_epi16(static_cast<int16_t>(256 - t));
    for (; i + 16 <= grouped; i += 16) {
      const __m128i av = Load16(a + i), bv = Load16(b + i);
      Store16(out + i, _mm_packus_epi16(LerpWords(Lo16(av), Lo16(bv), wt, wi), LerpWords(Hi16(av), Hi16(bv), wt, wi)));
    }
    if (i < grouped) {
      const __m128i r = LerpWords(Lo16(Load8(a + i)), Lo16(Load8(b + i)), wt, wi);
      Store8(out + i, _mm_packus_epi16(r, r));
      i += 8;
    }
  }
  for (; i < nbytes; ++i) out[i] = Lerp(a[i], b[i], t);
}

void SimdMultiply(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  const int32_t whole = nbytes & ~3;
  const __m128i one = _mm_set1_epi16(1);
  int32_t i = ForGroups(dst, src, 0, whole, [&](__m128i d, __m128i s) {
    return _mm_srli_epi16(_mm_mullo_epi16(d, _mm_add_epi16(s, one)), 8);
  });
  for (; i < whole; ++i) dst[i] = static_cast<uint8_t>((dst[i] * (src[i] + 1)) >> 8);
  for (; i < nbytes; ++i) dst[i] = static_cast<uint8_t>(kernel_formula::Div255(src[i] * dst[i]));
}

void SimdScreen(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  int32_t i = ForGroups(dst, src, 0, nbytes, [](__m128i d, __m128i s) {
    return _mm_sub_epi16(_mm_add_epi16(s, d), _mm_srli_epi16(_mm_mullo_epi16(d, s), 8));
  });
  for (; i < nbytes; ++i) dst[i] = kernel_formula::ScreenByte(dst[i], src[i]);
}

void SimdMax(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  int32_t i = ForGroupsBytes(dst, src, nbytes, [](__m128i d, __m128i s) { return _mm_max_epu8(d, s); });
  for (; i < nbytes; ++i) dst[i] = std::max(dst[i], src[i]);
}

void SimdMin(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  int32_t i = ForGroupsBytes(dst, src, nbytes, [](__m128i d, __m128i s) { return _mm_min_epu8(d, s); });
  for (; i < nbytes; ++i) dst[i] = std::min(dst[i], src[i]);
}

void SimdBoxAverage2x2(uint8_t* dst, const uint8_t* src, int32_t src_row_pixels, int32_t count) {
  const uint8_t* below = src + static_cast<int64_t>(src_row_pixels) * 4;
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const int64_t p = int64_t{i} * 8;
    const __m128 v0 = _mm_castsi128_ps(_mm_avg_epu8(Load16(src + p), Load16(below + p)));
    const __m128 v1 = _mm_castsi128_ps(_mm_avg_epu8(Load16(src + p + 16), Load16(below + p + 16)));
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1)));
    Store16(dst + int64_t{i} * 4, _mm_avg_epu8(even, odd));
  }
  if (i + 2 <= count) {
    const int64_t p = int64_t{i} * 8;
    const __m128 v = _mm_castsi128_ps(_mm_avg_epu8(Load16(src + p), Load16(below + p)));
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 3, 1)));
    Store8(dst + int64_t{i} * 4, _mm_avg_epu8(even, odd));
    i += 2;
  }
  // A last single output pixel takes the plain average.
  for (; i < count; ++i) {
    for (int c = 0; c < 4; ++c) {
      const int64_t p = int64_t{i} * 8 + c;
      dst[i * 4 + c] = static_cast<uint8_t>((src[p] + src[p + 4] + below[p] + below[p + 4]) >> 2);
    }
  }
}

}  // namespace

const PixelKernelTable SimdPixelKernels = {
    KernelZeroFill,     KernelFillBytes,     SimdFillPixels,       KernelCopy,
    SimdLerpConst,      SimdAlphaLerp,       SimdAlphaLerpOpacity, SimdMaskLerp,
    SimdLerp3,          KernelAddSaturate,   KernelAddScaled,      KernelSubtract,
    SimdMultiply,       SimdScreen,          KernelScreenOpacity,  SimdMax,
    SimdMin,            KernelLinearBurn,    KernelLinearLight,    SimdBoxAverage2x2,
    KernelOver,         KernelOverOpacity,   KernelOverDestScale,  KernelOverDestScaleOpacity,
};

#else

// Without SSE2 in the build the processor's features are never reported, so the SIMD set is never
// chosen; it is the plain set.
const PixelKernelTable SimdPixelKernels = PlainPixelKernels;

#endif

// The SIMD kernel set: SSE2 on 8-byte groups (two pixels; 16 bytes per step where the groups are
// independent), the bytes or pixels that do not fill a group finished one by one.
#include <algorithm>
#include <cstring>

#include "graphics/pixel_kernel_formulas.h"
#include "graphics/pixel_kernels.h"
#include "graphics/pixel_kernels_shared.h"
#include "graphics/pixel_kernels_wide.h"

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
inline __m128i BroadcastAlpha(__m128i words) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, 0xFF), 0xFF); }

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
    if (SimdWideVectors) i = WideLerpConst(dst, src, a, 0, nbytes & ~7);
    i = ForGroups(dst, src, i, nbytes, [&](__m128i d, __m128i s) { return LerpWords(d, s, wa, wi); });
  }
  for (; i < nbytes; ++i) dst[i] = Lerp(dst[i], src[i], a);
}

// Bit i set in the mask of each pixel of four whose alpha byte equals `value`.
inline int AlphaMatches(__m128i pixels, __m128i value) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(pixels, value)) & 0x8888;
}

// Bytes widened to words holding byte << 8, so that an unsigned high multiply by a weight gives
// (byte * weight) >> 8 with no shift.
inline __m128i LoShifted(__m128i v) { return _mm_unpacklo_epi8(_mm_setzero_si128(), v); }
inline __m128i HiShifted(__m128i v) { return _mm_unpackhi_epi8(_mm_setzero_si128(), v); }

// Whole-group blend of slots 5 and 6 on shifted words, with per-pixel weights w and 255 - w:
// min(255, ((s * w) >> 8) + ((d * (255 - w)) >> 8)); the pack saturates.
inline __m128i WeightedShifted(__m128i d8, __m128i s8, __m128i w, __m128i inverse_w) {
  return _mm_add_epi16(_mm_mulhi_epu16(s8, w), _mm_mulhi_epu16(d8, inverse_w));
}

// That blend over 16 bytes, with the weights of the low and the high two pixels.
inline __m128i Weighted16(__m128i d, __m128i s, __m128i w_lo, __m128i w_hi) {
  const __m128i full = _mm_set1_epi16(255);
  return _mm_packus_epi16(WeightedShifted(LoShifted(d), LoShifted(s), w_lo, _mm_sub_epi16(full, w_lo)),
                          WeightedShifted(HiShifted(d), HiShifted(s), w_hi, _mm_sub_epi16(full, w_hi)));
}

// The same on the 8 low bytes.
inline __m128i Weighted8(__m128i d, __m128i s, __m128i w) {
  const __m128i r = WeightedShifted(LoShifted(d), LoShifted(s), w, _mm_sub_epi16(_mm_set1_epi16(255), w));
  return _mm_packus_epi16(r, r);
}

void SimdAlphaLerp(uint8_t* dst, const uint8_t* src, int32_t nbytes) {
  int32_t i = 0;
  for (; i + 4 <= nbytes && Misaligned8(dst + i); i += 4) kernel_formula::AlphaLerpPixel(dst + i, src + i);
  const int32_t end = i + ((nbytes - i) & ~7);
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1), one = _mm_set1_epi8(1);
  if (SimdWideVectors) i = WideAlphaLerp(dst, src, i, end);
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
    Store16(dst + i, Weighted16(d, s, BroadcastAlpha(Lo16(s)), BroadcastAlpha(Hi16(s))));
  }
  if (i < end) {
    const __m128i s = Load8(src + i);
    Store8(dst + i, Weighted8(Load8(dst + i), s, BroadcastAlpha(Lo16(s))));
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
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1), one = _mm_set1_epi8(1);
  // Opaque pixels all weigh (255 * opacity) >> 8.
  const __m128i opaque_w = _mm_set1_epi16(static_cast<int16_t>((255 * opacity) >> 8));
  // (sA * opacity) >> 8, as the high half of (sA << 8) * opacity.
  auto weights = [&](__m128i s_shifted) { return _mm_mulhi_epu16(BroadcastAlpha(s_shifted), op); };
  if (SimdWideVectors) i = WideAlphaLerpOpacity(dst, src, opacity, i, end);
  for (; i + 16 <= end; i += 16) {
    const __m128i s = Load16(src + i), d = Load16(dst + i);
    // A transparent pixel has weight (0 * opacity) >> 8 = 0 and gives (d * 255) >> 8, that is d - 1.
    const int transparent = AlphaMatches(s, zero);
    if (transparent == 0x8888) {
      Store16(dst + i, _mm_subs_epu8(d, one));
      continue;
    }
    if (transparent == 0 && AlphaMatches(s, ones) == 0x8888) {
      Store16(dst + i, Weighted16(d, s, opaque_w, opaque_w));
      continue;
    }
    Store16(dst + i, Weighted16(d, s, weights(LoShifted(s)), weights(HiShifted(s))));
  }
  if (i < end) {
    const __m128i s = Load8(src + i);
    Store8(dst + i, Weighted8(Load8(dst + i), s, weights(LoShifted(s))));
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
    const __m128i hidden_on = _mm_set1_epi8(use_hidden ? -1 : 0), shown_on = _mm_set1_epi8(use_shown ? -1 : 0);
    const __m128i zero = _mm_setzero_si128();
    if (SimdWideVectors) {
      const WideMaskRamp ramp{static_cast<int16_t>(h),
                              static_cast<int16_t>(std::clamp<int64_t>(c, -32768, 255)),
                              static_cast<uint8_t>(use_hidden ? hidden : 0),
                              static_cast<uint8_t>(use_shown ? shown : 0),
                              use_hidden,
                              use_shown};
      i = WideMaskLerp(dst, src, mask, ramp, 0, grouped);
    }
    for (; i + 16 <= grouped; i += 16) {
      const __m128i m = Load16(mask + i);
      // Per byte: all ones where the mask byte weighs 1 (hidden) or 256 (shown).
      const __m128i is_hidden = _mm_and_si128(_mm_cmpeq_epi8(_mm_subs_epu8(m, hidden_v), zero), hidden_on);
      const __m128i is_shown = _mm_and_si128(_mm_cmpeq_epi8(_mm_subs_epu8(shown_v, m), zero), shown_on);
      const int hidden_bits = _mm_movemask_epi8(is_hidden);
      if (hidden_bits == 0xFFFF) continue;
      const __m128i s = Load16(src + i);
      const int shown_bits = _mm_movemask_epi8(is_shown);
      if (shown_bits == 0xFFFF) {
        Store16(dst + i, s);
        continue;
      }
      const __m128i d = Load16(dst + i);
      if ((hidden_bits | shown_bits) == 0xFFFF) {
        // Only the two ends of the ramp (a rule's channels often differ, or a pixel holds a
        // one-channel rule): each byte is d or s.
        Store16(dst + i, _mm_or_si128(_mm_and_si128(is_shown, s), _mm_andnot_si128(is_shown, d)));
        continue;
      }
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
  for (; i < count; ++i) kernel_formula::BoxAveragePixel(dst, src, below, i);
}

}  // namespace

const PixelKernelTable SimdPixelKernels = {
    KernelZeroFill, KernelFillBytes,   SimdFillPixels,       KernelCopy,
    SimdLerpConst,  SimdAlphaLerp,     SimdAlphaLerpOpacity, SimdMaskLerp,
    SimdLerp3,      KernelAddSaturate, KernelAddScaled,      KernelSubtract,
    SimdMultiply,   SimdScreen,        KernelScreenOpacity,  SimdMax,
    SimdMin,        KernelLinearBurn,  KernelLinearLight,    SimdBoxAverage2x2,
    KernelOver,     KernelOverOpacity, KernelOverDestScale,  KernelOverDestScaleOpacity,
};

#else

// Without SSE2 in the build the processor's features are never reported, so the SIMD set is never
// chosen; it is the plain set.
const PixelKernelTable SimdPixelKernels = PlainPixelKernels;

#endif

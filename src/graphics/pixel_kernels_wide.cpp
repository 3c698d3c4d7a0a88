// The 32-byte loops of the SIMD set. Only the functions here are built for AVX2 (by attribute, not
// for the whole file), so nothing shared with other files can carry AVX2 code onto a processor
// without it.
#include "graphics/pixel_kernels_wide.h"

#if defined(__x86_64__)
#include <immintrin.h>

// The small helpers carry this attribute as well as the loops, because GCC and Clang refuse to
// inline an AVX2 intrinsic into a function not built for that target.
#define KX_WIDE __attribute__((target("avx2")))

namespace {

KX_WIDE inline __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
KX_WIDE inline void Store32(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
// Unpack and pack work inside each 16-byte lane, so an unpack followed by a pack puts every byte
// back in its place.
KX_WIDE inline __m256i Lo16(__m256i v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
KX_WIDE inline __m256i Hi16(__m256i v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
// Puts each byte in the high half of its word, so that an unsigned high multiply by w yields (v *
// w) >> 8 directly: for v = 200, w = 128, (51200 * 128) >> 16 = 100.
KX_WIDE inline __m256i LoShifted(__m256i v) { return _mm256_unpacklo_epi8(_mm256_setzero_si256(), v); }
KX_WIDE inline __m256i HiShifted(__m256i v) { return _mm256_unpackhi_epi8(_mm256_setzero_si256(), v); }
// Copies word 3 of every four, the alpha of an unpacked pixel, over all four words of that pixel.
KX_WIDE inline __m256i BroadcastAlpha(__m256i words) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(words, 0xFF), 0xFF);
}
// One bit per pixel (bit 3 of each nibble) whose alpha byte equals the byte of `value`.
KX_WIDE inline uint32_t AlphaMatches(__m256i pixels, __m256i value) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(pixels, value))) & 0x88888888u;
}

// Weights must stay in 0..255 or 255 - w would wrap. The two products are truncated separately
// before the sum, so equal inputs can lose one: s = d = 200 with w = 128 gives 100 + 99 = 199.
KX_WIDE inline __m256i Weighted(__m256i d, __m256i s, __m256i w_lo, __m256i w_hi) {
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i lo = _mm256_add_epi16(_mm256_mulhi_epu16(LoShifted(s), w_lo),
                                      _mm256_mulhi_epu16(LoShifted(d), _mm256_sub_epi16(full, w_lo)));
  const __m256i hi = _mm256_add_epi16(_mm256_mulhi_epu16(HiShifted(s), w_hi),
                                      _mm256_mulhi_epu16(HiShifted(d), _mm256_sub_epi16(full, w_hi)));
  return _mm256_packus_epi16(lo, hi);
}

// (d * (256 - a) + s * a) >> 8 equals d + (((s - d) * a) >> 8) for a in 0..256.
KX_WIDE inline __m256i LerpWords(__m256i d, __m256i s, __m256i a, __m256i inverse_a) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, inverse_a), _mm256_mullo_epi16(s, a)), 8);
}

// The ranges of h and c keep m * h + c inside a signed word (at most 255 * 127 + 255 = 32640),
// which the signed min and max rely on. Then w is 1..256, where 1 returns d and 256 returns s
// exactly. With m = 100, h = 2, c = -100, w is 101, and d = 200, s = 40 give 200 + 15 - 78 = 137.
KX_WIDE inline __m256i MaskRampWords(__m256i d, __m256i s, __m256i m, __m256i h, __m256i c) {
  __m256i w = _mm256_add_epi16(_mm256_mullo_epi16(m, h), c);
  w = _mm256_min_epi16(_mm256_max_epi16(w, _mm256_setzero_si256()), _mm256_set1_epi16(255));
  w = _mm256_add_epi16(w, _mm256_set1_epi16(1));
  return _mm256_sub_epi16(_mm256_add_epi16(d, _mm256_srli_epi16(_mm256_mullo_epi16(s, w), 8)),
                          _mm256_srli_epi16(_mm256_mullo_epi16(d, w), 8));
}

}  // namespace

KX_WIDE int32_t WideLerpConst(uint8_t* dst, const uint8_t* src, int32_t a, int32_t begin, int32_t end) {
  const __m256i wa = _mm256_set1_epi16(static_cast<int16_t>(a));
  const __m256i wi = _mm256_set1_epi16(static_cast<int16_t>(256 - a));
  int32_t i = begin;
  // Only whole blocks are taken: from 0 to 100 the loop handles 0, 32 and 64 and returns 96; a
  // range under 32 bytes returns begin untouched.
  for (; i + 32 <= end; i += 32) {
    const __m256i d = Load32(dst + i), s = Load32(src + i);
    Store32(dst + i, _mm256_packus_epi16(LerpWords(Lo16(d), Lo16(s), wa, wi), LerpWords(Hi16(d), Hi16(s), wa, wi)));
  }
  return i;
}

KX_WIDE int32_t WideAlphaLerp(uint8_t* dst, const uint8_t* src, int32_t begin, int32_t end) {
  const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi8(-1), one = _mm256_set1_epi8(1);
  int32_t i = begin;
  for (; i + 32 <= end; i += 32) {
    const __m256i s = Load32(src + i);
    // (x * 255) >> 8 is x - 1 for x >= 1: opaque pixels give s - 1, transparent ones d - 1.
    if (AlphaMatches(s, ones) == 0x88888888u) {
      // The subtraction saturates because a byte of 0 must stay 0, as (0 * 255) >> 8 does. The
      // destination is not read at all here.
      Store32(dst + i, _mm256_subs_epu8(s, one));
      continue;
    }
    const __m256i d = Load32(dst + i);
    if (AlphaMatches(s, zero) == 0x88888888u) {
      Store32(dst + i, _mm256_subs_epu8(d, one));
      continue;
    }
    Store32(dst + i, Weighted(d, s, BroadcastAlpha(Lo16(s)), BroadcastAlpha(Hi16(s))));
  }
  return i;
}

KX_WIDE int32_t WideAlphaLerpOpacity(uint8_t* dst, const uint8_t* src, int32_t opacity, int32_t begin, int32_t end) {
  const __m256i op = _mm256_set1_epi16(static_cast<int16_t>(opacity));
  const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi8(-1), one = _mm256_set1_epi8(1);
  // The weight of a pixel with alpha 255, computed once: 255 at opacity 256, 127 at opacity 128.
  const __m256i opaque_w = _mm256_set1_epi16(static_cast<int16_t>((255 * opacity) >> 8));
  int32_t i = begin;
  for (; i + 32 <= end; i += 32) {
    const __m256i s = Load32(src + i), d = Load32(dst + i);
    const uint32_t transparent = AlphaMatches(s, zero);
    // Alpha 0 makes the weight 0 at any opacity, so the source term vanishes and d is scaled by
    // 255.
    if (transparent == 0x88888888u) {
      Store32(dst + i, _mm256_subs_epu8(d, one));
      continue;
    }
    if (transparent == 0 && AlphaMatches(s, ones) == 0x88888888u) {
      Store32(dst + i, Weighted(d, s, opaque_w, opaque_w));
      continue;
    }
    // (sA * opacity) >> 8 as the high half of (sA << 8) * opacity.
    Store32(dst + i, Weighted(d, s, _mm256_mulhi_epu16(BroadcastAlpha(LoShifted(s)), op),
                              _mm256_mulhi_epu16(BroadcastAlpha(HiShifted(s)), op)));
  }
  return i;
}

KX_WIDE int32_t WideMaskLerp(uint8_t* dst, const uint8_t* src, const uint8_t* mask, const WideMaskRamp& ramp,
                             int32_t begin, int32_t end) {
  const __m256i hv = _mm256_set1_epi16(ramp.h), cv = _mm256_set1_epi16(ramp.c);
  const __m256i hidden_v = _mm256_set1_epi8(static_cast<char>(ramp.use_hidden ? ramp.hidden : 0));
  const __m256i shown_v = _mm256_set1_epi8(static_cast<char>(ramp.use_shown ? ramp.shown : 0));
  const __m256i hidden_on = _mm256_set1_epi8(ramp.use_hidden ? -1 : 0);
  const __m256i shown_on = _mm256_set1_epi8(ramp.use_shown ? -1 : 0);
  const __m256i zero = _mm256_setzero_si256();
  int32_t i = begin;
  for (; i + 32 <= end; i += 32) {
    const __m256i m = Load32(mask + i);
    // A saturating subtraction leaves 0 exactly when m <= hidden, an unsigned comparison that AVX2
    // lacks as a single instruction. The flag mask is needed because the substitute limit 0 would
    // still match mask bytes of 0.
    const __m256i is_hidden = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_subs_epu8(m, hidden_v), zero), hidden_on);
    const __m256i is_shown = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_subs_epu8(shown_v, m), zero), shown_on);
    const uint32_t hidden_bits = static_cast<uint32_t>(_mm256_movemask_epi8(is_hidden));
    if (hidden_bits == 0xFFFFFFFFu) continue;
    const __m256i s = Load32(src + i);
    const uint32_t shown_bits = static_cast<uint32_t>(_mm256_movemask_epi8(is_shown));
    if (shown_bits == 0xFFFFFFFFu) {
      Store32(dst + i, s);
      continue;
    }
    const __m256i d = Load32(dst + i);
    if ((hidden_bits | shown_bits) == 0xFFFFFFFFu) {
      Store32(dst + i, _mm256_blendv_epi8(d, s, is_shown));
      continue;
    }
    // One in-between byte sends the whole block through the ramp, hidden and shown bytes included,
    // so both limits must agree with h and c for a byte's result not to depend on its neighbours.
    Store32(dst + i, _mm256_packus_epi16(MaskRampWords(Lo16(d), Lo16(s), Lo16(m), hv, cv),
                                         MaskRampWords(Hi16(d), Hi16(s), Hi16(m), hv, cv)));
  }
  return i;
}

#else

// Never called without x86-64 (SimdWideVectors stays 0); each does nothing.
int32_t WideLerpConst(uint8_t*, const uint8_t*, int32_t, int32_t begin, int32_t) { return begin; }
// Returning begin reports that no block was done.
int32_t WideAlphaLerp(uint8_t*, const uint8_t*, int32_t begin, int32_t) { return begin; }
int32_t WideAlphaLerpOpacity(uint8_t*, const uint8_t*, int32_t, int32_t begin, int32_t) { return begin; }
int32_t WideMaskLerp(uint8_t*, const uint8_t*, const uint8_t*, const WideMaskRamp&, int32_t begin, int32_t) {
  return begin;
}

#endif

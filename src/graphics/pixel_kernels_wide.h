// 32-byte (AVX2) loops for the busiest groups of the SIMD set. Each computes exactly what the
// set's 16-byte loop computes, over whole 32-byte blocks of [begin, end), and returns where it
// stopped; the caller finishes the rest. Called only when SimdWideVectors is 1.
#pragma once
#include <cstdint>

// Slot 4, a other than 128: d + (((s - d) * a) >> 8).
int32_t WideLerpConst(uint8_t* dst, const uint8_t* src, int32_t a, int32_t begin, int32_t end);
// Slot 5 groups: min(255, ((s * sA) >> 8) + ((d * (255 - sA)) >> 8)).
int32_t WideAlphaLerp(uint8_t* dst, const uint8_t* src, int32_t begin, int32_t end);
// Slot 6 groups: the same with w = (sA * opacity) >> 8 in place of sA (opacity 0..256).
int32_t WideAlphaLerpOpacity(uint8_t* dst, const uint8_t* src, int32_t opacity, int32_t begin, int32_t end);

// Slot 7 groups at a softness other than 256: w = min(255, max(0, m * h + c)) + 1 per byte, the
// byte becomes d + ((s * w) >> 8) - ((d * w) >> 8). Mask bytes up to `hidden` keep d, from `shown`
// on become s (each only when its flag is set).
struct WideMaskRamp {
  int16_t h;  // 0..127
  int16_t c;  // held to -32768..255
  uint8_t hidden, shown;
  bool use_hidden, use_shown;
};
int32_t WideMaskLerp(uint8_t* dst, const uint8_t* src, const uint8_t* mask, const WideMaskRamp& ramp, int32_t begin,
                     int32_t end);

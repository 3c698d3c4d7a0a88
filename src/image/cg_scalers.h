// The CG scalers of the image toolbox: bicubic, Lanczos-2 and three reduction-only averages. Each
// takes the source rectangle (x, y) .. (r, b) inclusive in whole pixels of a source of sw x sh
// pixels and writes a packed W x H target. Target pixels whose source position lies outside the
// source are transparent black.
#pragma once
#include <cstdint>

// 1 for x = 0, else sin(pi x) / (pi x).
double Sinc(double x);
// 0 when the integer part of |x| exceeds 2, else Sinc(x) * Sinc(x / 2) (not cut off between 2 and 3).
double Lanczos2Kernel(double x);

// 4 x 4 taps with the cubic kernel (method 31).
void ScaleBicubic(uint8_t* dst, const uint8_t* src, int32_t x, int32_t y, int32_t r, int32_t b, int32_t sw, int32_t sh,
                  int32_t w, int32_t h);
// 5 x 5 taps with the Lanczos-2 kernel (method 51).
void ScaleLanczos2(uint8_t* dst, const uint8_t* src, int32_t x, int32_t y, int32_t r, int32_t b, int32_t sw, int32_t sh,
                   int32_t w, int32_t h);

// Reduction only: nothing is written when the target is wider or taller than the rectangle.
// Four bilinear sub-samples (method 41); its last column and last two rows stay transparent black.
void ScaleReduceBilinear4(uint8_t* dst, const uint8_t* src, int32_t x, int32_t y, int32_t r, int32_t b, int32_t sw,
                          int32_t sh, int32_t w, int32_t h);
// Eight samples (method 42).
void ScaleReduceAverage8(uint8_t* dst, const uint8_t* src, int32_t x, int32_t y, int32_t r, int32_t b, int32_t sw,
                         int32_t sh, int32_t w, int32_t h);
// Four samples (method 43): chained rounding averages when SSE is allowed, else a truncated mean.
void ScaleReduceAverage4(uint8_t* dst, const uint8_t* src, int32_t x, int32_t y, int32_t r, int32_t b, int32_t sw,
                         int32_t sh, int32_t w, int32_t h);

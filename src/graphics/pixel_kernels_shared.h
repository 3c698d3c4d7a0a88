// Kernels that both sets share (slots 0, 3, 9, 10, 11, 14, 17, 18, 20 to 23), and the fills that
// give the same bytes in both sets.
#pragma once
#include <cstdint>

// A length of zero or less writes nothing.
void KernelZeroFill(uint8_t* dst, int32_t nbytes);
void KernelFillBytes(uint8_t* dst, int32_t nbytes, int32_t value);
void KernelCopy(uint8_t* dst, const uint8_t* src, int32_t nbytes);
void KernelAddSaturate(uint8_t* dst, const uint8_t* src, int32_t nbytes);
// Whole groups scale s and then saturate; the last bytes saturate first and scale the gain. With d
// = 200, s = 255, k = 128 a group byte becomes 255, a last byte 200 + ((55 * 128) >> 8) = 227.
void KernelAddScaled(uint8_t* dst, const uint8_t* src, int32_t k, int32_t nbytes);
void KernelSubtract(uint8_t* dst, const uint8_t* src, int32_t nbytes);
void KernelScreenOpacity(uint8_t* dst, const uint8_t* src, int32_t opacity, int32_t nbytes);
void KernelLinearBurn(uint8_t* dst, const uint8_t* src, int32_t nbytes);
void KernelLinearLight(uint8_t* dst, const uint8_t* src, int32_t nbytes);
// When both alphas are 0 the weight is 0, so the colour bytes stay and the division table is not
// read.
void KernelOver(uint8_t* dst, const uint8_t* src, int32_t nbytes);
void KernelOverOpacity(uint8_t* dst, const uint8_t* src, int32_t opacity, int32_t nbytes);
void KernelOverDestScale(uint8_t* dst, const uint8_t* src, int32_t k, int32_t nbytes);
void KernelOverDestScaleOpacity(uint8_t* dst, const uint8_t* src, int32_t k, int32_t opacity, int32_t nbytes);

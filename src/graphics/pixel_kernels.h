// Row kernels on runs of 32-bit B, G, R, A pixels, reached through one table filled once at start-up
// with the plain set or the SIMD set. Lengths are byte counts (slot 19: pixel counts), never negative;
// dst is read and written, src and the other runs only read. A kernel touches only the bytes its
// arguments describe and keeps no state.
#pragma once
#include <cstdint>

using KernelFillFn = void (*)(uint8_t* dst, int32_t nbytes);
using KernelFillValueFn = void (*)(uint8_t* dst, int32_t nbytes, int32_t value);
using KernelFillPixelFn = void (*)(uint8_t* dst, int32_t nbytes, uint32_t pixel);
using KernelRowFn = void (*)(uint8_t* dst, const uint8_t* src, int32_t nbytes);
using KernelRowParamFn = void (*)(uint8_t* dst, const uint8_t* src, int32_t param, int32_t nbytes);
using KernelRowMaskFn = void (*)(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t level, int32_t softness,
                                 int32_t nbytes);
using KernelLerp3Fn = void (*)(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t t, int32_t nbytes);
using KernelBoxFn = void (*)(uint8_t* dst, const uint8_t* src, int32_t src_row_pixels, int32_t count);
using KernelRowParam2Fn = void (*)(uint8_t* dst, const uint8_t* src, int32_t k, int32_t opacity, int32_t nbytes);

// The 24 slots, in slot order.
struct PixelKernelTable {
  KernelFillFn KernelZeroFill;                   //  0 every byte := 0
  KernelFillValueFn KernelFillBytes;             //  1 every byte := value & 0xFF
  KernelFillPixelFn KernelFillPixels;            //  2 each whole 32-bit word := pixel
  KernelRowFn KernelCopy;                        //  3
  KernelRowParamFn KernelLerpConst;              //  4 param a, 0..255
  KernelRowFn KernelAlphaLerp;                   //  5 weight sA + 1
  KernelRowParamFn KernelAlphaLerpOpacity;       //  6 param opacity
  KernelRowMaskFn KernelMaskLerp;                //  7 MaskWeightTable (SIMD: level/softness ramp)
  KernelLerp3Fn KernelLerp3;                     //  8 t 1..256
  KernelRowFn KernelAddSaturate;                 //  9
  KernelRowParamFn KernelAddScaled;              // 10 param k
  KernelRowFn KernelSubtract;                    // 11 max(0, s - d)
  KernelRowFn KernelMultiply;                    // 12
  KernelRowFn KernelScreen;                      // 13
  KernelRowParamFn KernelScreenOpacity;          // 14 param opacity
  KernelRowFn KernelMax;                         // 15
  KernelRowFn KernelMin;                         // 16
  KernelRowFn KernelLinearBurn;                  // 17
  KernelRowFn KernelLinearLight;                 // 18
  KernelBoxFn KernelBoxAverage2x2;               // 19 count output pixels
  KernelRowFn KernelOver;                        // 20 onto a destination with alpha
  KernelRowParamFn KernelOverOpacity;            // 21 param opacity
  KernelRowParamFn KernelOverDestScale;          // 22 param k (destination alpha scale)
  KernelRowParam2Fn KernelOverDestScaleOpacity;  // 23
};

// The table every caller uses; empty until SelectPixelKernels runs, then never changed.
extern PixelKernelTable PixelKernels;
// The two sets. On processors without SSE2 support in this build the SIMD set is the plain set (it is
// never chosen there: such builds report no processor features).
extern const PixelKernelTable PlainPixelKernels;
extern const PixelKernelTable SimdPixelKernels;
// 1 when the SIMD set runs its busiest loops 32 bytes at a time (the processor has AVX2); the
// results are the same either way. Set with the table; tests clear it to check the 16-byte loops.
extern uint8_t SimdWideVectors;

struct CpuFeatureFlagsRecord {
  uint8_t mmx;
  uint8_t sse;
  uint8_t sse2;
};
extern CpuFeatureFlagsRecord CpuFeatureFlags;
// 1 plain set, 2 SIMD set through SSE, 3 SIMD set through SSE2; 0 before the choice.
extern uint8_t KernelSetLevel;

// 1 when the processor has the CPUID instruction.
uint8_t CpuidAvailable();
// Fills CpuFeatureFlags (all 0 without CPUID).
void DetectCpuFeatures();
// The level for the given features and the user settings' SSE and SSE2 permissions.
uint8_t ChooseKernelLevel(const CpuFeatureFlagsRecord& features, uint8_t allow_sse, uint8_t allow_sse2);
// Detects the processor features and fills PixelKernels for the permissions (start-up, once).
void SelectPixelKernels(uint8_t allow_sse, uint8_t allow_sse2);
// Fills PixelKernels with the set of a level (1 plain, 2 or 3 SIMD) and records the level.
void InstallPixelKernels(uint8_t level);

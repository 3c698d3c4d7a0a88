// Processor features and the choice of the kernel set.

#include "graphics/pixel_kernels.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

PixelKernelTable PixelKernels = {};
CpuFeatureFlagsRecord CpuFeatureFlags = {};
uint8_t KernelSetLevel = 0;
uint8_t SimdWideVectors = 0;

uint8_t CpuidAvailable() {
#if defined(__x86_64__)
  return 1;  // every x86-64 processor has CPUID (the flags-register test is for older ones)
#else
  return 0;
#endif
}

void DetectCpuFeatures() {
  // Reset first, so both early returns leave every feature off.
  CpuFeatureFlags = {};
  if (!CpuidAvailable()) return;
#if defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid(0, eax, ebx, ecx, edx);
  // Leaf 0 returns the highest supported leaf in eax; leaf 1, which holds the feature bits, is
  // asked for only if it exists.
  if (eax == 0) return;
  __cpuid(1, eax, ebx, ecx, edx);
  CpuFeatureFlags.mmx = (edx >> 23) & 1;
  CpuFeatureFlags.sse = (edx >> 25) & 1;
  CpuFeatureFlags.sse2 = (edx >> 26) & 1;
#endif
}

uint8_t ChooseKernelLevel(const CpuFeatureFlagsRecord& features, uint8_t allow_sse, uint8_t allow_sse2) {
  uint8_t level = (features.sse && allow_sse) ? 2 : 1;
  // Overrides the line above: SSE2 gives 3 even when allow_sse is 0.
  if (features.sse2 && allow_sse2) level = 3;
  return level;
}

void InstallPixelKernels(uint8_t level) {
  // Levels 2 and 3 install the same table; KernelSetLevel keeps them apart.
  PixelKernels = level >= 2 ? SimdPixelKernels : PlainPixelKernels;
  KernelSetLevel = level;
#if defined(__x86_64__)
  // Tied to the level too, so choosing the plain kernels also turns wide vectors off on an AVX2
  // processor.
  SimdWideVectors = level >= 2 && __builtin_cpu_supports("avx2") ? 1 : 0;
#endif
}

void SelectPixelKernels(uint8_t allow_sse, uint8_t allow_sse2) {
  DetectCpuFeatures();
  InstallPixelKernels(ChooseKernelLevel(CpuFeatureFlags, allow_sse, allow_sse2));
}

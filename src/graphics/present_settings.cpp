/*
 * Defines the shared drawing settings with their values at program start.
 */
#include "graphics/present_settings.h"

uint8_t AllowSse = 1;
uint8_t AllowSse2 = 1;
uint8_t ScalingMode = 1;
std::atomic<uint8_t> CpuBilinear{1};
std::atomic<uint8_t> PixelShaderLevel{0};
std::atomic<uint8_t> GpuInUse{0};

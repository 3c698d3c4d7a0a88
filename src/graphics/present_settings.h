// The user's choices of how the CPU path draws, from the user settings: the SIMD kernels it may use
// and how the main window's picture is scaled.
#pragma once
#include <cstdint>

extern uint8_t AllowSse;     // default 1
extern uint8_t AllowSse2;    // default 1
extern uint8_t ScalingMode;  // 0 unscaled, 1 fit, 2 cover, 3 stretch (default 1)
extern uint8_t CpuBilinear;  // default 1

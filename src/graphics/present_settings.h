// The user's choices of how the game windows are drawn, from the user settings: the SIMD kernels the
// CPU path may use, how the main window's picture is scaled, and whether the GPU path shows it.
#pragma once
#include <atomic>
#include <cstdint>

extern uint8_t AllowSse;     // default 1
extern uint8_t AllowSse2;    // default 1
extern uint8_t ScalingMode;  // 0 unscaled, 1 fit, 2 cover, 3 stretch (default 1)
// Changed by the GPU path's fallback on the GUI thread while the frame thread presents: atomic.
extern std::atomic<uint8_t> CpuBilinear;       // default 1
extern std::atomic<uint8_t> PixelShaderLevel;  // 3 bicubic, 2 sharpened bilinear, else no GPU path (default 0)
extern std::atomic<uint8_t> GpuInUse;          // 1 while the main window is shown by the GPU path (default 0)

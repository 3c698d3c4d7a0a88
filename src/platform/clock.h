// The engine's millisecond clock: a monotonic u32 that wraps every ~49.7 days, and a sleep.
// Tests install their own clock; SleepMs then advances it instead of sleeping.
#pragma once
#include <cstdint>

uint32_t NowMs();
void SleepMs(uint32_t ms);

struct ClockOverride {
  uint32_t (*now)(void* ctx);
  void (*sleep)(void* ctx, uint32_t ms);
  void* ctx;
};
// Installs `c` (null restores the real clock).
void SetClockOverride(const ClockOverride* c);

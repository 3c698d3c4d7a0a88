/*
 * Gives a monotonic millisecond clock and a sleep, both of which go to the override while one is
 * installed; setting null brings the system clock back.
 */
#include "platform/clock.h"

#include <atomic>
#include <ctime>

namespace {
std::atomic<const ClockOverride*> g_override{nullptr};
}

uint32_t NowMs() {
  if (const ClockOverride* o = g_override.load(std::memory_order_acquire)) return o->now(o->ctx);
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Truncation to 32 bits is the clock's contract: it wraps like the multimedia timer.
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void SleepMs(uint32_t ms) {
  if (const ClockOverride* o = g_override.load(std::memory_order_acquire)) {
    o->sleep(o->ctx, ms);
    return;
  }
  timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // A signal can end the sleep early; nanosleep then writes the time left into req, so the loop
  // sleeps only the rest.
  while (nanosleep(&req, &req) != 0) {}
}

void SetClockOverride(const ClockOverride* c) { g_override.store(c, std::memory_order_release); }

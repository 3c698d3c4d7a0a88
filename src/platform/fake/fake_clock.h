// A settable clock for tests: SleepMs advances it instead of sleeping.
#pragma once
#include <atomic>
#include <cstdint>

struct FakeClock {
  std::atomic<uint32_t> now{0};
  std::atomic<uint64_t> slept{0};  // total milliseconds asked of SleepMs
  void Advance(uint32_t ms) { now.fetch_add(ms); }
};

extern FakeClock TheFakeClock;

// Installs the fake clock at `start`; RemoveFakeClock restores the real one.
void InstallFakeClock(uint32_t start);
void RemoveFakeClock();

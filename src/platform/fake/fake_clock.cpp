/*
 * Serves time from an atomic counter that sleeping moves forward, so waits end at once.
 */
#include "platform/fake/fake_clock.h"

#include "platform/clock.h"

FakeClock TheFakeClock;

namespace {
uint32_t FakeNow(void*) { return TheFakeClock.now.load(); }
void FakeSleep(void*, uint32_t ms) {
  TheFakeClock.slept.fetch_add(ms);
  // Wraps at 32 bits: 0xFFFFFFF0 plus 32 ms gives 16.
  TheFakeClock.now.fetch_add(ms);
}
const ClockOverride kFake = {FakeNow, FakeSleep, nullptr};
}  // namespace

void InstallFakeClock(uint32_t start) {
  TheFakeClock.now.store(start);
  TheFakeClock.slept.store(0);
  SetClockOverride(&kFake);
}

void RemoveFakeClock() { SetClockOverride(nullptr); }

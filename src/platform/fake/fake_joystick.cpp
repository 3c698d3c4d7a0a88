/*
 * Simulates joysticks with two copies of their state under one lock: what the test set, and what
 * the engine last saw. Set and Unplug change only the first, Update copies it to the second, and
 * Read answers from the second. Updates and reads have no effect until Start has succeeded.
 */
#include "platform/fake/fake_joystick.h"

#include <algorithm>

FakeJoysticks TheFakeJoysticks;

void FakeJoysticks::Set(int32_t slot, uint32_t x, uint32_t y, uint32_t buttons) {
  std::lock_guard<std::mutex> g(lock);
  plugged[slot] = true;
  set[slot] = {x, y, buttons};
}

void FakeJoysticks::Unplug(int32_t slot) {
  std::lock_guard<std::mutex> g(lock);
  plugged[slot] = false;
}

namespace {

FakeJoysticks& Sticks(void* ctx) { return *static_cast<FakeJoysticks*>(ctx); }

int32_t Start(void* ctx) {
  FakeJoysticks& j = Sticks(ctx);
  std::lock_guard<std::mutex> g(j.lock);
  // With a start_result of 0 the fake stays stopped, so Read keeps answering -1.
  j.started = j.start_result != 0;
  return j.start_result;
}

void Stop(void* ctx) {
  FakeJoysticks& j = Sticks(ctx);
  std::lock_guard<std::mutex> g(j.lock);
  j.started = false;
  // Without this, a Read after a restart but before the first Update would report the devices of
  // the earlier run.
  std::fill(std::begin(j.seen_plugged), std::end(j.seen_plugged), false);
}

void Update(void* ctx) {
  FakeJoysticks& j = Sticks(ctx);
  std::lock_guard<std::mutex> g(j.lock);
  if (!j.started) return;
  ++j.updates;
  std::copy(std::begin(j.plugged), std::end(j.plugged), std::begin(j.seen_plugged));
  std::copy(std::begin(j.set), std::end(j.set), std::begin(j.seen));
}

int Read(void* ctx, int32_t slot, JoystickReading* out) {
  FakeJoysticks& j = Sticks(ctx);
  std::lock_guard<std::mutex> g(j.lock);
  if (!j.started || !j.seen_plugged[slot]) return -1;
  *out = j.seen[slot];
  return 0;
}

const JoystickBackend kFakeJoysticks = {Start, Stop, Update, Read, &TheFakeJoysticks};

}  // namespace

void InstallFakeJoysticks() {
  {
    std::lock_guard<std::mutex> g(TheFakeJoysticks.lock);
    TheFakeJoysticks.start_result = kJoystickSlots;
    TheFakeJoysticks.started = false;
    TheFakeJoysticks.updates = 0;
    std::fill(std::begin(TheFakeJoysticks.plugged), std::end(TheFakeJoysticks.plugged), false);
    std::fill(std::begin(TheFakeJoysticks.seen_plugged), std::end(TheFakeJoysticks.seen_plugged), false);
  }
  SetJoystickBackend(&kFakeJoysticks);
}

void RemoveFakeJoysticks() { SetJoystickBackend(nullptr); }

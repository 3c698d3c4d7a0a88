// Scripted joysticks for tests: a test plugs devices into slots and sets their readings; the engine
// sees a change at its next JoystickUpdate, as it would see a real device.
#pragma once
#include <cstdint>
#include <mutex>

#include "platform/joystick.h"

struct FakeJoysticks {
  std::mutex lock;
  int32_t start_result = kJoystickSlots;  // what JoystickStart answers (0: joysticks cannot be used)
  bool started = false;
  int32_t updates = 0;  // JoystickUpdate calls while started
  // What the test set, and what the engine saw at its last update.
  bool plugged[kJoystickSlots] = {};
  JoystickReading set[kJoystickSlots] = {};
  bool seen_plugged[kJoystickSlots] = {};
  JoystickReading seen[kJoystickSlots] = {};

  // Plugs a device into `slot` (if it is not in yet) and sets its reading.
  void Set(int32_t slot, uint32_t x, uint32_t y, uint32_t buttons);
  // Pulls the device in `slot` out.
  void Unplug(int32_t slot);
};

extern FakeJoysticks TheFakeJoysticks;

// Installs the fake with no device; RemoveFakeJoysticks restores the default (no joysticks).
void InstallFakeJoysticks();
void RemoveFakeJoysticks();

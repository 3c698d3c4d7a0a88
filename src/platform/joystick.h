// Joysticks: 16 slots. A device that arrives takes the lowest free slot and keeps it until it is
// removed. Positions read as Windows joysticks report them: 0 to 65535 with a resting stick at 32767
// on each axis, Y growing downwards. Any one thread at a time (the frame step polls).
//
// The free functions go to the installed backend (SDL's joysticks, installed by the shell before it
// starts joysticks; a fake in tests). Without one joysticks cannot be used.
#pragma once
#include <cstdint>

constexpr int32_t kJoystickSlots = 16;

struct JoystickReading {
  uint32_t x;
  uint32_t y;
  uint32_t buttons;  // bit b: button b + 1 held (the first 32 buttons)
};

// Starts the joystick service. The number of slots (16), or 0 when joysticks cannot be used.
int32_t JoystickStart();
// Stops it and closes every device.
void JoystickStop();
// Takes in arrivals, removals and new positions; once before the slots are read.
void JoystickUpdate();
// Reads slot `slot`: 0 when a device is in it. -1 when the slot is empty or out of range, and the
// reading is then neutral (centred, no button), so a device pulled out while held does not stay held.
int JoystickRead(int32_t slot, JoystickReading* out);

struct JoystickBackend {
  int32_t (*start)(void* ctx);
  void (*stop)(void* ctx);
  void (*update)(void* ctx);
  // Fills `out` (handed in neutral) for a device in `slot` (in range) and returns 0; -1 for an empty slot.
  int (*read)(void* ctx, int32_t slot, JoystickReading* out);
  void* ctx;
};

// Installs `backend` (null restores the default: no joysticks).
void SetJoystickBackend(const JoystickBackend* backend);
// SDL's joystick subsystem.
const JoystickBackend* SdlJoystickBackend();

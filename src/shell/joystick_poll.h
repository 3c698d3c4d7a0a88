// Joysticks as keys of the key table: 16 slots of four stick directions and 32 buttons each.
#pragma once
#include <cstdint>

#include "script/commands/joystick_keys.h"

#include "platform/joystick.h"

constexpr int32_t kJoystickTableSize = 16;
constexpr uint32_t kJoystickCentre = 32767;

// The last reading of each slot.
extern JoystickReading JoyInfoTable[kJoystickTableSize];
// 1 for each slot that answered the latest poll.
extern uint8_t JoystickConnected[kJoystickTableSize];
// 1 << b for the button b (0 to 31).
extern uint32_t JoyButtonBits[32];
// Joystick slots the engine polls (0 to 16); negative or 0 when there are none.
extern int32_t JoystickCount;

// 1 when joystick slots exist (the count is then at most 16), else 0.
int InitJoysticks();
// Reads every slot below the count into its 36 down bytes and runs their edge handlers. Nothing
// unless JoystickAvailable is set.
void PollJoysticks();
// The first key number of joystick `slot`.
constexpr int32_t JoystickKey(int32_t slot, int32_t offset) {
  return kJoystickFirstKey + kJoystickKeyStride * slot + offset;
}

// Forgets the readings and the count (tests).
void ResetJoysticks();

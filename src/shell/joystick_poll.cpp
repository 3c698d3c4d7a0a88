/*
 * Gives joystick directions and buttons the same key edges as the keyboard and mouse.
 * InitJoysticks comes first, since it sets how many slots a poll visits. Each poll then refreshes
 * the devices, turns a slot's reading into down bytes and runs that slot's edges before going on
 * to the next.
 */
#include "shell/joystick_poll.h"

#include <algorithm>

#include "shell/input_state.h"
#include "shell/startup.h"

JoystickReading JoyInfoTable[kJoystickTableSize];
uint8_t JoystickConnected[kJoystickTableSize];
uint32_t JoyButtonBits[32];
int32_t JoystickCount = 0;

namespace {

void SetDown(int32_t key, bool down) { KeyStateTable.down[key].store(down ? 0x80 : 0, std::memory_order_relaxed); }

void RunEdge(int32_t key) { RunKeyEdge(key, KeyStateTable.down[key].load(std::memory_order_relaxed) >> 7); }

}  // namespace

int InitJoysticks() {
  const int32_t slots = JoystickStart();
  if (slots < 1) {
    // A zero or negative result is kept as the count; PollJoysticks clamps it to 0 and visits no
    // slot.
    JoystickCount = slots;
    return 0;
  }
  JoystickCount = std::min(slots, kJoystickTableSize);
  for (JoystickReading& r : JoyInfoTable) r = {kJoystickCentre, kJoystickCentre, 0};
  for (int b = 0; b < 32; ++b) JoyButtonBits[b] = 1u << b;
  return 1;
}

void PollJoysticks() {
  if (!JoystickAvailable) return;
  std::fill(std::begin(JoystickConnected), std::end(JoystickConnected), 0);
  JoystickUpdate();
  const int32_t count = std::clamp(JoystickCount, 0, kJoystickTableSize);
  for (int32_t j = 0; j < count; ++j) {
    // An empty slot reads centred with no button, so a device pulled out while held lets go.
    JoystickReading& r = JoyInfoTable[j];
    if (JoystickRead(j, &r) == 0) JoystickConnected[j] = 1;
    // A reading exactly at the centre releases both directions of its axis.
    SetDown(JoystickKey(j, 0), r.y < kJoystickCentre);
    SetDown(JoystickKey(j, 1), r.y > kJoystickCentre);
    SetDown(JoystickKey(j, 2), r.x < kJoystickCentre);
    SetDown(JoystickKey(j, 3), r.x > kJoystickCentre);
    // Buttons follow the four directions: button 0 is key 4 of the slot and button 31 is key 35.
    for (int32_t b = 0; b < 32; ++b) SetDown(JoystickKey(j, 4 + b), (r.buttons & JoyButtonBits[b]) != 0);
    for (int32_t k = 0; k < kJoystickKeyStride; ++k) RunEdge(JoystickKey(j, k));
  }
}

void ResetJoysticks() {
  for (JoystickReading& r : JoyInfoTable) r = {kJoystickCentre, kJoystickCentre, 0};
  std::fill(std::begin(JoystickConnected), std::end(JoystickConnected), 0);
  for (int b = 0; b < 32; ++b) JoyButtonBits[b] = 1u << b;
  JoystickCount = 0;
}

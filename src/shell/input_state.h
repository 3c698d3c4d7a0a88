// The key table that scripts and the message text read, updated once per frame step from the down
// bytes that the GUI thread captures and the mouse facts that the window messages record.
#pragma once
#include <atomic>
#include <cstdint>

#include "shell/joystick_poll.h"

constexpr int kKeyCount = 1024;
constexpr int kKeyCodeListSize = 117;

// Pseudo keys.
constexpr int32_t kKeyAny = 0;
constexpr int32_t kKeyMouseLeft = 1, kKeyMouseRight = 2, kKeyMouseMiddle = 4;
constexpr int32_t kKeyWheelAway = 5, kKeyWheelToward = 6, kKeyMouseMoved = 7;

struct KeyStateTableRecord {
  std::atomic<uint8_t> down[kKeyCount];  // bit 7: down this frame
  int8_t state[kKeyCount];               // 0 up, 2 down
  int64_t counter[kKeyCount];            // > 0 frames held, < 0 frames since release
  uint64_t presses[kKeyCount];
};
extern KeyStateTableRecord KeyStateTable;

// The keyboard keys that are updated, in update order.
extern const uint8_t KeyCodeList[kKeyCodeListSize];

using KeyEdgeHandler = void (*)(int32_t key);
// Indexed by state + (down byte >> 7).
extern KeyEdgeHandler KeyEdgeHandlers[4];
void KeyCounterDown(int32_t key);
void KeyCounterPress(int32_t key);
void KeyCounterRelease(int32_t key);
void KeyCounterHeld(int32_t key);
void InstallKeyEdgeHandlers();
// Runs the edge handler of `key` for its down bit `down` (0 or 1) this frame.
void RunKeyEdge(int32_t key, int down);

// Input switches of the input-switch command.
extern uint8_t MouseInputOn;     // default 1
extern uint8_t KeyboardInputOn;  // default 1
extern uint8_t JoystickInputOn;  // default 0

// Written by the window messages on the GUI thread, consumed (and cleared) by the update.
extern std::atomic<uint8_t> MouseMovedByte;  // 0x80 after a mouse move
extern std::atomic<int16_t> WheelDelta;      // latest wheel turn, positive away from the user

// The first active game window, -1 when none is (written by the input capture).
extern std::atomic<int32_t> ActiveWindowIndex;

// Once per frame step, before the script passes: mouse, keyboard and joystick keys, the cursor
// auto-hide, minimised windows, the inactive pause and a pending picture drag.
void UpdateInputState();

// Every key up with counter 0, switches and mouse facts at their defaults (tests).
void ResetInputState();

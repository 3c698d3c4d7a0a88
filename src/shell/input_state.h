// The key table that scripts and the message text read, updated once per frame step from the down
// bytes that the GUI thread captures.
#pragma once
#include <atomic>
#include <cstdint>

constexpr int kKeyCount = 1024;
constexpr int kKeyCodeListSize = 117;

struct KeyStateTableRecord {
  std::atomic<uint8_t> down[kKeyCount];  // bit 7: down this frame; written by the GUI thread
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

// Input switches of the input-switch command.
extern uint8_t MouseInputOn;     // default 1
extern uint8_t KeyboardInputOn;  // default 1
extern uint8_t JoystickInputOn;  // default 0

// The first active game window, -1 when none is (written by the input capture).
extern std::atomic<int32_t> ActiveWindowIndex;
extern int32_t JoystickCount;

// Once per frame step, before the script passes.
void UpdateInputState();
// 1 when joystick slots exist, else 0. No joystick source exists without a window system.
int InitJoysticks();

// Every key up with counter 0, switches at their defaults (tests).
void ResetInputState();

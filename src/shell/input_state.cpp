#include "shell/input_state.h"

#include "script/pause.h"

KeyStateTableRecord KeyStateTable;
KeyEdgeHandler KeyEdgeHandlers[4] = {};
uint8_t MouseInputOn = 1;
uint8_t KeyboardInputOn = 1;
uint8_t JoystickInputOn = 0;
std::atomic<int32_t> ActiveWindowIndex{-1};
int32_t JoystickCount = 0;

const uint8_t KeyCodeList[kKeyCodeListSize] = {
    8,   9,   13,  16,  17,  18,  19,  27,  32,  33,  34,  35,  36,  37,  38,  39,  40,  44,  45,  46,
    47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  65,  66,  67,  68,  69,  70,  71,  72,  73,
    74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  96,  97,  98,
    99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118,
    119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 144, 145, 160,
    161, 162, 163, 164, 165, 186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222, 226,
};

void KeyCounterDown(int32_t key) { KeyStateTable.counter[key] -= 1; }

void KeyCounterPress(int32_t key) {
  KeyStateTable.counter[key] = 1;
  KeyStateTable.state[key] = 2;
  KeyStateTable.presses[key] += 1;
}

void KeyCounterRelease(int32_t key) {
  KeyStateTable.counter[key] = -1;
  KeyStateTable.state[key] = 0;
}

void KeyCounterHeld(int32_t key) { KeyStateTable.counter[key] += 1; }

void InstallKeyEdgeHandlers() {
  KeyEdgeHandlers[0] = KeyCounterDown;
  KeyEdgeHandlers[1] = KeyCounterPress;
  KeyEdgeHandlers[2] = KeyCounterRelease;
  KeyEdgeHandlers[3] = KeyCounterHeld;
}

namespace {

// Runs the edge handler of `key` for the down bit `down` (0 or 1).
void RunEdge(int32_t key, int down) {
  const int index = (KeyStateTable.state[key] == 2 ? 2 : 0) + down;
  if (KeyEdgeHandlers[index]) KeyEdgeHandlers[index](key);
}

}  // namespace

void UpdateInputState() {
  if (MouseInputOn) {
    for (int32_t key = 1; key <= 7; ++key) RunEdge(key, KeyStateTable.down[key].load(std::memory_order_relaxed) >> 7);
  }
  if (KeyboardInputOn) {
    int any = 0;
    for (uint8_t code : KeyCodeList) {
      const int down = KeyStateTable.down[code].load(std::memory_order_relaxed) >> 7;
      any |= down;
      RunEdge(code, down);
    }
    RunEdge(0, any);
  }
  UpdateInactivePause();
}

int InitJoysticks() {
  JoystickCount = 0;
  return 0;
}

void ResetInputState() {
  for (int k = 0; k < kKeyCount; ++k) {
    KeyStateTable.down[k].store(0);
    KeyStateTable.state[k] = 0;
    KeyStateTable.counter[k] = 0;
    KeyStateTable.presses[k] = 0;
  }
  MouseInputOn = 1;
  KeyboardInputOn = 1;
  JoystickInputOn = 0;
  ActiveWindowIndex.store(-1);
  JoystickCount = 0;
}

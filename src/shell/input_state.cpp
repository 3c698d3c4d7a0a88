/*
 * Turns down bytes into per-key counters, once per frame step. Mouse facts become down bytes
 * before the edges run, the cursor's auto-hide then reads the new counters, and minimised windows
 * lose their activity before the inactive pause is updated. Each edge picks one of four handlers
 * from the key's last state and its new down bit. Until InstallKeyEdgeHandlers has run, the edges
 * change nothing.
 */
#include "shell/input_state.h"

#include "platform/window_host.h"
#include "script/vm/pause.h"
#include "shell/frame_pacing.h"
#include "shell/input_cursor.h"
#include "shell/window_messages.h"
#include "shell/window_records.h"

KeyStateTableRecord KeyStateTable;
KeyEdgeHandler KeyEdgeHandlers[4] = {};
uint8_t MouseInputOn = 1;
uint8_t KeyboardInputOn = 1;
uint8_t JoystickInputOn = 0;
std::atomic<uint8_t> MouseMovedByte{0};
std::atomic<int16_t> WheelDelta{0};
std::atomic<int32_t> ActiveWindowIndex{-1};

// Codes 1 to 7 are absent because the mouse update runs their edges; listed here as well, they
// would be counted twice in a step.
const uint8_t KeyCodeList[kKeyCodeListSize] = {
    8,   9,   13,  16,  17,  18,  19,  27,  32,  33,  34,  35,  36,  37,  38,  39,  40,  44,  45,  46,
    47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  65,  66,  67,  68,  69,  70,  71,  72,  73,
    74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  96,  97,  98,
    99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118,
    119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 144, 145, 160,
    161, 162, 163, 164, 165, 186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222, 226,
};

// Runs while a key stays up: after the -1 of a release come -2, -3 and so on. A key never pressed
// counts down from 0 in the same way.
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

void RunKeyEdge(int32_t key, int down) {
  // State 2 with down 0 gives 2, a release; state 0 with down 1 gives 1, a press. A key down for
  // three updates and then up counts 1, 2, 3, -1. Any other value of down could index past the
  // four handlers.
  const int index = (KeyStateTable.state[key] == 2 ? 2 : 0) + down;
  if (KeyEdgeHandlers[index]) KeyEdgeHandlers[index](key);
}

namespace {

uint8_t Down(int32_t key) { return KeyStateTable.down[key].load(std::memory_order_relaxed); }
void SetDown(int32_t key, uint8_t value) { KeyStateTable.down[key].store(value, std::memory_order_relaxed); }

constexpr int32_t kMouseKeys[] = {kKeyMouseLeft, kKeyMouseRight,  kKeyMouseMiddle,
                                  kKeyWheelAway, kKeyWheelToward, kKeyMouseMoved};

void UpdateMouseKeys() {
  const int32_t active = ActiveWindowIndex.load(std::memory_order_relaxed);
  const WindowRecord* w = active >= 0 && active < kWindowCount ? WindowRecordTable.records[active] : nullptr;
  if (w) {
    if (w->outside_window.load(std::memory_order_relaxed)) {
      // A button held since before the cursor left stays down; nothing new goes down out there.
      for (int32_t key : kMouseKeys) {
        // A counter of 0 or less means the key was not held at the last update, so clearing its
        // byte stops a press from starting.
        if (KeyStateTable.counter[key] <= 0) SetDown(key, 0);
      }
    } else {
      // Only the sign counts: a turn of 120 and one of 240 set the same key.
      const int16_t delta = WheelDelta.load(std::memory_order_relaxed);
      if (delta > 0) SetDown(kKeyWheelAway, 0x80);
      if (delta < 0) SetDown(kKeyWheelToward, 0x80);
      SetDown(kKeyMouseMoved, MouseMovedByte.load(std::memory_order_relaxed));
    }
  }
  // Runs without an active window too, so that buttons let go by the capture still get their
  // release edge.
  for (int32_t key = 1; key <= 7; ++key) RunKeyEdge(key, Down(key) >> 7);
}

void UpdateKeyboardKeys() {
  int any = 0;
  for (uint8_t code : KeyCodeList) {
    const int down = Down(code) >> 7;
    any |= down;
    RunKeyEdge(code, down);
  }
  // The listed keys share this one edge: going from one key to another without a gap stays a
  // single press. Mouse and joystick keys do not count towards it.
  RunKeyEdge(kKeyAny, any);
}

// A minimised window is not the active one, whatever the window system last said.
void ClearMinimisedActivity() {
  for (int i = 0; i < kWindowCount; ++i) {
    WindowRecord* r = WindowRecordTable.records[i];
    if (r && r->window_handle.load() && r->minimised.load(std::memory_order_relaxed)) r->active.store(0);
  }
}

void StartPendingPictureDrag() {
  const int32_t index = TakePictureDrag();
  if (index >= 0) HostWindowStartDrag(index);
}

}  // namespace

void UpdateInputState() {
  // A switched-off device skips its edges, so its counters freeze: a key held at that moment still
  // reads as held.
  if (MouseInputOn) UpdateMouseKeys();
  // Cleared even with the mouse switched off, so an old move or wheel turn does not surface when
  // it is switched on again.
  MouseMovedByte.store(0, std::memory_order_relaxed);
  WheelDelta.store(0, std::memory_order_relaxed);
  if (KeyboardInputOn) UpdateKeyboardKeys();
  if (JoystickInputOn) PollJoysticks();
  UpdateCursorAutoHide(FrameClock.frame_time.load(std::memory_order_relaxed));
  ClearMinimisedActivity();
  UpdateInactivePause();
  StartPendingPictureDrag();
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
  MouseMovedByte.store(0);
  WheelDelta.store(0);
  ActiveWindowIndex.store(-1);
  ResetJoysticks();
  ResetCursorState();
}

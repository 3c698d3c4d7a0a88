// Where the joysticks' pseudo keys sit in the key table: each joystick has a run of keys for its four
// directions and 32 buttons. The shell fills them; the system variables read them by number.
#pragma once
#include <cstdint>

constexpr int32_t kJoystickFirstKey = 384;
constexpr int32_t kJoystickKeyStride = 36;  // up, down, left, right, then buttons 1 to 32

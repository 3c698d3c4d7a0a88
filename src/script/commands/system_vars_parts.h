// Small rules shared by the system-variable readers and writers.
#pragma once
#include <cstdint>

#include "script/commands/joystick_keys.h"
#include "script/vm/script_thread.h"

// The call level whose parameters and return values the call variables show, kept within the stack.
inline int CallLevel(const ScriptThreadContext* ctx) {
  const int c = ctx->call_depth;
  return c < 0 ? 0 : c >= kThreadStackDepth ? kThreadStackDepth - 1 : c;
}

// The key-table key of direction `d` (0..3) of joystick `j`, and of button e % 32 of joystick e / 32;
// the arithmetic wraps like the key numbers scripts give.
int64_t JoystickDirectionKey(int64_t j, int64_t d);
int64_t JoystickButtonKey(int64_t e);

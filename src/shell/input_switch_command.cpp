/*
 * Sets the keyboard, joystick and mouse switches from the arguments given and leaves the others as
 * they are; if decoding fails it returns -1 with nothing changed.
 */
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "shell/host_commands.h"
#include "shell/input_cursor.h"
#include "shell/input_state.h"

int32_t CmdInputSwitches() {
  if (DecodeCommandArgs(kSlotInputSwitches) != 0) return -1;
  if (ArgGiven(0)) KeyboardInputOn = static_cast<uint8_t>(ArgIntValue(0));
  if (ArgGiven(1)) JoystickInputOn = static_cast<uint8_t>(ArgIntValue(1));
  if (ArgGiven(2)) {
    const uint8_t before = MouseInputOn;
    MouseInputOn = static_cast<uint8_t>(ArgIntValue(2));
    // The next input update carries the request out.
    if (before == 1 && MouseInputOn == 0) {
      CursorRequest.store(2);
      CursorShown.store(0);
    } else if (before == 0 && MouseInputOn == 1) {
      CursorRequest.store(1);
      CursorShown.store(1);
    }
  }
  return 0;
}

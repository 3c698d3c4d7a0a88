// What an assignment to a system variable changes: the window-event values, the key table's
// counters, the message text's buffers and two current folders. The assignment's operator is not
// applied: the value is stored as it is.
#include <cstring>

#include "script/commands/system_vars.h"
#include "script/commands/system_vars_iface.h"
#include "script/commands/system_vars_parts.h"
#include "script/commands/system_vars_sources.h"
#include "script/object_tree.h"
#include "script/vars/variables.h"
#include "script/vm/command_table.h"

namespace {

void SetPresses(int64_t key, int64_t value) { SystemVarSources.set_key_presses(key, value); }

// A current-folder string: at most 255 bytes, never ending inside a two-byte character.
void SetCurrentDir(char* dir, const char* text, uint32_t length) {
  const uint32_t n = SjisFitLength(text, length, kTreePathSize - 1);
  std::memmove(dir, text, n);
  dir[n] = '\0';
}

}  // namespace

// Sets the key's counter, while SetPresses sets its separate presses value. The key number is
// passed on unchecked.
void ApplySystemVariableWrite(int64_t key, int64_t value) { SystemVarSources.set_key_counter(key, value); }

int WriteSystemInteger(uint32_t id, int64_t e, int64_t v) {
  const SystemVarSourceTable& src = SystemVarSources;
  // Event values keep only their low byte, so writing 256 stores 0.
  const uint8_t byte = static_cast<uint8_t>(v);
  switch (id) {
    case 0x0F: src.set_dropped_file_count(static_cast<uint32_t>(v)); return 0;
    case 0x52: src.set_event_byte(kEventMaximise, byte); return 0;
    case 0x53: src.set_event_byte(kEventMinimise, byte); return 0;
    case 0x54: src.set_event_byte(kEventClose, byte); return 0;
    case 0x55: src.set_event_byte(kEventFullScreen, byte); return 0;
    case 0x61: src.set_menu_command(v); return 0;
    case 0x6D:
      // The element is the key number itself; 0 or less is ignored and still returns success.
      if (e > 0) ApplySystemVariableWrite(e, v);
      return 0;
    case 0x6E: src.set_last_key(static_cast<uint32_t>(v)); return 0;
    case 0x6F: src.set_mouse_button(static_cast<uint32_t>(v)); return 0;
    // Element 35 means button 3 of joystick 1, from 35 % 32 and 35 / 32.
    case 0xF5: ApplySystemVariableWrite(JoystickButtonKey(e), v); return 0;
    case 0x17B: SetPresses(JoystickButtonKey(e), v); return 0;
    default: break;
  }
  // Ids 0x70 to 0xF0 and 0xF6 to 0x176 both cover map entries 0 to 128, so 0x70 and 0xF6 reach the
  // counter and the presses of the same key. The element plays no part for them.
  if (id >= 0x70 && id <= 0xF0) {
    ApplySystemVariableWrite(SystemVarWriteMap[id - 0x70], v);
  } else if (id >= 0xF1 && id <= 0xF4) {
    // The id gives the direction and the element the joystick: 0xF3 with element 1 is direction 2
    // of joystick 1.
    ApplySystemVariableWrite(JoystickDirectionKey(e, id - 0xF1), v);
  } else if (id >= 0xF6 && id <= 0x176) {
    SetPresses(SystemVarWriteMap[id - 0xF6], v);
  } else if (id >= 0x177 && id <= 0x17A) {
    SetPresses(JoystickDirectionKey(e, id - 0x177), v);
  } else {
    // No integer write exists for this id, and nothing has been changed.
    return -1;
  }
  return 0;
}

int WriteSystemString(uint32_t id, int64_t, const char* text, uint32_t length) {
  switch (id) {
    case 0x57:
    case 0x58: {
      // The buffer keeps up to 8191 bytes, though ReadSystemString returns at most 4095 of them.
      const MessageTextBuffer which = id == 0x57 ? kMessageText : kMessageCode;
      // Never cut inside a two-byte character.
      SystemVarSources.set_message_buffer(which, text, SjisFitLength(text, length, kMessageBufferSize - 1));
      return 0;
    }
    case 0x5D: SetCurrentDir(CgCurrentDir, text, length); return 0;
    case 0x60: SetCurrentDir(MenuCurrentDir, text, length); return 0;
    // This includes the folders 0x5E and 0x5F, which can be read but not written.
    default: return -1;
  }
}

// Readers are handed over for integers, doubles and strings, but writers just for integers and
// strings.
void InstallSystemVariables() {
  InstallSystemVarAccess(SystemVarAccessTable{ReadSystemInteger, ReadSystemFloat, ReadSystemString, WriteSystemInteger,
                                              WriteSystemString});
}

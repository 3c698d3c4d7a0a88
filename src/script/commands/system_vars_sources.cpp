/*
 * Keeps the table of function pointers through which system variables reach engine state, with
 * built-in functions for entries that no owner has supplied. The built-in functions that hold
 * state share one static record, and the others give fixed empty answers. Owners merge their
 * functions in with InstallSystemVarSources, and the reset puts back the built-in table and clears
 * the record.
 */
#include "script/commands/system_vars_sources.h"

#include <cstring>

namespace {

// What the stand-in keeps: a fresh start's events and texts, changed only by script writes.
struct StandInRecord {
  uint32_t dropped_count;
  uint8_t event_bytes[4];
  uint32_t last_key;
  uint32_t mouse_button;
  int64_t menu_command;
  char message[2][kMessageBufferSize];
};
StandInRecord StandIn;

uint32_t DroppedCount() { return StandIn.dropped_count; }
void SetDroppedCount(uint32_t count) { StandIn.dropped_count = count; }
// The stand-in never has dropped files: the count a script writes has no names behind it.
const char* DroppedName(uint32_t) { return nullptr; }
// The mask keeps the index within the four bytes: 0 to 3 pass unchanged, and 5 would reach byte 1.
uint8_t EventByte(WindowEventByte which) { return StandIn.event_bytes[which & 3]; }
void SetEventByte(WindowEventByte which, uint8_t value) { StandIn.event_bytes[which & 3] = value; }
uint32_t LastKey() { return StandIn.last_key; }
void SetLastKey(uint32_t value) { StandIn.last_key = value; }
uint32_t MouseButton() { return StandIn.mouse_button; }
void SetMouseButton(uint32_t value) { StandIn.mouse_button = value; }
int64_t MenuCommandValue() { return StandIn.menu_command; }
void SetMenuCommandValue(int64_t value) { StandIn.menu_command = value; }
const char* MessageBuffer(MessageTextBuffer which) { return StandIn.message[which & 1]; }
void SetMessageBuffer(MessageTextBuffer which, const char* text, uint32_t length) {
  char* buffer = StandIn.message[which & 1];
  // A length of 8192 or more becomes 8191, which leaves room for the NUL.
  if (length >= kMessageBufferSize) length = kMessageBufferSize - 1;
  std::memmove(buffer, text, length);
  buffer[length] = '\0';
}
int32_t NoWindowCursor(int32_t, bool) { return 0; }
bool NoWindowView(int32_t, int32_t*, int32_t*, int32_t*, int32_t*) { return false; }
int64_t KeyUp(int64_t) { return 0; }
// Key writes are dropped, not recorded, so a key still reads 0 after one.
void DropKeyWrite(int64_t, int64_t) {}
uint8_t SoundOff() { return 0; }
int32_t NoDesktop(DesktopFact) { return 0; }
const char* NoFolder(EngineFolder) { return ""; }

// The entries are positional and must follow the table's member order. KeyUp and DropKeyWrite
// stand twice, once for the key counters and once for the key presses.
constexpr SystemVarSourceTable kStandIn = {
    DroppedCount,        SetDroppedCount,
    DroppedName,         EventByte,
    SetEventByte,        LastKey,
    SetLastKey,          MouseButton,
    SetMouseButton,      MenuCommandValue,
    SetMenuCommandValue, MessageBuffer,
    SetMessageBuffer,    NoWindowCursor,
    NoWindowView,        KeyUp,
    DropKeyWrite,        KeyUp,
    DropKeyWrite,        SoundOff,
    NoDesktop,           NoFolder,
};

template <class F>
void Pick(F* slot, F given) {
  // A null leaves the slot as it is, which may be an earlier owner's function.
  if (given) *slot = given;
}

}  // namespace

SystemVarSourceTable SystemVarSources = kStandIn;

// Changes the table in use, so owners can install their parts one after another; for the same
// entry the last non-null one wins. An owner needs to give both functions of a reader and writer
// pair, or reads and writes go to different places.
void InstallSystemVarSources(const SystemVarSourceTable& t) {
  SystemVarSourceTable& s = SystemVarSources;
  Pick(&s.dropped_file_count, t.dropped_file_count);
  Pick(&s.set_dropped_file_count, t.set_dropped_file_count);
  Pick(&s.dropped_file_name, t.dropped_file_name);
  Pick(&s.event_byte, t.event_byte);
  Pick(&s.set_event_byte, t.set_event_byte);
  Pick(&s.last_key, t.last_key);
  Pick(&s.set_last_key, t.set_last_key);
  Pick(&s.mouse_button, t.mouse_button);
  Pick(&s.set_mouse_button, t.set_mouse_button);
  Pick(&s.menu_command, t.menu_command);
  Pick(&s.set_menu_command, t.set_menu_command);
  Pick(&s.message_buffer, t.message_buffer);
  Pick(&s.set_message_buffer, t.set_message_buffer);
  Pick(&s.window_cursor, t.window_cursor);
  Pick(&s.window_view, t.window_view);
  Pick(&s.key_counter, t.key_counter);
  Pick(&s.set_key_counter, t.set_key_counter);
  Pick(&s.key_presses, t.key_presses);
  Pick(&s.set_key_presses, t.set_key_presses);
  Pick(&s.sound_enabled, t.sound_enabled);
  Pick(&s.desktop_fact, t.desktop_fact);
  Pick(&s.engine_folder, t.engine_folder);
}

void ResetSystemVarSources() {
  SystemVarSources = kStandIn;
  StandIn = StandInRecord{};
}

// Integer system variables.
#include "platform/clock.h"
#include "platform/host_facts.h"
#include "script/commands/run_facts.h"
#include "script/commands/system_vars.h"
#include "script/commands/system_vars_parts.h"
#include "script/commands/system_vars_sources.h"
#include "script/object_tree.h"
#include "script/vm/command_table.h"
#include "script/vm/compiled_files.h"
#include "script/vm/debug_mode.h"
#include "script/vm/pause.h"
#include "script/vm/script_thread.h"

// Both arguments count from zero: joystick 1, direction 2 gives 384 + 2 + 36 = 422. The unsigned
// arithmetic lets a huge joystick number from a script wrap instead of overflowing a signed value.
int64_t JoystickDirectionKey(int64_t j, int64_t d) {
  return static_cast<int64_t>(static_cast<uint64_t>(kJoystickFirstKey + d) +
                              static_cast<uint64_t>(j) * kJoystickKeyStride);
}
// Buttons are numbered straight through, 32 per joystick, and the 4 skips the direction keys.
// Element 33 is joystick 1, offset 5, so key 425.
int64_t JoystickButtonKey(int64_t e) { return JoystickDirectionKey(e / 32, 4 + e % 32); }

namespace {

constexpr int64_t kAcceptedDataVersion = 462;

// The script's field order puts the day before the day of the week, the reverse of
// LocalTimeRecord.
int64_t DateField(const HostDateTime& t, int64_t field) {
  switch (field) {
    case 0: return t.year;
    case 1: return t.month;
    case 2: return t.day;
    case 3: return t.day_of_week;
    case 4: return t.hour;
    case 5: return t.minute;
    case 6: return t.second;
    case 7: return t.millisecond;
    default: return 0;
  }
}

int64_t LocalTimeField(int64_t e) {
  // Elements 0 to 7 read the present time and 8 to 15 the start time in the same field order, so
  // 12 is the hour at start.
  if (e >= 0 && e < 8) {
    HostDateTime now{};
    HostLocalTime(&now);
    return DateField(now, e);
  }
  if (e >= 8 && e < 16) {
    const LocalTimeRecord& s = StartLocalTime;
    // The values are matched by position, so this order must follow the member order of
    // HostDateTime.
    const HostDateTime start{s.year, s.month, s.day_of_week, s.day, s.hour, s.minute, s.second, s.milliseconds};
    return DateField(start, e - 8);
  }
  return 0;
}

// Saturates instead of truncating: 8 GiB reads as 4294967295, where a plain 32-bit cast would give
// 0.
int64_t ClampToU32(uint64_t v) { return static_cast<int64_t>(v > UINT32_MAX ? UINT32_MAX : v); }

int64_t MemoryField(uint32_t id) {
  HostMemoryStatus m{};
  HostMemory(&m);
  if (id == 0x05) return ClampToU32(m.total_physical);
  if (id == 0x06) return m.load_percent;
  // The remaining caller id, 0x07, gets the available memory.
  return ClampToU32(m.available_physical);
}

// Parameter slot e of the current call level or thread: 0 outside 0..10.
bool ParamSlot(int64_t e) { return e >= 0 && e < kParamSlots; }

int64_t ThreadInteger(uint32_t id, int64_t e) {
  const ScriptThreadContext* ctx = CurrentThreadContext;
  // Without a current script thread all these variables read as 0.
  if (ctx == nullptr) return 0;
  if (id == 0x30) {
    // The depth counts from one, so depth 1 reads counter 0. This id ignores the element and is
    // therefore handled before the slot check.
    const int depth = ctx->loop_depth;
    return depth > 0 && depth <= kThreadStackDepth ? ctx->loop_counter[depth - 1] : 0;
  }
  if (!ParamSlot(e)) return 0;
  // Ids 0x32 and 0x36 depend on the call level; 0x3A, the last return, reads values shared by the
  // whole thread.
  if (id == 0x32) return ctx->call_int_params[CallLevel(ctx)][e];
  if (id == 0x36) return ctx->return_int_values[CallLevel(ctx)][e];
  return ctx->thread_int_params[e];
}

int32_t Cursor(int window, bool y) { return SystemVarSources.window_cursor(window, y); }

int64_t KeyCounter(int64_t key) { return SystemVarSources.key_counter(key); }
int64_t KeyPresses(int64_t key) { return SystemVarSources.key_presses(key); }

// Three families share one layout of table keys, joystick directions and joystick buttons: first
// the counters, then the presses, then the key numbers themselves. In the table ranges the id's
// distance from the range start is the map index, so 0x72 reads the counter of map entry 2.
int64_t InputInteger(uint32_t id, int64_t e) {
  // Here the element itself is the key number, and 0 or less reads as 0.
  if (id == 0x6D) return e > 0 ? KeyCounter(e) : 0;
  if (id >= 0x70 && id <= 0xF0) return KeyCounter(SystemVarWriteMap[id - 0x70]);
  if (id >= 0xF1 && id <= 0xF4) return KeyCounter(JoystickDirectionKey(e, id - 0xF1));
  if (id == 0xF5) return KeyCounter(JoystickButtonKey(e));
  if (id >= 0xF6 && id <= 0x176) return KeyPresses(SystemVarWriteMap[id - 0xF6]);
  if (id >= 0x177 && id <= 0x17A) return KeyPresses(JoystickDirectionKey(e, id - 0x177));
  if (id == 0x17B) return KeyPresses(JoystickButtonKey(e));
  // From here on the key number is returned, usable as the element of 0x6D.
  if (id >= 0x17C && id <= 0x1FB) return SystemVarWriteMap[id - 0x17C];
  if (id >= 0x1FC && id <= 0x1FF) return JoystickDirectionKey(e, id - 0x1FC);
  if (id == 0x200) return JoystickButtonKey(e);
  return 0;
}

}  // namespace

int64_t ReadSystemInteger(uint32_t id, int64_t e) {
  const SystemVarSourceTable& src = SystemVarSources;
  switch (id) {
    case 0x00: return LocalTimeField(e);
    case 0x01:
      // Element 0 is the clock; timers start at element 1, so 1 reads timer index 0.
      if (e == 0) return NowMs();
      return e >= 1 && e <= kScriptTimers ? ScriptTimerValue(static_cast<int>(e - 1)) : 0;
    case 0x02: return WindowsCode;
    // The signed cast makes a value of 0x80000000 or more read as negative.
    case 0x03: return static_cast<int32_t>(DirectXMajorVersion);
    case 0x04: return src.sound_enabled();
    case 0x05:
    case 0x06:
    case 0x07: return MemoryField(id);
    case 0x09: return ReadOnlyFolder;
    case 0x0B: return DebugMode;
    case 0x0D: return CommandLineArgs.count;
    case 0x0F: return src.dropped_file_count();
    case 0x30:
    case 0x32:
    case 0x36:
    case 0x3A: return ThreadInteger(id, e);
    case 0x31: return 999;
    case 0x4C: return kAcceptedDataVersion;
    case 0x4F: return src.desktop_fact(kDesktopColourDepth);
    case 0x50: return src.desktop_fact(kDesktopWidth);
    case 0x51: return src.desktop_fact(kDesktopHeight);
    case 0x52: return src.event_byte(kEventMaximise);
    case 0x53: return src.event_byte(kEventMinimise);
    case 0x54: return src.event_byte(kEventClose);
    case 0x55: return src.event_byte(kEventFullScreen);
    case 0x56: return UserSettingsWord10;
    case 0x59: return static_cast<int32_t>(VariableFileValue);
    case 0x5B: return ThreadTreeRoot.child_count;
    case 0x61: return src.menu_command();
    // Same reading as 0x63, window 0; likewise 0x67 and 0x68 agree for the other axis.
    case 0x62: return Cursor(0, false);
    case 0x63:
    case 0x64:
    case 0x65:
    case 0x66: return Cursor(static_cast<int>(id - 0x63), false);
    case 0x67: return Cursor(0, true);
    case 0x68:
    case 0x69:
    case 0x6A:
    case 0x6B: return Cursor(static_cast<int>(id - 0x68), true);
    case 0x6C: return 0;  // GetSystemInt108: it reads a value that nothing in the engine sets
    case 0x6E: return static_cast<int32_t>(src.last_key());
    case 0x6F: return static_cast<int32_t>(src.mouse_button());
    // Ids up to 0x200 without a case above go to the input ranges, which give 0 for gaps such as
    // 0x08.
    default: return id <= 0x200 ? InputInteger(id, e) : 0;
  }
}

/*
 * Lets the script system variables read the shell's window, key, sound, display and folder
 * records, and write the key table. The accessors are local to the file and leave it only as
 * pointers in one table, which the install function fills and hands over. They read the global
 * records at each call, so no copy here can go stale.
 */
#include "shell/system_var_feeds.h"

#include "graphics/display_geometry.h"
#include "script/commands/system_vars_sources.h"
#include "shell/engine_paths.h"
#include "shell/input_state.h"
#include "shell/sound_start.h"
#include "shell/window_records.h"

static_assert(kGameWindowCount == kWindowCount, "the scripts see every window record");

namespace {

int32_t WindowCursor(int32_t window, bool y) {
  if (window < 0 || window >= kWindowCount) return 0;
  const WindowRecord* w = WindowRecordTable.records[window];
  if (w == nullptr) return 0;
  return y ? w->cursor_y.load(std::memory_order_relaxed) : w->cursor_x.load(std::memory_order_relaxed);
}

// On false the four outputs are left untouched, so the caller must test the result before using
// them.
bool WindowView(int32_t window, int32_t* cursor_x, int32_t* cursor_y, int32_t* width, int32_t* height) {
  if (window < 0 || window >= kWindowCount) return false;
  const WindowRecord* w = WindowRecordTable.records[window];
  if (w == nullptr) return false;
  *cursor_x = w->cursor_x.load(std::memory_order_relaxed);
  *cursor_y = w->cursor_y.load(std::memory_order_relaxed);
  // One load gives both numbers, so width and height belong to the same size.
  const LogicalSize size = w->logical_size.load();
  *width = size.width;
  *height = size.height;
  return true;
}

bool KeyInTable(int64_t key) { return key >= 0 && key < kKeyCount; }
int64_t KeyCounter(int64_t key) { return KeyInTable(key) ? KeyStateTable.counter[key] : 0; }
int64_t KeyPresses(int64_t key) { return KeyInTable(key) ? static_cast<int64_t>(KeyStateTable.presses[key]) : 0; }

// Keeps the counter's sign in step with the key's state: zero or above while the state is nonzero,
// zero or below otherwise. Writing 5 to a key whose state is 0 stores 0, while -5 is kept.
void SetKeyCounter(int64_t key, int64_t value) {
  if (!KeyInTable(key)) return;
  if (KeyStateTable.state[key] != 0) {
    KeyStateTable.counter[key] = value > 0 ? value : 0;
  } else {
    KeyStateTable.counter[key] = value < 0 ? value : 0;
  }
}

void SetKeyPresses(int64_t key, int64_t value) {
  // A negative value wraps to a large unsigned one, and KeyPresses casts it back: -1 reads as -1
  // again.
  if (KeyInTable(key)) KeyStateTable.presses[key] = static_cast<uint64_t>(value);
}

uint8_t SoundSwitch() { return SoundEnabled; }

int32_t Desktop(DesktopFact which) {
  switch (which) {
    case kDesktopWidth: return DisplayGeometry.desktop_width;
    case kDesktopHeight: return DisplayGeometry.desktop_height;
    default: return DisplayGeometry.colour_depth;
  }
}

const char* Folder(EngineFolder which) {
  switch (which) {
    // The pointer refers to the global string's own buffer, so it holds only until that string is
    // changed.
    case kProgramFolder: return EnginePaths.program_folder.c_str();
    case kProjectFolder: return EnginePaths.project_folder.c_str();
    case kAppDataFolder: return EnginePaths.app_data_folder.c_str();
    default: return EnginePaths.documents_folder.c_str();
  }
}

}  // namespace

void InstallShellSystemVarSources() {
  SystemVarSourceTable t = {};
  t.window_cursor = WindowCursor;
  t.window_view = WindowView;
  t.key_counter = KeyCounter;
  t.set_key_counter = SetKeyCounter;
  t.key_presses = KeyPresses;
  t.set_key_presses = SetKeyPresses;
  t.sound_enabled = SoundSwitch;
  t.desktop_fact = Desktop;
  t.engine_folder = Folder;
  InstallSystemVarSources(t);
}

// The engine state that system variables read and write but that other subsystems keep: the window
// events that the window procedures record (`WindowEventFlags`, `MenuCommand`), the message text's
// two buffers (`MessageTextObject`), and the shell's window records, key table, sound switch, desktop
// and engine folders. Each owner installs its accessors here at start-up; until one has, the values
// are those of a fresh start (no events, no dropped files, empty texts, no windows, every key up,
// sound off) and writes of events and texts are kept in the stand-in record below (key writes are
// dropped).
#pragma once
#include <cstdint>

enum WindowEventByte : uint8_t {
  kEventMaximise = 0,
  kEventMinimise = 1,
  kEventClose = 2,
  kEventFullScreen = 3,
};

enum MessageTextBuffer : uint8_t { kMessageText = 0, kMessageCode = 1 };

// The game windows: the main window 0 and the sub-windows 1 to 3.
constexpr int32_t kGameWindowCount = 4;

enum DesktopFact : uint8_t { kDesktopWidth = 0, kDesktopHeight = 1, kDesktopColourDepth = 2 };

enum EngineFolder : uint8_t {
  kProgramFolder = 0,
  kProjectFolder = 1,
  kAppDataFolder = 2,
  kDocumentsFolder = 3,
};

struct SystemVarSourceTable {
  uint32_t (*dropped_file_count)();
  void (*set_dropped_file_count)(uint32_t count);
  const char* (*dropped_file_name)(uint32_t index);  // below the count; null when missing
  uint8_t (*event_byte)(WindowEventByte which);
  void (*set_event_byte)(WindowEventByte which, uint8_t value);
  uint32_t (*last_key)();
  void (*set_last_key)(uint32_t value);
  uint32_t (*mouse_button)();
  void (*set_mouse_button)(uint32_t value);
  int64_t (*menu_command)();
  void (*set_menu_command)(int64_t value);
  const char* (*message_buffer)(MessageTextBuffer which);
  // Copies `length` bytes (already bounded by the caller to the buffer) and a NUL.
  void (*set_message_buffer)(MessageTextBuffer which, const char* text, uint32_t length);
  // The cursor of game window `window` (0..3) in its picture; 0 without the window.
  int32_t (*window_cursor)(int32_t window, bool y);
  // The cursor and the logical size of game window `window` (0..3), for the commands that look at
  // the window's picture; false without the window.
  bool (*window_view)(int32_t window, int32_t* cursor_x, int32_t* cursor_y, int32_t* width, int32_t* height);
  // The key table: frame counters and press counts; keys outside the table read 0 and ignore
  // writes. A counter write keeps the sign of the key's state (held keys count up, released ones
  // down) and stores 0 otherwise.
  int64_t (*key_counter)(int64_t key);
  void (*set_key_counter)(int64_t key, int64_t value);
  int64_t (*key_presses)(int64_t key);
  void (*set_key_presses)(int64_t key, int64_t value);
  uint8_t (*sound_enabled)();
  int32_t (*desktop_fact)(DesktopFact which);
  const char* (*engine_folder)(EngineFolder which);
};

// The accessors in use; every entry is always set.
extern SystemVarSourceTable SystemVarSources;

// Installs the non-null entries of `table`; the others stay as they are, so that each owner installs
// its own part. ResetSystemVarSources restores the stand-in and clears its record (tests).
void InstallSystemVarSources(const SystemVarSourceTable& table);
void ResetSystemVarSources();

// Size of each message text buffer, NUL included.
constexpr uint32_t kMessageBufferSize = 8192;

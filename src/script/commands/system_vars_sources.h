// The engine state that system variables read and write but that subsystems above the script runtime
// keep: the window events that the shell's window procedures record (`WindowEventFlags`, `MenuCommand`)
// and the message text's two buffers (`MessageTextObject`). Their owners install their accessors here
// at start-up; an owner that installs none (the message text, and every owner in tests) leaves the
// values of a fresh start (no events, no dropped files, empty texts), and writes are kept in a
// stand-in record.
#pragma once
#include <cstdint>

enum WindowEventByte : uint8_t {
  kEventMaximise = 0,
  kEventMinimise = 1,
  kEventClose = 2,
  kEventFullScreen = 3,
};

enum MessageTextBuffer : uint8_t { kMessageText = 0, kMessageCode = 1 };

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
};

// The accessors in use; every entry is always set.
extern SystemVarSourceTable SystemVarSources;

// Installs `table`; null entries keep the stand-in's. ResetSystemVarSources restores the stand-in
// and clears its record (tests).
void InstallSystemVarSources(const SystemVarSourceTable& table);
void ResetSystemVarSources();

// Size of each message text buffer, NUL included.
constexpr uint32_t kMessageBufferSize = 8192;

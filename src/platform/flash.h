// A Flash player control hosted in a child window (window_host.h). No Flash player exists on this
// system: the default backend's control creation fails without a message, and everything asked of a
// missing control answers 0. Tests install a fake whose controls work.
#pragma once
#include <cstdint>
#include <string>

// Creates a control filling child window `child` that plays the movie at `path` (a host path): the
// control's id (above 0) with its total frame count, or 0 when no control could be made.
uint32_t FlashCreateControl(int32_t child, const std::string& path, int32_t* total_frames);
bool FlashControlPlaying(uint32_t control);
int32_t FlashControlCurrentFrame(uint32_t control);
// The text of the movie's root variable `name` (Shift-JIS); false when it cannot be read.
bool FlashControlVariable(uint32_t control, const char* name, std::string* value);
void FlashReleaseControl(uint32_t control);

struct FlashBackend {
  uint32_t (*create)(void* ctx, int32_t child, const std::string& path, int32_t* total_frames);
  bool (*playing)(void* ctx, uint32_t control);
  int32_t (*CurrentFrame)(void* ctx, uint32_t control);
  bool (*GetVariable)(void* ctx, uint32_t control, const char* name, std::string* value);
  void (*release)(void* ctx, uint32_t control);
  void* ctx;
};
// Installs `backend` (null restores the default: no Flash player).
void SetFlashBackend(const FlashBackend* backend);

// Adding image and sound files to the four run-time file lists, where the media file locator and the
// file reader find them before packs and loose files. Lists change under the sound lock, which the
// sound thread's reads take.
#pragma once
#include <cstdint>

// Locates `name` as an image (kind 0) or a sound (kind 1) and adds the whole file to list `list`
// (0..3). A name found nowhere adds nothing (0, no message). A name already in this list moves to its
// end. When `full`, the oldest entry is dropped first. 0, or -1 after an error (reported by the
// locator or the file reader).
int32_t FileListAdd(int32_t list, int32_t count, const char* name, uint8_t kind, uint8_t full);
// Takes entry `entry` out of list `list`: frees its name, takes its size off the total and moves the
// later entries up. The data is not freed (the caller keeps it) and the count is the caller's to set.
void FileListRemove(int32_t list, int32_t entry);

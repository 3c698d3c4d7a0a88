// The media file locator: scripts name images and sounds without saying where the file lies and,
// usually, without its extension. The locator normalises the name, picks the extensions to try and
// looks for each candidate in the run-time file lists, the compiler's file list, loose files and
// the pack index.
#pragma once
#include <cstdint>

#include "script/data/named_file.h"

enum MediaKind : uint8_t { kMediaImage = 0, kMediaSound = 1 };

// The caller's buffer for the located name: 259 bytes and the NUL.
constexpr int kMediaNameSize = 260;

// Extension order bytes of the engine configuration: the first 4 of ImageExtOrder (1 ".png",
// 2 ".bmp", 3 ".jpg", 4 ".gif") and the first 2 of SoundExtOrder (1 ".ogg", 2 ".wav") are tried in
// turn; other values are skipped.
extern const uint8_t* const ImageExtOrder;
extern const uint8_t* const SoundExtOrder;

// Locates `name` as the script gave it. 0 found: `source` holds kind, type and position fields and
// `found_name` (kMediaNameSize bytes) the name it was found under; 1 not found (`found_name` holds
// the last name tried); -1 a path error (reported) or a probe failure (a pack that cannot be opened,
// not reported).
int LocateMediaFile(FileSource* source, char* found_name, const char* name, uint8_t kind);

// Data appended to the program file: a trailer at the end of the bare program, then one pack.
#pragma once
#include <cstddef>
#include <cstdint>

// The trailer's fixed part, at the bare length (words little-endian); the preview picture follows it.
struct AppendedDataTrailer {
  char magic[4];          // "KXER"
  uint32_t block_length;  // L: the pack starts at bare length + L
  uint32_t preview_size;  // non-zero marks a screen-saver build
  uint32_t reserved;
};
static_assert(sizeof(AppendedDataTrailer) == 16, "trailer layout");

struct AppendedDataStateRecord {
  uint32_t bare_length;          // the program's own size: where the trailer starts; 0 unknown
  uint32_t program_file_length;  // the program file's current length
  uint32_t trailer_block_length;
  uint32_t preview_size;
  uint8_t packs_in_program;  // the pack layer reads the pack inside the program file
  uint8_t ScreenSaverBuild;  // 1 when the trailer announces a preview picture
};
extern AppendedDataStateRecord AppendedDataState;

// The program's own size: the end of its ELF image (0 when it cannot be read).
uint32_t ReadOwnSizeResource();
// Reads the trailer fields when the magic stands at the bare length; returns the file's length
// (0 when the file cannot be read).
uint32_t ReadAppendedTrailer();
// 1 when the bare length is above 0 and the program file holds "KXER" there.
uint8_t HasAppendedTrailer();
// All of the above, in order: shows "FS" when the own size is unknown, and when a trailer follows
// the program, points the pack layer at the appended pack and marks the release layout.
void DetectAppendedData();

// Clears the state (tests).
void ResetAppendedData();

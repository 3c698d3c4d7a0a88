// The named-file reader: every file the engine reads for its own use is read whole into one heap
// buffer, from a run-time list, the compiler's list, a loose file or a pack entry.
#pragma once
#include <cstdint>

enum FileSourceKind : int8_t {
  kSourceNone = 0,
  kSourceLoose = 1,
  kSourcePack = 2,
  kSourceCompiler = 3,
  kSourceRuntimeList = 4,
};

struct FileSource {
  uint32_t size;
  uint8_t* data;      // malloc'ed; owned by the caller after a successful read
  int8_t kind;        // FileSourceKind
  uint8_t file_type;  // 0 unknown, 1 BMP, 2 PNG, 3 JPEG, 4 GIF, 5 WAV, 6 Ogg Vorbis, 7 PSD
  uint32_t pack_number;
  uint32_t entry_record_pos;  // position of the entry's compression byte, from the pack's start
  uint32_t compiler_file_number;
  uint32_t list_number;
  uint32_t list_entry;
};

// 0 read; -1 not found; -2 pack entry damaged beyond repair or not decompressible; -3 open, read or
// memory failure. With `look_up` the reader locates `name` itself; otherwise `source` is filled.
int32_t ReadNamedFile(FileSource* source, const char* name, uint8_t report_errors, uint8_t look_up);

// Lower-cases ASCII letters in place, stepping over two-byte Shift-JIS characters.
void ToLowerSjis(char* text);

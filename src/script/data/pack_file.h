// Reading a pack through an open-file record. A pack may lie inside the program file (appended
// after the program and its trailer); every position here counts from the pack's first byte.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Filled by the shell at process entry, before the pack layer is built.
struct AppendedPackInfo {
  bool appended = false;       // the packs-in-program flag: read the pack inside the program file
  uint64_t start = 0;          // file offset of that pack: appended data's offset + trailer block length
  std::string program_path;    // host path of the program file
  std::string program_folder;  // host path of the program's folder, put in front of relative pack
                               // paths in the development layout (empty: the current folder)
};
extern AppendedPackInfo AppendedPack;

struct PackFile {
  FILE* stream = nullptr;
  uint8_t appended = 0;  // the stream is the program file
  uint64_t base = 0;     // file offset of the pack's first byte
  uint64_t length = 0;   // bytes from the pack's first byte to the end of the file
};

// Opens `host_path` for reading, unbuffered, and positions it at the pack's first byte: only a
// regular file beneath the game's roots (confined_open.h). With AppendedPack.appended the program
// file is opened instead. 0, or -1 (nothing is left open).
int OpenPackFile(PackFile* file, const std::string& host_path);
void CloseFile(PackFile* file);

// The pack's length: bytes from its first byte to the end of the file.
inline uint64_t FileLength(const PackFile* file) { return file->length; }
// Positions at `offset` from the pack's first byte. 0, or -1.
int SeekToAppendedPack(PackFile* file, uint64_t offset);
// Exactly `n` bytes, or -1 (a short read is a failure).
int ReadBytes(PackFile* file, void* out, size_t n);
// Four bytes as a little-endian number. 0, or -1.
int ReadU32(PackFile* file, uint32_t* out);
// One byte (0..255), or -1 at the end of the file.
int ReadFileByte(PackFile* file);
// The current position counted from the pack's first byte.
uint64_t TellFileOffset(PackFile* file);

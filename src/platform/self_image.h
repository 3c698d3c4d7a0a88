// The program's own file: where it lies and how long its ELF image is. Data appended after the image
// (a trailer and a pack) starts at that length.
#pragma once
#include <cstdint>
#include <string>

// The running program's full host path. False when the system cannot tell.
bool ProgramFilePath(std::string* out);

// The end of the ELF image in the file at `host_path`: the furthest byte that the ELF header, its
// program and section header tables, any segment or any section with file contents reaches. 0 when
// the file cannot be read, is not ELF, is malformed or reaches past 4 GiB.
uint32_t ElfImageLength(const char* host_path);
// The same over a file image already in memory.
uint32_t ElfImageLengthOf(const uint8_t* data, uint64_t size);

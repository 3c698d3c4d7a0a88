// The files that the compiler hands over in the development layout. The file reader and the media
// file locator look here after the run-time lists and before loose files and packs.
#pragma once
#include <cstdint>
#include <vector>

struct CompilerFileRecord {
  const char* name;  // NUL-terminated relative path, e.g. chbin\kxt00001.kxb
  uint32_t length;
  const uint8_t* data;
};

struct CompilerFileTableRecord {
  std::vector<CompilerFileRecord> files;  // the records point into `buffer`
  std::vector<uint8_t> buffer;            // copy of the compiler's data block, kept for the run
};
extern CompilerFileTableRecord CompilerFileTable;

void ResetCompilerFileTable();

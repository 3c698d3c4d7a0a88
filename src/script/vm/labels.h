// The label file (chbin\kxl.kxb) and the label search.
#pragma once
#include <cstdint>

#include "script/data/crc32.h"  // Crc32, the label name hash

struct LabelRecord {
  char* name;  // own NUL-terminated copy
  uint32_t hash;
  uint32_t instruction;
  uint16_t script;
  int8_t block_depth;
  int8_t loop_depth;
};

struct LabelTableRecord {
  uint32_t count;
  LabelRecord** records;  // [count], in file order (sorted by hash)
};
extern LabelTableRecord LabelTable;
extern uint32_t LabelFirstIndex[256];
// Changes whenever a table is installed or reset, so that an index found earlier can be kept.
extern uint32_t LabelTableGeneration;

// Reads chbin\kxl.kxb. 0, or non-zero when it cannot be read or is malformed (reported).
int LoadLabelTable();
// Installs a label-file image already in memory (the buffer stays the caller's). 0, or -1
// (reported as a damaged file `name`).
int InstallLabelImage(const uint8_t* data, uint32_t size, const char* name);
// The index of the label `name` (length bytes), or -1.
int32_t FindLabel(const char* name, uint32_t length);

void ResetLabelTable();

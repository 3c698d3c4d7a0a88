// The four in-memory file lists that the file command fills; the file reader and the media file
// locator look here before anything else.
#pragma once
#include <cstdint>

constexpr int kRuntimeListCount = 4;
constexpr int kRuntimeListCapacity = 512;
constexpr int kRuntimeListNameSize = 261;

struct RuntimeFileList {
  // Parallel arrays in insertion order; room for one more than the capacity.
  char* name[kRuntimeListCapacity + 1];  // own kRuntimeListNameSize-byte buffer: lower case, '\' separators
  uint32_t size[kRuntimeListCapacity + 1];
  uint32_t type[kRuntimeListCapacity + 1];  // file type code of the media locator
  uint8_t* data[kRuntimeListCapacity + 1];  // the whole file, owned by the list
  int32_t count;
  uint32_t total_size;
};
extern RuntimeFileList RuntimeFileLists[kRuntimeListCount];

// Frees every entry's name and data and empties the lists.
void ResetRuntimeFileLists();

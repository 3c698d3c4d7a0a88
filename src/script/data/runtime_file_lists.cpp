/*
 * Stores the lists and frees their buffers on reset.
 */
#include "script/data/runtime_file_lists.h"

#include <cstdlib>

RuntimeFileList RuntimeFileLists[kRuntimeListCount];

void ResetRuntimeFileLists() {
  for (RuntimeFileList& list : RuntimeFileLists) {
    // The bound is <= because the arrays have kRuntimeListCapacity + 1 places.
    for (int i = 0; i < list.count && i <= kRuntimeListCapacity; ++i) {
      std::free(list.name[i]);
      std::free(list.data[i]);
    }
    list = RuntimeFileList{};
  }
}

/*
 * Puts located media files into the run-time lists and takes entries out again. FileListAdd
 * locates the name, then either moves an entry that this list already holds to the end or reads
 * the file and appends it, dropping the first entry when the list is full. The arrays are
 * rearranged under SoundCriticalSection, which RemoveUnlocked expects its caller to hold.
 */
#include "shell/runtime_file_list_ops.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "image/media_locator.h"
#include "script/data/named_file.h"
#include "script/data/runtime_file_lists.h"
#include "sound/sound_lock.h"

namespace {

// A list-owned copy of a name, cut to the list's name buffer.
char* CopyName(const char* name) {
  // The zeroed buffer and the copy of at most size - 1 bytes leave a terminator behind a cut name.
  auto* copy = static_cast<char*>(std::calloc(1, kRuntimeListNameSize));
  if (copy) std::strncpy(copy, name, kRuntimeListNameSize - 1);
  return copy;
}

// Writes an entry at `at`; the list owns `name` and `data` from here.
void PutEntry(RuntimeFileList* l, int32_t at, char* name, uint32_t size, uint32_t type, uint8_t* data) {
  // Adds to the total but not to the count, so a caller that appends must raise the count itself.
  l->name[at] = name;
  l->size[at] = size;
  l->type[at] = type;
  l->data[at] = data;
  l->total_size += size;
}

void RemoveUnlocked(int32_t list, int32_t entry) {
  RuntimeFileList& l = RuntimeFileLists[list];
  if (entry < 0 || entry >= l.count || entry > kRuntimeListCapacity) return;
  std::free(l.name[entry]);
  l.total_size -= l.size[entry];
  // With three entries, removing entry 0 moves 1 to 0 and 2 to 1, then slot 2 is cleared. The
  // count still reads 3, so callers refill the hole at count - 1.
  for (int32_t i = entry; i + 1 < l.count && i + 1 <= kRuntimeListCapacity; ++i) {
    l.name[i] = l.name[i + 1];
    l.size[i] = l.size[i + 1];
    l.type[i] = l.type[i + 1];
    l.data[i] = l.data[i + 1];
  }
  const int32_t last = l.count - 1;
  l.name[last] = nullptr;
  l.data[last] = nullptr;
  l.size[last] = 0;
  l.type[last] = 0;
}

}  // namespace

void FileListRemove(int32_t list, int32_t entry) {
  if (list < 0 || list >= kRuntimeListCount) return;
  std::lock_guard<std::mutex> guard(SoundCriticalSection);
  RemoveUnlocked(list, entry);
}

int32_t FileListAdd(int32_t list, int32_t count, const char* name, uint8_t kind, uint8_t full) {
  if (list < 0 || list >= kRuntimeListCount) return 0;
  FileSource source{};
  char found[kMediaNameSize] = {};
  const int located = LocateMediaFile(&source, found, name, kind);
  if (located == -1) return -1;
  if (located != 0) return 0;
  RuntimeFileList& l = RuntimeFileLists[list];

  // The file was found in this very list, so its data is moved to the end without being read
  // again.
  if (source.kind == kSourceRuntimeList && source.list_number == static_cast<uint32_t>(list)) {
    const int32_t entry = static_cast<int32_t>(source.list_entry);
    if (entry < 0 || entry >= l.count) return 0;
    // Copied first because the removal below frees the old name.
    char* name_copy = CopyName(l.name[entry]);
    if (!name_copy) return -1;
    std::lock_guard<std::mutex> guard(SoundCriticalSection);
    // Saved before the later entries slide over this slot; the data pointer itself stays valid
    // because the removal does not free it.
    const uint32_t size = l.size[entry], type = l.type[entry];
    uint8_t* data = l.data[entry];
    RemoveUnlocked(list, entry);
    PutEntry(&l, l.count - 1, name_copy, size, type, data);
    return 0;
  }

  if (ReadNamedFile(&source, found, 1, 0) != 0) return -1;
  char* name_copy = CopyName(found);
  if (!name_copy) {
    std::free(source.data);
    return -1;
  }
  std::lock_guard<std::mutex> guard(SoundCriticalSection);
  // The data is freed here since RemoveUnlocked leaves it to its caller. An empty list has nothing
  // to drop and takes the append branch.
  if ((full || count >= kRuntimeListCapacity) && l.count > 0) {
    // The oldest entry goes; the count stays at the capacity.
    std::free(l.data[0]);
    RemoveUnlocked(list, 0);
    PutEntry(&l, l.count - 1, name_copy, source.size, source.file_type, source.data);
  } else {
    PutEntry(&l, l.count, name_copy, source.size, source.file_type, source.data);
    ++l.count;
  }
  return 0;
}

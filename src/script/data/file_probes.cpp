/*
 * Looks a name up in one place per probe and records in the FileSource what a later read needs:
 * list and entry, table row, or pack number and record position. File contents are not read here.
 * The two in-memory probes compare names one after another, the disk probe just opens and closes
 * the file, and the pack probe searches the sorted hashes, then confirms each candidate against
 * the name stored in the pack.
 */
#include "script/data/file_probes.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/confined_open.h"
#include "script/data/compiler_file_table.h"
#include "script/data/crc32.h"
#include "script/data/pack_directory.h"
#include "script/data/pack_keys.h"
#include "script/data/runtime_file_lists.h"
#include "script/data/sjis_case.h"

namespace {

constexpr uint8_t kMaxFileType = 7;

uint8_t KnownType(uint32_t type) { return type <= kMaxFileType ? static_cast<uint8_t>(type) : 0; }

}  // namespace

uint8_t FileTypeFromName(const char* name) {
  static constexpr struct {
    const char* ending;
    uint8_t type;
  } kEndings[] = {{".bmp", 1}, {".png", 2}, {".jpg", 3}, {".gif", 4}, {".psd", 7}, {".wav", 5}, {".ogg", 6}};
  const size_t n = std::strlen(name);
  for (const auto& e : kEndings) {
    // The length test comes first, because name + n - 4 would point before the start of a shorter
    // name.
    if (n >= 4 && SjisEqualNoCase(name + n - 4, 4, e.ending, 4)) return e.type;
  }
  return 0;
}

int FindInRuntimeLists(FileSource* source, const char* name) {
  const size_t length = std::strlen(name);
  for (int l = 0; l < kRuntimeListCount; ++l) {
    const RuntimeFileList& list = RuntimeFileLists[l];
    // The cap bounds the walk whatever the count says; index kRuntimeListCapacity itself is still
    // accepted, as it is in ReadNamedFile.
    const int count = std::min(list.count, kRuntimeListCapacity + 1);
    for (int i = 0; i < count; ++i) {
      const char* entry = list.name[i];
      if (!entry || !SjisEqualNoCase(name, length, entry, strnlen(entry, kRuntimeListNameSize))) continue;
      source->kind = kSourceRuntimeList;
      source->list_number = static_cast<uint32_t>(l);
      source->list_entry = static_cast<uint32_t>(i);
      source->file_type = KnownType(list.type[i]);
      return kSourceRuntimeList;
    }
  }
  return 0;
}

int FindInNameList(FileSource* source, const char* name) {
  const size_t length = std::strlen(name);
  for (size_t i = 0; i < CompilerFileTable.files.size(); ++i) {
    const char* entry = CompilerFileTable.files[i].name;
    if (!entry || !SjisEqualNoCase(name, length, entry, std::strlen(entry))) continue;
    source->kind = kSourceCompiler;
    source->compiler_file_number = static_cast<uint32_t>(i);
    return kSourceCompiler;
  }
  return 0;
}

int ProbeDiskFile(FileSource* source, const char* name, uint8_t detect_type) {
  // A file outside the folders the engine reads from, a folder, a FIFO or a device of that name is
  // not there.
  const int fd = OpenEngineFileForRead(name);
  if (fd < 0) return 0;
  close(fd);
  if (detect_type) source->file_type = FileTypeFromName(name);
  source->kind = kSourceLoose;
  return kSourceLoose;
}

int FindInPackIndex(FileSource* source, const char* name) {
  const std::string lower = LowerSjis(name, std::strlen(name));
  const uint32_t hash = Crc32(lower.data(), lower.size());
  const std::vector<uint32_t>& hashes = PackEntryIndex.hash;
  // Different names can share a CRC, so the walk starts at the first row with this hash and goes
  // on through its equals until a stored name matches.
  for (auto it = std::lower_bound(hashes.begin(), hashes.end(), hash); it != hashes.end() && *it == hash; ++it) {
    const size_t row = static_cast<size_t>(it - hashes.begin());
    PackFile file;
    // A negative result differs from 0: LookUp asks the next probe only on 0, so a pack that fails
    // here ends the search.
    if (OpenPackForReading(&file, PackEntryIndex.pack[row]) != 0) return -2;
    source->pack_number = PackEntryIndex.pack[row];
    uint8_t stored[256 + 1];
    int coded = -1;
    if (SeekToAppendedPack(&file, PackEntryIndex.position[row]) == 0) coded = ReadFileByte(&file);
    // The length is stored coded: a byte of 245 selects map entry 10, and that entry is the name
    // length.
    const uint32_t stored_length = coded < 0 ? 0 : PackNameLengthMap[255 - coded];
    // The name and the type byte after it.
    if (coded < 0 || ReadBytes(&file, stored, stored_length + 1) != 0) {
      CloseFile(&file);
      return -1;
    }
    // Only the name is complemented; the type byte behind it is stored plain.
    for (uint32_t k = 0; k < stored_length; ++k) stored[k] = static_cast<uint8_t>(~stored[k]);
    if (!SjisEqualNoCase(reinterpret_cast<const char*>(stored), stored_length, lower.data(), lower.size())) {
      CloseFile(&file);
      continue;
    }
    // After the name and type byte the stream stands at the compression byte, where ReadPackEntry
    // begins its record. The position must be taken before the file closes.
    const uint64_t record = TellFileOffset(&file);
    CloseFile(&file);
    source->file_type = KnownType(stored[stored_length]);
    source->entry_record_pos = static_cast<uint32_t>(record);
    source->kind = kSourcePack;
    return kSourcePack;
  }
  return 0;
}

// ReadNamedFile: finds a named file and reads it whole into one heap buffer.
#include "script/data/named_file.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/confined_open.h"
#include "script/data/compiler_file_table.h"
#include "script/data/file_probes.h"
#include "script/data/le_bytes.h"
#include "script/data/pack_directory.h"
#include "script/data/pack_repair.h"
#include "script/data/runtime_file_lists.h"
#include "script/errors/error_report.h"

namespace {

// Compression byte, size, stored size, offset, check.
constexpr size_t kEntryRecordSize = 17;
// Deflate never expands data by more than 1032:1; a size beyond that cannot come from the stream.
constexpr uint64_t kMaxInflateRatio = 1032;

uint8_t* AllocFileBuffer(uint64_t size) { return static_cast<uint8_t*>(std::malloc(size ? size : 1)); }

// Step 1 of the reader: ask the probes in turn. The probe's result, or 0 when none found the name.
int LookUp(FileSource* source, const char* name) {
  source->kind = kSourceNone;
  source->file_type = 0;
  int r = FindInRuntimeLists(source, name);
  if (r == 0) r = FindInNameList(source, name);
  if (AppendedPack.appended) {
    if (r == 0) r = FindInPackIndex(source, name);
    if (r == 0) r = ProbeDiskFile(source, name, 0);
  } else {
    if (r == 0) r = ProbeDiskFile(source, name, 0);
    if (r == 0) r = FindInPackIndex(source, name);
  }
  return r;
}

int ReadCopy(FileSource* source, const uint8_t* bytes, uint32_t size, const char* name) {
  uint8_t* buffer = AllocFileBuffer(size);
  if (!buffer) return RaiseErrorF(104030, 1, name), -3;
  if (size) std::memcpy(buffer, bytes, size);
  source->data = buffer;
  source->size = size;
  return 0;
}

int ReadLooseFile(FileSource* source, const char* name) {
  // A file outside the folders the engine reads from, or one that is no regular file, is reported as
  // missing; what was opened is what is read.
  const int fd = OpenEngineFileForRead(name);
  struct stat st;
  FILE* f = fd >= 0 && fstat(fd, &st) == 0 ? fdopen(fd, "rb") : nullptr;
  if (!f) {
    if (fd >= 0) close(fd);
    return RaiseErrorF(104010, 1, name), -3;
  }
  std::setvbuf(f, nullptr, _IONBF, 0);
  const uint64_t length = static_cast<uint64_t>(st.st_size);
  uint8_t* buffer = length <= UINT32_MAX ? AllocFileBuffer(length) : nullptr;
  if (!buffer) {
    std::fclose(f);
    return RaiseErrorF(104030, 1, name), -3;
  }
  const bool whole = length == 0 || std::fread(buffer, 1, length, f) == length;
  std::fclose(f);
  if (!whole) {
    std::free(buffer);
    return -3;
  }
  source->data = buffer;
  source->size = static_cast<uint32_t>(length);
  return 0;
}

// A stored or compressed pack entry. The pack is open; it is closed by the caller.
int ReadPackEntry(FileSource* source, PackFile* pack, const char* pack_path, const char* name) {
  uint8_t record[kEntryRecordSize];
  if (SeekToAppendedPack(pack, source->entry_record_pos) != 0 || ReadBytes(pack, record, kEntryRecordSize) != 0) {
    return RaiseErrorF(104100, 1, pack_path, name), -2;
  }
  const uint8_t compression = record[0];
  const uint32_t size = LoadU32(record + 1);
  const uint32_t stored_size = LoadU32(record + 5);
  const uint32_t offset = LoadU32(record + 9);
  const uint32_t check = LoadU32(record + 13);
  if (compression > 1) return RaiseErrorF(901040, 1, pack_path), -3;
  // The stored bytes must lie inside the pack; a stored entry holds exactly its size, or its
  // recovery record would be looked for in the wrong place.
  if (uint64_t(offset) + stored_size > FileLength(pack) || (compression == 0 && size != stored_size) ||
      SeekToAppendedPack(pack, offset) != 0) {
    return RaiseErrorF(104100, 1, pack_path, name), -2;
  }
  if (compression == 1 && size > uint64_t(stored_size) * kMaxInflateRatio) { return RaiseErrorF(900040, 1, name), -2; }
  uint8_t* out = AllocFileBuffer(size);
  if (!out) return RaiseErrorF(104030, 1, name), -3;

  if (compression == 0) {
    if (ReadBytes(pack, out, size) != 0 || CheckAndRepairData(pack, out, size, check, name) < 0) {
      std::free(out);
      return RaiseErrorF(104100, 1, pack_path, name), -2;
    }
    source->data = out;
    source->size = size;
    return 0;
  }

  uint8_t* stored = AllocFileBuffer(stored_size);
  if (!stored) {
    std::free(out);
    return RaiseErrorF(104030, 1, name), -3;
  }
  if (ReadBytes(pack, stored, stored_size) != 0) {
    std::free(stored);
    std::free(out);
    return RaiseErrorF(104100, 1, pack_path, name), -2;
  }
  uLongf out_length = size;
  int z = uncompress(out, &out_length, stored, stored_size);
  if (z == Z_DATA_ERROR) {
    if (CheckAndRepairData(pack, stored, stored_size, check, name) < 0) {
      z = Z_DATA_ERROR;
    } else {
      out_length = size;
      z = uncompress(out, &out_length, stored, stored_size);
    }
  }
  std::free(stored);
  // A stream that ends early leaves part of the buffer unwritten: it does not fit its entry either.
  if (z == Z_OK && out_length == size) {
    source->data = out;
    source->size = size;
    return 0;
  }
  std::free(out);
  if (z == Z_DATA_ERROR) return RaiseErrorF(104100, 1, pack_path, name), -2;
  if (z == Z_OK || z == Z_BUF_ERROR) return RaiseErrorF(900040, 1, name), -2;
  return RaiseErrorF(106010, 1, name), -2;
}

int ReadFromPack(FileSource* source, const char* name) {
  if (source->pack_number >= PackList.paths.size()) return RaiseErrorF(901040, 1, name), -3;
  const char* pack_path = PackList.paths[source->pack_number].c_str();
  PackFile pack;
  if (OpenPackForReading(&pack, source->pack_number) != 0) return RaiseErrorF(901040, 1, pack_path), -3;
  const int r = ReadPackEntry(source, &pack, pack_path, name);
  CloseFile(&pack);
  return r;
}

}  // namespace

int32_t ReadNamedFile(FileSource* source, const char* name, uint8_t report_errors, uint8_t look_up) {
  if (!name) name = "";
  source->data = nullptr;
  source->size = 0;
  if (look_up) {
    const int r = LookUp(source, name);
    if (r <= 0 || source->kind == kSourceNone) {
      if (report_errors) {
        if (r == 0) {
          RaiseErrorF(104060, 1, name);
        } else if (r == -2) {
          RaiseErrorF(901040, 1, name);
        } else {
          RaiseErrorF(104010, 1, name);
        }
      }
      return -1;
    }
  }
  switch (source->kind) {
    case kSourceRuntimeList: {
      if (source->list_number >= kRuntimeListCount) return -3;
      const RuntimeFileList& list = RuntimeFileLists[source->list_number];
      if (source->list_entry >= static_cast<uint32_t>(list.count) || source->list_entry > kRuntimeListCapacity) {
        return -3;
      }
      return ReadCopy(source, list.data[source->list_entry], list.size[source->list_entry], name);
    }
    case kSourceCompiler: {
      if (source->compiler_file_number >= CompilerFileTable.files.size()) return -3;
      const CompilerFileRecord& file = CompilerFileTable.files[source->compiler_file_number];
      return ReadCopy(source, file.data, file.length, name);
    }
    case kSourceLoose: return ReadLooseFile(source, name);
    case kSourcePack: return ReadFromPack(source, name);
    default: return -3;
  }
}

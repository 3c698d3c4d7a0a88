// Locating, checking and inflating one entry of a save file.
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text_sjis.h"
#include "script/data/save_data.h"
#include "script/data/save_data_bytes.h"
#include "script/data/save_load.h"
#include "script/errors/error_report.h"

namespace {

constexpr int32_t kErrEmptyEntry = 102110;
constexpr int32_t kErrNotSaveFile = 108030;
constexpr int32_t kErrVersion = 108040;

bool ReadMemory(void* ctx, uint64_t offset, void* out, uint32_t n) {
  std::memcpy(out, static_cast<const uint8_t*>(ctx) + offset, n);
  return true;
}

// Within the input: every read below is checked against the size first.
bool ReadChecked(const SaveInput& in, uint64_t offset, void* out, uint32_t n) {
  if (offset > in.size || n > in.size - offset) return false;
  return in.read_at(in.ctx, offset, out, n);
}

int NoMemory() {
  static const std::string text = Utf8ToCp932("[Load]メモリ不足エラーです。");
  ErrorBox("", text.c_str());
  return -1;
}

}  // namespace

int SaveEntryDamaged() {
  ErrorBox("", "Load Error.");
  return -1;
}

SaveInput SaveInputFromMemory(const uint8_t* data, uint64_t size) {
  return SaveInput{size, ReadMemory, const_cast<uint8_t*>(data)};
}

int ReadSaveEntry(const SaveInput& in, uint32_t k, const char* command, const char* entry_keyword, SaveEntryData* out) {
  *out = SaveEntryData{0, nullptr, 0};
  uint8_t head[8];
  if (!ReadChecked(in, 0, head, 4) || std::memcmp(head, kSaveMagic, 4) != 0)
    return RaiseScriptError(kErrNotSaveFile, 1);
  if (!ReadChecked(in, 4, head + 4, 4) || LoadU32(head + 4) != kSaveVersion) return RaiseScriptError(kErrVersion, 1);
  if (k < 1 || k > kSaveSlots) return SaveEntryDamaged();
  uint8_t word[4];
  if (!ReadChecked(in, 16 + 4ull * (k - 1), word, 4)) return SaveEntryDamaged();
  const uint32_t offset = LoadU32(word);
  if (offset == 0) {
    RaiseScriptErrorF(kErrEmptyEntry, 1, command, entry_keyword);
    return 1;
  }
  uint8_t record[kSaveRecordHeaderSize];
  if (offset < kSaveHeaderSize || !ReadChecked(in, offset, record, sizeof record)) return SaveEntryDamaged();
  // The record must be of a known kind, with sizes inside the file and the format's limits. The entry
  // number it stores is not compared with the slot: the table's offset alone names the record.
  const uint8_t kind = record[4];
  const uint32_t compressed = LoadU32(record + 8);
  const uint32_t size = LoadU32(record + 12);
  if (kind > kSaveEntryCg || compressed == 0 || size == 0 || size > kSaveMaxPayload) { return SaveEntryDamaged(); }
  const uint64_t data_at = static_cast<uint64_t>(offset) + kSaveRecordHeaderSize;
  if (data_at > in.size || compressed > in.size - data_at) return SaveEntryDamaged();

  auto* packed = static_cast<uint8_t*>(std::malloc(compressed));
  auto* payload = static_cast<uint8_t*>(std::malloc(size));
  if (packed == nullptr || payload == nullptr) {
    std::free(packed);
    std::free(payload);
    return NoMemory();
  }
  if (!ReadChecked(in, data_at, packed, compressed)) {
    std::free(packed);
    std::free(payload);
    return SaveEntryDamaged();
  }
  uLongf inflated = size;
  const int z = uncompress(payload, &inflated, packed, compressed);
  std::free(packed);
  // A stream that inflates to fewer bytes than the record says is as damaged as one that fails.
  if (z != Z_OK || inflated != size) {
    std::free(payload);
    return SaveEntryDamaged();
  }
  *out = SaveEntryData{kind, payload, size};
  return 0;
}

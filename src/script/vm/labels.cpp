// The label file and the label search: a 256-way index by the top byte of the name's CRC-32 into a
// table sorted by hash.
#include "script/vm/labels.h"

#include <cstdlib>
#include <cstring>

#include "script/data/le_bytes.h"
#include "script/data/named_file.h"
#include "script/errors/error_report.h"
#include "script/vm/script_loader.h"

LabelTableRecord LabelTable;
uint32_t LabelFirstIndex[256];
uint32_t LabelTableGeneration = 1;

namespace {

constexpr char kLabelFile[] = "chbin\\kxl.kxb";
constexpr uint32_t kRecordsStart = 1036;
constexpr uint32_t kRecordFixed = 13;  // length byte, hash, instruction, script, two depths

void FreeLabels(LabelTableRecord* table) {
  for (uint32_t i = 0; i < table->count; ++i) {
    if (table->records[i]) std::free(table->records[i]->name);
    delete table->records[i];
  }
  delete[] table->records;
  *table = LabelTableRecord{};
}

}  // namespace

int InstallLabelImage(const uint8_t* data, uint32_t size, const char* name) {
  if (size < kRecordsStart) return RaiseErrorF(104010, 1, name);
  const uint32_t count = LoadU32(data + 8);
  // Resolved jumps carry the index below the mark, and every record takes 13 bytes at least.
  if (count >= kResolvedLabelMark || count > (size - kRecordsStart) / kRecordFixed) {
    return RaiseErrorF(104010, 1, name);
  }
  uint32_t first[256];
  std::memcpy(first, data + 12, sizeof first);
  first[0] = 0;
  LabelTableRecord table;
  table.count = count;
  table.records = new LabelRecord*[count ? count : 1]();
  uint32_t pos = kRecordsStart;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t n = pos < size ? data[pos] : 0;
    if (pos >= size || size - pos < kRecordFixed + n) {
      FreeLabels(&table);
      return RaiseErrorF(104010, 1, name);
    }
    LabelRecord* r = new LabelRecord{};
    table.records[i] = r;
    r->name = static_cast<char*>(std::calloc(n + 1, 1));
    if (!r->name) {
      FreeLabels(&table);
      return RaiseError(100010, 1);
    }
    std::memcpy(r->name, data + pos + 1, n);
    const uint8_t* fixed = data + pos + 1 + n;
    r->hash = LoadU32(fixed);
    r->instruction = LoadU32(fixed + 4);
    r->script = LoadU16(fixed + 8);
    r->block_depth = static_cast<int8_t>(fixed[10]);
    r->loop_depth = static_cast<int8_t>(fixed[11]);
    pos += kRecordFixed + n;
  }
  FreeLabels(&LabelTable);
  LabelTable = table;
  std::memcpy(LabelFirstIndex, first, sizeof first);
  ++LabelTableGeneration;
  return 0;
}

int LoadLabelTable() {
  FileSource source{};
  const int32_t read = ReadNamedFile(&source, kLabelFile, 0, 1);
  if (read != 0) {
    // Read silently, as the loader does; without labels nothing can start.
    return RaiseErrorF(read == -1 ? 104060 : 104010, 1, kLabelFile);
  }
  const int result = InstallLabelImage(source.data, source.size, kLabelFile);
  std::free(source.data);
  return result;
}

int32_t FindLabel(const char* name, uint32_t length) {
  const uint32_t h = Crc32(name, length);
  // The scan stops at the first greater hash: the table is sorted, so nothing further can match.
  for (uint32_t i = LabelFirstIndex[h >> 24]; i < LabelTable.count; ++i) {
    const LabelRecord* r = LabelTable.records[i];
    if (r->hash == h && std::strcmp(r->name, name) == 0) return static_cast<int32_t>(i);
    if (r->hash > h) break;
  }
  return -1;
}

void ResetLabelTable() {
  FreeLabels(&LabelTable);
  ++LabelTableGeneration;
  std::memset(LabelFirstIndex, 0, sizeof LabelFirstIndex);
}

// Loading a compiled script on first entry: section checks, descrambling, handler arrays, and the
// label names of jumps and calls resolved once.
#include "script/vm/script_loader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/data/le_bytes.h"
#include "script/data/named_file.h"
#include "script/data/pack_keys.h"
#include "script/errors/error_report.h"
#include "script/expr/expr_eval.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/compiled_files.h"
#include "script/vm/labels.h"
#include "script/vm/pause.h"

ScriptFileRecord** LoadedScriptTable = nullptr;
uint32_t ScriptFileCount = 0;

namespace {

constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kMaxArgsPerInstruction = 99;

void Descramble(uint8_t* section, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) section[i] ^= ScriptSectionKey[i & 3];
}

void FreeRecord(ScriptFileRecord* record) {
  if (!record) return;
  ForgetFiledArgs();
  if (record->handler_pair) {
    delete[] record->handler_pair[0];
    delete[] record->handler_pair[1];
    delete[] record->handler_pair;
  }
  delete[] record->arg_counts;
  delete[] record->arg_records;
  if (record->arg_cache) {
    for (uint32_t i = 0; i < record->arg_record_count; ++i) {
      FreeCompiledExprs(&record->arg_cache[i].expr, 1);
      FreeCompiledText(&record->arg_cache[i].text);
    }
  }
  std::free(record->arg_cache);
  std::free(record->plans);
  std::free(record->file);
  delete record;
}

bool ExprInData(const ScriptFileRecord* record, const ArgRecord& r) {
  return static_cast<uint64_t>(r.offset) + r.length <= record->data_size;
}

// The label named by a record's expression, evaluated with variables denied; -1 when the name is not
// constant or names no label.
int32_t ConstantLabel(const ScriptFileRecord* record, const ArgRecord& r) {
  static char name[kExprStringSize];
  name[0] = '\0';
  ExprDeniedFlag = 0;
  const uint32_t length = EvalStringByType(3, name, record->data + r.offset, r.length);
  if (ExprDeniedFlag) return -1;
  return FindLabel(name, length);
}

// Builds the record over a whole file image (taken over). null when the image is malformed.
ScriptFileRecord* BuildRecord(uint8_t* data, uint32_t size) {
  if (size < kHeaderSize) return nullptr;
  const uint32_t n = LoadU32(data + 8);
  const uint32_t isz = LoadU32(data + 12);
  const uint32_t asz = LoadU32(data + 16);
  const uint32_t dsz = LoadU32(data + 20);
  const uint32_t lsz = LoadU32(data + 24);
  if (static_cast<uint64_t>(n) * 4 != isz || lsz != isz) return nullptr;
  if (static_cast<uint64_t>(kHeaderSize) + isz + asz + dsz + lsz > size) return nullptr;
  uint8_t* instructions = data + kHeaderSize;
  uint8_t* args = instructions + isz;
  uint8_t* data_section = args + asz;
  uint8_t* lines = data_section + dsz;
  Descramble(instructions, isz);
  Descramble(args, asz);
  Descramble(data_section, dsz);
  Descramble(lines, lsz);

  ScriptFileRecord* record = new ScriptFileRecord{};
  record->file = data;
  record->file_size = size;
  record->instruction_count = n;
  record->data = data_section;
  record->data_size = dsz;
  record->lines = lines;
  record->arg_counts = new uint8_t[n > 0 ? n : 1];
  record->arg_records = new ArgRecord*[n > 0 ? n : 1];
  record->handler_pair = new CommandHandler*[2];
  record->handler_pair[0] = new CommandHandler[n > 0 ? n : 1];
  record->handler_pair[1] = new CommandHandler[n > 0 ? n : 1];

  // Argument records are 12 bytes and the section starts 4-aligned, so records are read in place.
  const uint32_t record_capacity = asz / sizeof(ArgRecord);
  record->first_arg = reinterpret_cast<ArgRecord*>(args);
  record->arg_record_count = record_capacity;
  record->arg_cache =
      static_cast<ArgRecordCache*>(std::calloc(record_capacity > 0 ? record_capacity : 1, sizeof(ArgRecordCache)));
  record->plans = static_cast<InstructionPlan*>(std::calloc(n > 0 ? n : 1, sizeof(InstructionPlan)));
  if (record->arg_cache == nullptr || record->plans == nullptr) {
    record->file = nullptr;  // the caller frees the image
    FreeRecord(record);
    return nullptr;
  }
  uint32_t cursor = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const InstructionRecord* ins = reinterpret_cast<const InstructionRecord*>(instructions + 4 * i);
    if (ins->command >= kCommandSlots || ins->arg_count > kMaxArgsPerInstruction ||
        ins->arg_count > record_capacity - cursor) {
      record->file = nullptr;  // the caller frees the image
      FreeRecord(record);
      return nullptr;
    }
    ArgRecord* first = reinterpret_cast<ArgRecord*>(args) + cursor;
    for (uint32_t k = 0; k < ins->arg_count; ++k) {
      if (first[k].keyword >= kKeywordIds) {
        record->file = nullptr;
        FreeRecord(record);
        return nullptr;
      }
    }
    record->arg_records[i] = first;
    record->arg_counts[i] = ins->arg_count;
    record->plans[i].first_cache = cursor;
    cursor += ins->arg_count;
  }
  return record;
}

// Fills the handler arrays and resolves constant label names. false when a label-name record lies
// outside the data section.
bool PrepareInstructions(ScriptFileRecord* record) {
  const uint8_t* instructions = record->file + kHeaderSize;
  bool ok = true;
  InitExprOpTable(0);
  for (uint32_t i = 0; i < record->instruction_count && ok; ++i) {
    const uint8_t command = instructions[4 * i];
    record->handler_pair[0][i] = PauseWrapperHandler;
    record->handler_pair[1][i] = CommandHandlerTable[command];
    ArgRecord* r = record->arg_records[i];
    const uint8_t count = record->arg_counts[i];
    if (command == kSlotJump && count > 0) {
      // A length already carrying the mark is an index the compiler resolved.
      if (r[0].length >= kResolvedLabelMark) continue;
      if (!ExprInData(record, r[0])) {
        ok = false;
        break;
      }
      const int32_t label = ConstantLabel(record, r[0]);
      if (label >= 0) r[0].length = kResolvedLabelMark + static_cast<uint32_t>(label);
    } else if (command == kSlotCall) {
      for (uint32_t k = 0; k < count; ++k) {
        if (r[k].keyword != 0) continue;
        r[k].expr_type = 0;
        r[k].assign_op = 0;
        if (!ExprInData(record, r[k])) {
          ok = false;
          break;
        }
        const int32_t label = ConstantLabel(record, r[k]);
        // Index 0 and indexes beyond 16 bits are looked up by name when the call runs.
        if (label > 0 && label <= 0xFFFF) {
          r[k].expr_type = static_cast<uint8_t>(label);
          r[k].assign_op = static_cast<uint8_t>(label >> 8);
        }
      }
    }
  }
  // Planned after the label names, whose records the resolution rewrites.
  for (uint32_t i = 0; i < record->instruction_count && ok; ++i) {
    PlanInstructionArgs(record->arg_records[i], record->arg_counts[i], record->data_size, instructions[4 * i],
                        &record->plans[i], record->arg_cache + record->plans[i].first_cache);
  }
  InitExprOpTable(1);
  return ok;
}

}  // namespace

void ScriptFileName(char* out, uint32_t script) { std::snprintf(out, 24, "chbin\\kxt%05u.kxb", script); }

int AllocScriptFileTable() {
  std::free(LoadedScriptTable);
  LoadedScriptTable =
      static_cast<ScriptFileRecord**>(std::calloc(ScriptFileCount ? ScriptFileCount : 1, sizeof(ScriptFileRecord*)));
  if (!LoadedScriptTable) return RaiseError(100010, 1);
  return 0;
}

int LoadScriptImage(uint16_t script, uint8_t* data, uint32_t size) {
  char name[24];
  ScriptFileName(name, script);
  if (!LoadedScriptTable || script >= ScriptFileCount) {
    std::free(data);
    RaiseErrorF(104010, 1, name);
    return 0;
  }
  if (LoadedScriptTable[script]) {
    std::free(data);
    return 1;
  }
  ScriptFileRecord* record = BuildRecord(data, size);
  if (!record) {
    std::free(data);
    RaiseErrorF(104010, 1, name);
    return 0;
  }
  if (!PrepareInstructions(record)) {
    FreeRecord(record);
    RaiseErrorF(104010, 1, name);
    return 0;
  }
  // Stored only once complete, so a failed load never reads as loaded.
  LoadedScriptTable[script] = record;
  InitScriptVariables(script);
  return 1;
}

int LoadScriptFile(uint16_t script) {
  if (LoadedScriptTable && script < ScriptFileCount && LoadedScriptTable[script]) return 1;
  char name[24];
  ScriptFileName(name, script);
  if (!LoadedScriptTable || script >= ScriptFileCount) {
    RaiseErrorF(104010, 1, name);
    return 0;
  }
  FileSource source{};
  const int32_t read = ReadNamedFile(&source, name, 0, 1);
  if (read != 0) {
    // The read was silent; a thread must never run an empty script, so the failure stops the engine.
    RaiseErrorF(read == -1 ? 104060 : 104010, 1, name);
    return 0;
  }
  return LoadScriptImage(script, source.data, source.size);
}

void ResetScriptLoader() {
  if (LoadedScriptTable) {
    for (uint32_t i = 0; i < ScriptFileCount; ++i) FreeRecord(LoadedScriptTable[i]);
  }
  std::free(LoadedScriptTable);
  LoadedScriptTable = nullptr;
}

// DecodeCommandArgs: evaluates the current instruction's arguments by kind, range-checks them by
// check code and files them by position and keyword id.
#include "script/vm/command_args.h"

#include <cstdlib>
#include <cstring>

#include "script/errors/error_report.h"
#include "script/expr/expr_eval.h"
#include "script/vm/command_table.h"
#include "script/vm/compiled_files.h"
#include "script/vm/script_thread.h"

uint8_t CurrentArgCount;
uint8_t ArgPosById[kArgPositions];
uint32_t ArgKeywordAtPos[kArgPositions];
uint32_t ArgExprTypeAtPos[kArgPositions];
uint32_t ArgExprLengthAtPos[kArgPositions];
uint32_t ArgExprOffsetAtPos[kArgPositions];
uint8_t ArgAssignOp[kArgPositions];
int64_t ArgIntValue[kArgPositions];
char* ArgStrValue[kArgPositions];
const uint8_t* ArgRawPointer[kArgPositions];
ArgVarRefRecord ArgVarRef[kArgPositions];

// Minimum and maximum by check code; codes 1 and 2 have no maximum, 25 and 26 take the main window's
// size, 27 is tested on all 64 bits.
const int32_t ArgRangeMin[28] = {
    0, 0,  1,   0,  0, 0, 1,   0, 1, 0,  // codes 0-9
    0, 0,  1,   0,  0, 1, 128, 0, 1, 0,  // codes 10-19
    1, 16, 128, -1, 0, 0, 0,   0,        // codes 20-27
};
const int32_t ArgRangeMax[28] = {
    0,    0,    0,    1,        2,        3,    3,    4,    8,    15,    // codes 0-9
    18,   256,  256,  512,      1024,     1024, 1024, 2048, 2048, 8192,  // codes 10-19
    8192, 8192, 8192, 0xFFFFFF, 0xFFFFFF, 0,    0,    3,                 // codes 20-27
};

namespace {

MainWindowSizeSource g_main_window_size = nullptr;

// A range check: a failure is reported with the command and keyword names, severity 1.
__attribute__((noinline)) int8_t CheckValueFully(uint8_t command, uint32_t keyword, uint8_t code, int64_t v) {
  const char* cn = CommandName(command);
  const char* kn = KeywordName(command, keyword);
  if (code == 1 || code == 2) {
    if (v < ArgRangeMin[code]) return static_cast<int8_t>(RaiseScriptErrorF(101010, 1, cn, kn, v, ArgRangeMin[code]));
    return 0;
  }
  if (code <= 22) {
    // Only the low 32 bits count, as an unsigned distance from the minimum.
    const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(v));
    const uint32_t span = static_cast<uint32_t>(ArgRangeMax[code] - ArgRangeMin[code]);
    if (low - static_cast<uint32_t>(ArgRangeMin[code]) > span) {
      return static_cast<int8_t>(RaiseScriptErrorF(101000, 1, cn, kn, v, ArgRangeMin[code], ArgRangeMax[code]));
    }
    return 0;
  }
  const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(v));
  switch (code) {
    case 23:
      if (low + 1u > 0x1000000u) return static_cast<int8_t>(RaiseScriptErrorF(101020, 1, cn, kn, v));
      return 0;
    case 24:
      if (low > 0xFFFFFFu) return static_cast<int8_t>(RaiseScriptErrorF(101030, 1, cn, kn, v));
      return 0;
    case 25:
    case 26: {
      int32_t width = EngineConfig.main_width;
      int32_t height = EngineConfig.main_height;
      if (g_main_window_size != nullptr) g_main_window_size(&width, &height);
      const int32_t side = code == 25 ? width : height;
      const uint32_t max = static_cast<uint32_t>(side - 1);
      if (low > max) return static_cast<int8_t>(RaiseScriptErrorF(101000, 1, cn, kn, v, 0, side - 1));
      return 0;
    }
    case 27:
      if (v < 0) return static_cast<int8_t>(RaiseScriptErrorF(101220, 1, cn, kn, v));
      if (v > 3) return static_cast<int8_t>(RaiseScriptErrorF(101210, 1, cn, kn, v, 3));
      return 0;
    default: return 0;
  }
}

// The common outcome, a value inside its range, without looking up names; the window-bound codes and
// every failure go through CheckValueFully.
inline bool PassesCheck(uint8_t code, int64_t v) {
  const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(v));
  if (code == 1 || code == 2) return v >= ArgRangeMin[code];
  if (code <= 22) {
    return low - static_cast<uint32_t>(ArgRangeMin[code]) <=
           static_cast<uint32_t>(ArgRangeMax[code] - ArgRangeMin[code]);
  }
  if (code == 23) return low + 1u <= 0x1000000u;
  if (code == 24) return low <= 0xFFFFFFu;
  if (code == 27) return v >= 0 && v <= 3;
  return false;
}

inline int8_t CheckValue(uint8_t command, uint32_t keyword, uint8_t code, int64_t v) {
  return PassesCheck(code, v) ? 0 : CheckValueFully(command, keyword, code, v);
}

}  // namespace

void SetMainWindowSizeSource(MainWindowSizeSource source) { g_main_window_size = source; }

namespace {

// The script's data section holds the expression: checked here because records come from the file.
bool ExprInData(const ScriptThreadContext* ctx, const ArgRecord& r) {
  return static_cast<uint64_t>(r.offset) + r.length <= ctx->data_size;
}

int8_t ReportOutsideData(const ScriptThreadContext* ctx) {
  char name[24];
  ScriptFileName(name, ctx->script);
  return static_cast<int8_t>(RaiseErrorF(104010, 1, name));
}

// The keyword ids filed by the last decode: clearing only them empties ArgPosById.
uint8_t g_filed[kArgPositions];
uint8_t g_filed_count = 0;

// Makes the decoding plan of instruction `index` for `command`: per record the kind, the check code
// and whether its expression lies in the data section.
__attribute__((noinline)) ArgRecordCache* MakePlan(ScriptThreadContext* ctx, uint32_t index, uint8_t command,
                                                   ArgRecordCache* cache) {
  const ArgRecord* records = ctx->arg_records[index];
  const uint8_t count = ctx->arg_counts[index];
  InstructionPlan& plan = ctx->plans[index];
  const bool known = command < CommandNameTable.count;
  const uint8_t known_keywords = known ? CommandNameTable.keyword_counts[command] : 0;
  for (uint32_t p = 0; p < count; ++p) {
    const ArgRecord& r = records[p];
    ArgRecordCache& a = cache[p];
    // A keyword the table does not list is filed only.
    a.kind = r.keyword < known_keywords ? CommandNameTable.kinds[command][r.keyword] : 0xFF;
    if (a.kind > kArgRaw) a.kind = 0xFF;
    // Only integer positions carry a value to check.
    const uint8_t check = a.kind == kArgInt ? CommandNameTable.check_codes[command][r.keyword] : 0;
    a.check = check <= 27 ? check : 0;
    a.in_data = ExprInData(ctx, r) ? 1 : 0;
  }
  plan.table_generation = CommandTableGeneration;
  plan.command = command;
  return cache;
}

// The decoding plan of the current instruction for `command`, made on its first decode. Null when
// the thread's script keeps no plans.
inline ArgRecordCache* PlanFor(ScriptThreadContext* ctx, uint32_t index, uint8_t command) {
  ArgRecordCache* cache = InstructionArgCache(ctx, index);
  if (cache == nullptr) return nullptr;
  const InstructionPlan& plan = ctx->plans[index];
  if (plan.table_generation == CommandTableGeneration && plan.command == command) return cache;
  return MakePlan(ctx, index, command, cache);
}

// A string position: its buffer, allocated on first use; null after reporting no memory.
char* StringBuffer(uint32_t p) {
  char* buffer = ArgStrValue[p];
  if (!buffer) {
    buffer = static_cast<char*>(std::malloc(kArgStringSize));
    if (!buffer) {
      RaiseScriptError(100010, 1);
      return nullptr;
    }
    buffer[0] = '\0';
    ArgStrValue[p] = buffer;
  }
  return buffer;
}

template <bool kCallStrings>
int8_t Decode(uint8_t command) {
  ScriptThreadContext* ctx = CurrentThreadContext;
  const uint32_t index = CurrentInstructionIndex;
  for (uint32_t i = 0; i < g_filed_count; ++i) ArgPosById[g_filed[i]] = 0;
  const uint8_t count = ctx->arg_counts[index];
  g_filed_count = count;
  CurrentArgCount = count;
  const ArgRecord* records = ctx->arg_records[index];
  ArgRecordCache* cache = PlanFor(ctx, index, command);
  const bool known = command < CommandNameTable.count;
  const uint8_t known_keywords = known ? CommandNameTable.keyword_counts[command] : 0;
  // The loader keeps counts below 100 and keyword ids below 100.
  for (uint32_t p = 1; p <= count; ++p) {
    const ArgRecord& r = records[p - 1];
    const uint8_t keyword = r.keyword;
    ArgKeywordAtPos[p] = keyword;
    ArgExprTypeAtPos[p] = r.expr_type;
    ArgAssignOp[p] = r.assign_op;
    ArgExprLengthAtPos[p] = r.length;
    ArgExprOffsetAtPos[p] = r.offset;
    ArgPosById[keyword] = static_cast<uint8_t>(p);
    g_filed[p - 1] = keyword;
    uint8_t kind, check;
    bool in_data;
    if (cache != nullptr) {
      const ArgRecordCache& a = cache[p - 1];
      kind = a.kind;
      check = a.check;
      in_data = a.in_data != 0;
    } else {
      kind = keyword < known_keywords ? CommandNameTable.kinds[command][keyword] : 0xFF;
      check = kind == kArgInt ? CommandNameTable.check_codes[command][keyword] : 0;
      if (check > 27) check = 0;
      in_data = ExprInData(ctx, r);
    }
    if (kind > kArgRaw) continue;
    if (!in_data) return ReportOutsideData(ctx);
    const uint8_t* code = ctx->data + r.offset;
    if (kind == kArgInt) {
      // Through the record's compiled form when the script keeps one.
      if (cache != nullptr && r.expr_type < kEvalTableSize && EvalIntTable[r.expr_type] == EvalExprInt) {
        ArgIntValue[p] = EvalCompiledInt(&cache[p - 1].expr, code, r.length);
      } else {
        ArgIntValue[p] = EvalIntByType(r.expr_type, code, r.length);
      }
      ArgVarRef[p] = ArgVarRefRecord{ExprLastRef.var_id, ExprLastRef.element, ExprLastRef.is_ref};
      // String and raw positions leave the integer slot of an earlier instruction: only integer
      // positions are checked.
      if (check != 0 && CheckValue(command, keyword, check, ArgIntValue[p]) != 0) return -1;
    } else if (kind == kArgString) {
      char* buffer = StringBuffer(p);
      if (!buffer) return -1;
      // A numeric result leaves the buffer as it was; the position then reads as empty text.
      buffer[0] = '\0';
      if constexpr (kCallStrings) {
        EvalStringByType(3, buffer, code, r.length);
      } else {
        EvalStringByType(r.expr_type, buffer, code, r.length);
      }
      ArgVarRef[p] = ArgVarRefRecord{ExprLastRef.var_id, ExprLastRef.element, ExprLastRef.is_ref};
    } else {
      ArgRawPointer[p] = code;
    }
  }
  return 0;
}

}  // namespace

int8_t DecodeCommandArgs(uint8_t command) { return Decode<false>(command); }
int8_t DecodeCallArgs(uint8_t command) { return Decode<true>(command); }

void NoteInstructionCache(ScriptThreadContext* ctx, uint32_t index) {
  InstructionPlan& plan = ctx->plans[index];
  plan.cache_state = kCacheStateNone;
  if (ctx->arg_cache == nullptr) return;
  const uintptr_t k =
      (reinterpret_cast<uintptr_t>(ctx->arg_records[index]) - reinterpret_cast<uintptr_t>(ctx->first_arg)) /
      sizeof(ArgRecord);
  const uint8_t count = ctx->arg_counts[index];
  if (k > ctx->arg_cache_count || count > ctx->arg_cache_count - k) return;
  plan.first_cache = static_cast<uint32_t>(k);
  plan.cache_state = kCacheStateReady;
}

int CurrentArgExprFailed(uint32_t position) {
  const ScriptThreadContext* ctx = CurrentThreadContext;
  if (position < 1 || position > ctx->arg_counts[CurrentInstructionIndex]) return RaiseScriptError(900000, 1);
  return ReportOutsideData(ctx);
}

void ResetCommandArgs() {
  for (char*& b : ArgStrValue) {
    std::free(b);
    b = nullptr;
  }
  CurrentArgCount = 0;
  g_filed_count = 0;
  std::memset(ArgPosById, 0, sizeof ArgPosById);
  std::memset(ArgIntValue, 0, sizeof ArgIntValue);
  std::memset(ArgAssignOp, 0, sizeof ArgAssignOp);
  for (const uint8_t*& p : ArgRawPointer) p = nullptr;
  for (ArgVarRefRecord& r : ArgVarRef) r = ArgVarRefRecord{};
}

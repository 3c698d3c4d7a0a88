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
ArgPosition ArgAt[kArgPositions];

// Minimum and maximum by check code; codes 1 and 2 have no maximum, 25 and 26 take the main window's
// size, 27 is tested on all 64 bits.
const ArgRangeTableRecord ArgRangeTable = {
    {
        0, 0,  1,   0,  0, 0, 1,   0, 1, 0,  // codes 0-9
        0, 0,  1,   0,  0, 1, 128, 0, 1, 0,  // codes 10-19
        1, 16, 128, -1, 0, 0, 0,   0,        // codes 20-27
    },
    {
        0,    0,    0,    1,        2,        3,    3,    4,    8,    15,    // codes 0-9
        18,   256,  256,  512,      1024,     1024, 1024, 2048, 2048, 8192,  // codes 10-19
        8192, 8192, 8192, 0xFFFFFF, 0xFFFFFF, 0,    0,    3,                 // codes 20-27
    },
};

namespace {

MainWindowSizeSource g_main_window_size = nullptr;

// A range check: a failure is reported with the command and keyword names, severity 1.
__attribute__((noinline)) int8_t CheckValueFully(uint8_t command, uint32_t keyword, uint8_t code, int64_t v) {
  const char* cn = CommandName(command);
  const char* kn = KeywordName(command, keyword);
  if (code == 1 || code == 2) {
    if (v < ArgRangeTable.min[code])
      return static_cast<int8_t>(RaiseScriptErrorF(101010, 1, cn, kn, v, ArgRangeTable.min[code]));
    return 0;
  }
  if (code <= 22) {
    // Only the low 32 bits count, as an unsigned distance from the minimum.
    const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(v));
    const uint32_t span = static_cast<uint32_t>(ArgRangeTable.max[code] - ArgRangeTable.min[code]);
    if (low - static_cast<uint32_t>(ArgRangeTable.min[code]) > span) {
      return static_cast<int8_t>(
          RaiseScriptErrorF(101000, 1, cn, kn, v, ArgRangeTable.min[code], ArgRangeTable.max[code]));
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
  if (code == 1 || code == 2) return v >= ArgRangeTable.min[code];
  if (code <= 22) {
    return low - static_cast<uint32_t>(ArgRangeTable.min[code]) <=
           static_cast<uint32_t>(ArgRangeTable.max[code] - ArgRangeTable.min[code]);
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

// The decoding plan of the current instruction for `command`: made by the loader for the
// instruction's own command, made again for another slot or command table. Null when the thread's
// script keeps no plans.
inline ArgRecordCache* PlanFor(ScriptThreadContext* ctx, uint32_t index, uint8_t command) {
  ArgRecordCache* cache = InstructionArgCache(ctx, index);
  if (cache == nullptr) return nullptr;
  InstructionPlan& plan = ctx->plans[index];
  if (plan.table_generation != CommandTableGeneration || plan.command != command) {
    PlanInstructionArgs(ctx->arg_records[index], ctx->arg_counts[index], ctx->data_size, command, &plan, cache);
  }
  return cache;
}

// A string position: its buffer, allocated on first use; null after reporting no memory.
char* StringBuffer(uint32_t p) {
  char* buffer = ArgAt[p].str;
  if (!buffer) {
    buffer = static_cast<char*>(std::malloc(kArgStringSize));
    if (!buffer) {
      RaiseScriptError(100010, 1);
      return nullptr;
    }
    buffer[0] = '\0';
    ArgAt[p].str = buffer;
  }
  return buffer;
}

// The record's own fields, filed by position and keyword before its value is decoded.
inline void FilePosition(uint32_t p, const ArgRecord& r) {
  ArgAt[p].record = r;
  ArgPosById[r.keyword] = static_cast<uint8_t>(p);
}

// Only the keywords of positions 1..CurrentArgCount can be marked given: a decode files positions
// from 1 upwards and stops at most at its count. Clearing just those is cheaper than clearing all.
inline void ClearLastDecode() {
  const uint32_t n = CurrentArgCount;
  for (uint32_t p = 1; p <= n; ++p) ArgPosById[ArgKeywordAtPos(p)] = 0;
}

// The decode of literals that positions 1..count hold as it left them (records, values and texts),
// when no decode has filed a position since: decoding it again writes only the keywords a decode
// without records cleared and what depends on the evaluator's state, as the filing decode left
// it. Only decodes write the positions and their text buffers (handlers read the texts through
// ArgStrValue); a freed script forgets it (ForgetFiledArgs). The instruction is known by its first
// record, which no other instruction with records shares while its script stays loaded.
struct FiledDecode {
  const InstructionPlan* plan;  // null: none
  const ArgRecord* records;
  int64_t last;  // entry 0: the last position's value, 0 for a text
  // Some position is a text: the evaluator's string result is the last text's.
  uint8_t texts;
  uint8_t mode;
  char* buffer;
  uint32_t length;
};
FiledDecode g_filed{};

inline void FileLastRef(uint32_t p) {
  ArgAt[p].ref = ArgVarRefRecord{ExprLastRef.var_id, ExprLastRef.element, ExprLastRef.is_ref};
}

// A string position: its buffer emptied (a numeric result leaves it so), then the evaluation.
template <bool kCallStrings>
inline int8_t DecodeString(uint32_t p, const ArgRecord& r, const uint8_t* code, CompiledText* text) {
  char* buffer = StringBuffer(p);
  if (!buffer) return -1;
  buffer[0] = '\0';
  // The loader may have overwritten a call's type byte with a label index.
  const uint32_t type = kCallStrings ? 3u : r.expr_type;
  if (text != nullptr) {
    EvalCompiledString(text, type, buffer, code, r.length);
  } else {
    EvalStringByType(type, buffer, code, r.length);
  }
  FileLastRef(p);
  return 0;
}

// Decoding without a plan: the kinds and check codes looked up in the command table per record.
template <bool kCallStrings>
__attribute__((noinline)) int8_t DecodeUnplanned(ScriptThreadContext* ctx, const ArgRecord* records, uint8_t count,
                                                 uint8_t command) {
  const uint8_t known_keywords = command < CommandNameTable.count ? CommandNameTable.keyword_counts[command] : 0;
  for (uint32_t p = 1; p <= count; ++p) {
    const ArgRecord& r = records[p - 1];
    FilePosition(p, r);
    const uint8_t keyword = r.keyword;
    const uint8_t kind = keyword < known_keywords ? CommandNameTable.kinds[command][keyword] : 0xFF;
    if (kind > kArgRaw) continue;
    if (!ExprInData(ctx, r)) return ReportOutsideData(ctx);
    const uint8_t* code = ctx->data + r.offset;
    if (kind == kArgInt) {
      ArgAt[p].int_value = EvalIntByType(r.expr_type, code, r.length);
      FileLastRef(p);
      // String and raw positions leave the integer slot of an earlier instruction: only integer
      // positions are checked.
      uint8_t check = CommandNameTable.check_codes[command][keyword];
      if (check > 27) check = 0;
      if (check != 0 && CheckValue(command, keyword, check, ArgAt[p].int_value) != 0) return -1;
    } else if (kind == kArgString) {
      if (DecodeString<kCallStrings>(p, r, code, nullptr) != 0) return -1;
    } else {
      ArgAt[p].raw = code;
    }
  }
  return 0;
}

// The string evaluator of a string position: the loader may have overwritten a call's type byte
// with a label index.
template <bool kCallStrings>
inline uint32_t StringType(const ArgRecord& r) {
  return kCallStrings ? 3u : r.expr_type;
}

// After a successful decode: whether every argument of the instruction is a literal, so that later
// decodes of the same kind copy the values: an integer inside its range (the window-bound check
// codes excepted), or a text through one of the two standard string evaluators.
template <bool kCallStrings>
__attribute__((noinline)) void NoteLiterals(InstructionPlan* plan, const ArgRecord* records,
                                            const ArgRecordCache* cache, uint8_t count) {
  plan->literal_state = kLiteralsNever;
  if (count == 0) return;
  uint8_t texts = 0;
  for (uint32_t p = 0; p < count; ++p) {
    const ArgRecordCache& a = cache[p];
    if (a.route == kRouteString) {
      texts = 1;
      const uint32_t type = StringType<kCallStrings>(records[p]);
      if (a.text.form != kCompiledConst || a.text.op_generation != ExprOpTableGeneration || type >= kEvalTableSize ||
          (EvalStringTable[type] != EvalExprString && EvalStringTable[type] != EvalExprStringFloat)) {
        return;
      }
      continue;
    }
    if (a.route != kRouteInt || a.expr.form != kCompiledConst || a.expr.op_generation != ExprOpTableGeneration) return;
    if (a.check != 0 && !PassesCheck(a.check, a.expr.value)) return;
  }
  plan->literal_state = kLiteralsReady;
  plan->literal_call = kCallStrings ? 1 : 0;
  plan->literal_texts = texts;
  plan->literal_generation = ExprOpTableGeneration;
}

// The decode of an instruction of literals: what evaluating them leaves, without running them. An
// integer literal's run leaves entry 0 at its value, a text's leaves it 0 and the text as the
// string result; both clear the reference flag. -1 when a text position has no buffer and none
// can be had (reported, as the general decode would at that position).
template <bool kCallStrings>
__attribute__((always_inline)) inline int8_t DecodeLiterals(const InstructionPlan& plan, const ArgRecord* records,
                                                            const ArgRecordCache* cache, uint8_t count) {
  g_filed.plan = nullptr;  // until the whole decode is filed
  const ArgVarRefRecord ref{ExprLastRef.var_id, ExprLastRef.element, 0};
  int64_t last = 0;
  if (plan.literal_texts == 0) {
    for (uint32_t p = 1; p <= count; ++p) {
      FilePosition(p, records[p - 1]);
      ArgAt[p].int_value = cache[p - 1].expr.value;
      ArgAt[p].ref = ref;
    }
    last = ArgAt[count].int_value;
  } else {
    for (uint32_t p = 1; p <= count; ++p) {
      const ArgRecord& r = records[p - 1];
      const ArgRecordCache& a = cache[p - 1];
      FilePosition(p, r);
      if (a.route == kRouteInt) {
        last = a.expr.value;
        ArgAt[p].int_value = last;
      } else {
        char* buffer = ArgAt[p].str != nullptr ? ArgAt[p].str : StringBuffer(p);
        if (buffer == nullptr) return -1;
        std::memcpy(buffer, a.text.text, a.text.length + 1);
        ExprState.mode =
            EvalStringTable[StringType<kCallStrings>(r)] == EvalExprString ? kExprModeString : kExprModeStringFloat;
        ExprState.result_buffer = buffer;
        ExprState.result_length = a.text.length;
        last = 0;
      }
      ArgAt[p].ref = ref;
    }
  }
  ExprPendingResult.value = last;
  ExprPendingResult.set = 1;
  ExprLastRef.is_ref = 0;
  ExprLastRunResult = 0;
  g_filed = FiledDecode{
      &plan, records, last, plan.literal_texts, ExprState.mode, ExprState.result_buffer, ExprState.result_length};
  return 0;
}

// The keywords of the filed decode again, after a decode without records cleared them (any other
// decode forgets the filed one).
__attribute__((noinline)) void RefileKeywords(uint8_t count) {
  for (uint32_t p = 1; p <= count; ++p) ArgPosById[ArgKeywordAtPos(p)] = static_cast<uint8_t>(p);
  CurrentArgCount = count;
}

// DecodeLiterals of the decode the positions already hold: the references, which copy the
// evaluator's, and what running the literals leaves.
__attribute__((always_inline)) inline int8_t RefileLiterals(uint8_t count) {
  if (CurrentArgCount != count) RefileKeywords(count);
  const ArgVarRefRecord ref{ExprLastRef.var_id, ExprLastRef.element, 0};
  for (uint32_t p = 1; p <= count; ++p) ArgAt[p].ref = ref;
  if (g_filed.texts != 0) {
    ExprState.mode = g_filed.mode;
    ExprState.result_buffer = g_filed.buffer;
    ExprState.result_length = g_filed.length;
  }
  ExprPendingResult.value = g_filed.last;
  ExprPendingResult.set = 1;
  ExprLastRef.is_ref = 0;
  ExprLastRunResult = 0;
  return 0;
}

// Everything but the two quick cases of Decode: planning, then each record by its route.
template <bool kCallStrings>
__attribute__((noinline)) int8_t DecodeRecords(ScriptThreadContext* ctx, uint32_t index, uint8_t count,
                                               uint8_t command) {
  const ArgRecord* records = ctx->arg_records[index];
  ArgRecordCache* cache = PlanFor(ctx, index, command);
  if (cache == nullptr) return DecodeUnplanned<kCallStrings>(ctx, records, count, command);
  InstructionPlan& plan = ctx->plans[index];
  if (plan.literal_state == kLiteralsReady) {
    if (plan.literal_generation == ExprOpTableGeneration && ExprState.declare_mode == 0 &&
        plan.literal_call == (kCallStrings ? 1 : 0)) {
      return DecodeLiterals<kCallStrings>(plan, records, cache, count);
    }
    plan.literal_state = kLiteralsUnknown;  // checked again after this decode
  }
  for (uint32_t p = 1; p <= count; ++p) {
    const ArgRecord& r = records[p - 1];
    FilePosition(p, r);
    ArgRecordCache& a = cache[p - 1];
    switch (a.route) {
      case kRouteInt: ArgAt[p].int_value = EvalCompiledInt(&a.expr, ctx->data + r.offset, r.length); break;
      case kRouteIntByType: ArgAt[p].int_value = EvalIntByType(r.expr_type, ctx->data + r.offset, r.length); break;
      case kRouteString:
        if (DecodeString<kCallStrings>(p, r, ctx->data + r.offset, &a.text) != 0) return -1;
        continue;
      case kRouteRaw: ArgAt[p].raw = ctx->data + r.offset; continue;
      case kRouteOutside: return ReportOutsideData(ctx);
      default: continue;  // filed only
    }
    FileLastRef(p);
    if (a.check != 0 && CheckValue(command, r.keyword, a.check, ArgAt[p].int_value) != 0) return -1;
  }
  if (plan.literal_state == kLiteralsUnknown) NoteLiterals<kCallStrings>(&plan, records, cache, count);
  return 0;
}

// The plan's literals decode now as they did when the tables were filed from them.
template <bool kCallStrings>
__attribute__((always_inline)) inline bool LiteralsReady(const InstructionPlan& plan, uint8_t command) {
  return plan.literal_state == kLiteralsReady && plan.table_generation == CommandTableGeneration &&
         plan.command == command && plan.literal_generation == ExprOpTableGeneration && ExprState.declare_mode == 0 &&
         plan.literal_call == (kCallStrings ? 1 : 0);
}

// Every decode of records but a repeat of the integer literals the tables hold: literals already
// planned for this command, and the rest.
template <bool kCallStrings>
__attribute__((noinline)) int8_t DecodeFiling(uint8_t command) {
  ScriptThreadContext* ctx = CurrentThreadContext;
  const uint32_t index = CurrentInstructionIndex;
  const uint8_t count = ctx->arg_counts[index];
  ClearLastDecode();
  CurrentArgCount = count;
  if (ctx->plans != nullptr && index < ctx->instruction_count) {
    const InstructionPlan& plan = ctx->plans[index];
    if (LiteralsReady<kCallStrings>(plan, command)) {
      return DecodeLiterals<kCallStrings>(plan, ctx->arg_records[index], ctx->arg_cache + plan.first_cache, count);
    }
  }
  g_filed.plan = nullptr;
  return DecodeRecords<kCallStrings>(ctx, index, count, command);
}

// Inline, the two commonest decodes in loops: no records at all (nothing to evaluate, plan or check;
// the positions stay as they are), and the same instruction of literals again with no decode of
// records since.
template <bool kCallStrings>
__attribute__((always_inline)) inline int8_t Decode(uint8_t command) {
  const ScriptThreadContext* ctx = CurrentThreadContext;
  const uint32_t index = CurrentInstructionIndex;
  const uint8_t count = ctx->arg_counts[index];
  if (count == 0) {
    ClearLastDecode();
    CurrentArgCount = 0;
    return 0;
  }
  const InstructionPlan* filed = g_filed.plan;
  if (filed != nullptr && ctx->arg_records[index] == g_filed.records && LiteralsReady<kCallStrings>(*filed, command)) {
    return RefileLiterals(count);
  }
  return DecodeFiling<kCallStrings>(command);
}

}  // namespace

void PlanInstructionArgs(const ArgRecord* records, uint8_t count, uint32_t data_size, uint8_t command,
                         InstructionPlan* plan, ArgRecordCache* cache) {
  const uint8_t known_keywords = command < CommandNameTable.count ? CommandNameTable.keyword_counts[command] : 0;
  for (uint32_t p = 0; p < count; ++p) {
    const ArgRecord& r = records[p];
    ArgRecordCache& a = cache[p];
    // A keyword the table does not list is filed only.
    const uint8_t kind = r.keyword < known_keywords ? CommandNameTable.kinds[command][r.keyword] : 0xFF;
    const bool in_data = static_cast<uint64_t>(r.offset) + r.length <= data_size;
    // The evaluator tables are fixed at start-up: the standard integer evaluator runs compiled.
    const bool int_standard = r.expr_type < kEvalTableSize && EvalIntTable[r.expr_type] == EvalExprInt;
    a.int_direct = in_data && int_standard ? 1 : 0;
    a.check = 0;
    if (kind > kArgRaw) {
      a.route = kRouteFiled;
      continue;
    }
    if (!in_data) {
      a.route = kRouteOutside;
      continue;
    }
    if (kind == kArgInt) {
      a.route = int_standard ? kRouteInt : kRouteIntByType;
      // Only integer positions carry a value to check.
      const uint8_t check = CommandNameTable.check_codes[command][r.keyword];
      a.check = check <= 27 ? check : 0;
    } else {
      a.route = kind == kArgString ? kRouteString : kRouteRaw;
    }
  }
  plan->table_generation = CommandTableGeneration;
  plan->command = command;
  plan->literal_state = kLiteralsUnknown;
}

int8_t DecodeCommandArgs(uint8_t command) { return Decode<false>(command); }
int8_t DecodeCallArgs(uint8_t command) { return Decode<true>(command); }

int CurrentFirstArgIntGeneral(int64_t* value) {
  const uint8_t* code;
  uint32_t length;
  if (CurrentArgExpr(1, &code, &length, nullptr, nullptr) != 0) return -1;
  *value = EvalArgInt(0, code);
  return 0;
}

int CurrentArgExprFailed(uint32_t position) {
  const ScriptThreadContext* ctx = CurrentThreadContext;
  if (position < 1 || position > ctx->arg_counts[CurrentInstructionIndex]) return RaiseScriptError(900000, 1);
  return ReportOutsideData(ctx);
}

void ForgetFiledArgs() { g_filed.plan = nullptr; }

void ResetCommandArgs() {
  g_filed = FiledDecode{};
  for (ArgPosition& a : ArgAt) {
    std::free(a.str);
    a = ArgPosition{};
  }
  CurrentArgCount = 0;
  std::memset(ArgPosById, 0, sizeof ArgPosById);
}

// Fuzzes the expression evaluator with arbitrary bytecode. The first byte picks the entry point
// (by expression type, as an argument record would), declare mode and denied variables; the rest is
// the expression. Variables of every type and shape exist, system ones included.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/fake/fake_notice.h"
#include "script/commands/system_vars_iface.h"
#include "script/errors/error_report.h"
#include "script/expr/expr_eval.h"
#include "script/vars/variables.h"

namespace {

int64_t SysInt(uint32_t id, int64_t e) { return static_cast<int64_t>(id) * 31 - e; }
double SysFloat(uint32_t id, int64_t e) { return id * 0.5 + static_cast<double>(e); }
int SysString(uint32_t id, int64_t e, char* buffer) {
  std::snprintf(buffer, 4096, "s%u.%lld", id, static_cast<long long>(e));
  return 0;
}

void Declare(uint32_t id, int8_t type, std::initializer_list<uint32_t> dims) {
  SetVariableShape(id, type, static_cast<uint8_t>(dims.size()), dims.begin());
  if (type == kVarTypeInt) AllocIntArray(id, static_cast<int64_t>(id) * 7);
  if (type == kVarTypeFloat) AllocFloatArray(id, id / 3.0);
  if (type == kVarTypeString) AllocStringArray(id, "text\x82\xa0", 6);
}

bool SetUp() {
  InstallFakeNotices();
  CreateVarRecordTable(1032);
  // System ids 0..7 and user ids 1000..1023, a mix of types and shapes; 1024..1031 stay undeclared.
  for (uint32_t i = 0; i < 8; ++i) Declare(i, static_cast<int8_t>(1 + i % 3), {i % 2 ? 4u : 1u});
  const std::initializer_list<uint32_t> shapes[] = {{}, {5}, {3, 4}, {2, 2, 2}};
  for (uint32_t i = 0; i < 24; ++i) Declare(1000 + i, static_cast<int8_t>(1 + i % 3), shapes[(i / 3) % 4]);
  InstallSystemVarAccess({SysInt, SysFloat, SysString, nullptr, nullptr});
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size < 1 || size > 0xFFFFFFFFu) return 0;
  const uint8_t control = data[0];
  const uint8_t* code = data + 1;
  const uint32_t length = static_cast<uint32_t>(size - 1);
  const uint32_t type = control & 0x0F;  // 0 and 10..15 have no evaluator
  ExprState.declare_mode = (control >> 4) & 1;
  InitExprOpTable((control >> 5) & 1 ? 0 : 1);
  char buffer[kExprStringSize];
  switch ((control >> 6) & 3) {
    case 0: EvalIntByType(type, code, length); break;
    case 1: EvalFloatByType(type, code, length); break;
    default: {
      const uint32_t n = EvalStringByType(type, buffer, code, length);
      if (n >= kExprStringSize || (n > 0 && std::strlen(buffer) != n)) __builtin_trap();
      break;
    }
  }
  ExprState.declare_mode = 0;
  InitExprOpTable(1);
  TheFakeNotices.Take();
  ResetErrorReporting();
  return 0;
}

// VarAssignOpTable: the element operators of the assignment command. Integer operators wrap in 64
// bits; /= and %= by 0 leave the element as it is.
#include "script/expr/expr_eval.h"
#include "script/expr/expr_int_ops.h"
#include "script/vars/assign.h"
#include "script/vars/variables.h"

namespace {

int64_t* IntElement(uint32_t var_id, int64_t element) {
  VarRecord* rec = GetVarRecord(var_id);
  if (rec == nullptr || rec->type != kVarTypeInt || rec->ints == nullptr) return nullptr;
  if (element < 0 || element >= rec->element_count) return nullptr;
  return &rec->ints[element];
}

double* FloatElement(uint32_t var_id, int64_t element) {
  VarRecord* rec = GetVarRecord(var_id);
  if (rec == nullptr || rec->type != kVarTypeFloat || rec->floats == nullptr) return nullptr;
  if (element < 0 || element >= rec->element_count) return nullptr;
  return &rec->floats[element];
}

// An integer operator on an integer element.
template <uint8_t kOp>
void VarAssignIntOp(uint32_t id, int64_t e, VarAssignValue v) {
  int64_t* x = IntElement(id, e);
  int64_t result;
  if (x != nullptr && ApplyIntAssignOp(kOp, *x, v.i, &result)) *x = result;
}

// "=" to "/=" on a double element; "/=" by 0.0 leaves it.
template <uint8_t kOp>
void VarAssignFloatOp(uint32_t id, int64_t e, VarAssignValue v) {
  double* x = FloatElement(id, e);
  if (x == nullptr) return;
  switch (kOp) {
    case kAssignSet: *x = v.f; break;
    case kAssignAdd: *x += v.f; break;
    case kAssignSub: *x -= v.f; break;
    case kAssignMul: *x *= v.f; break;
    case kAssignDiv:
      if (v.f != 0.0) *x /= v.f;
      break;
  }
}

// %=, &=, |= and ^= on a double element through the integer operator: both sides truncated toward
// zero, the result a double. A divisor that is not 0.0 but truncates to 0 (such as 0.5) leaves the
// element too.
template <uint8_t kOp>
void VarAssignFloatViaInt(uint32_t id, int64_t e, VarAssignValue v) {
  double* x = FloatElement(id, e);
  if (x == nullptr || (kOp == kAssignMod && v.f == 0.0)) return;
  int64_t result;
  if (ApplyIntAssignOp(kOp, DoubleToInt64(*x), DoubleToInt64(v.f), &result)) *x = static_cast<double>(result);
}

// The entries by name, in table order.
constexpr VarAssignOp VarAssignInt = VarAssignIntOp<kAssignSet>;
constexpr VarAssignOp VarAssignIntAdd = VarAssignIntOp<kAssignAdd>;
constexpr VarAssignOp VarAssignIntSub = VarAssignIntOp<kAssignSub>;
constexpr VarAssignOp VarAssignIntMul = VarAssignIntOp<kAssignMul>;
constexpr VarAssignOp VarAssignIntDiv = VarAssignIntOp<kAssignDiv>;
constexpr VarAssignOp VarAssignIntMod = VarAssignIntOp<kAssignMod>;
constexpr VarAssignOp VarAssignIntAnd = VarAssignIntOp<kAssignAnd>;
constexpr VarAssignOp VarAssignIntOr = VarAssignIntOp<kAssignOr>;
constexpr VarAssignOp VarAssignIntXor = VarAssignIntOp<kAssignXor>;
constexpr VarAssignOp VarAssignFloat = VarAssignFloatOp<kAssignSet>;
constexpr VarAssignOp VarAssignFloatAdd = VarAssignFloatOp<kAssignAdd>;
constexpr VarAssignOp VarAssignFloatSub = VarAssignFloatOp<kAssignSub>;
constexpr VarAssignOp VarAssignFloatMul = VarAssignFloatOp<kAssignMul>;
constexpr VarAssignOp VarAssignFloatDiv = VarAssignFloatOp<kAssignDiv>;
constexpr VarAssignOp VarAssignFloatMod = VarAssignFloatViaInt<kAssignMod>;
constexpr VarAssignOp VarAssignFloatAnd = VarAssignFloatViaInt<kAssignAnd>;
constexpr VarAssignOp VarAssignFloatOr = VarAssignFloatViaInt<kAssignOr>;
constexpr VarAssignOp VarAssignFloatXor = VarAssignFloatViaInt<kAssignXor>;

}  // namespace

constexpr std::array<VarAssignOp, kVarAssignOpCount> StandardVarAssignOps = {
    VarAssignInt,      VarAssignIntAdd,   VarAssignIntSub,   VarAssignIntMul,   VarAssignIntDiv,   VarAssignIntMod,
    VarAssignIntAnd,   VarAssignIntOr,    VarAssignIntXor,   VarAssignFloat,    VarAssignFloatAdd, VarAssignFloatSub,
    VarAssignFloatMul, VarAssignFloatDiv, VarAssignFloatMod, VarAssignFloatAnd, VarAssignFloatOr,  VarAssignFloatXor,
};

std::array<VarAssignOp, kVarAssignOpCount> VarAssignOpTable = StandardVarAssignOps;

void InitVarAssignOpTable() { VarAssignOpTable = StandardVarAssignOps; }

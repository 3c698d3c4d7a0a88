// VarAssignOpTable: the element operators of the assignment command. Integer operators wrap in 64
// bits; /= and %= by 0 leave the element as it is.
#include "script/vars/assign.h"
#include "script/expr/expr_eval.h"
#include "script/expr/expr_int_ops.h"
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

// Applies `op` (int64 x, int64 v, int64* out) -> bool changed to an integer element.
template <class Op>
void OnInt(uint32_t var_id, int64_t element, int64_t v, Op op) {
  int64_t* x = IntElement(var_id, element);
  if (x == nullptr) return;
  int64_t result;
  if (op(*x, v, &result)) *x = result;
}

template <class Op>
void OnFloat(uint32_t var_id, int64_t element, double v, Op op) {
  double* x = FloatElement(var_id, element);
  if (x == nullptr) return;
  double result;
  if (op(*x, v, &result)) *x = result;
}

// The integer operators shared by both element types (the double ones work on truncated values).
bool IntDiv(int64_t x, int64_t v, int64_t* out) {
  if (v == 0) return false;
  *out = expr_int::Div(x, v);
  return true;
}
bool IntMod(int64_t x, int64_t v, int64_t* out) {
  if (v == 0) return false;
  *out = expr_int::Mod(x, v);
  return true;
}
bool IntAnd(int64_t x, int64_t v, int64_t* out) {
  *out = x & v;
  return true;
}
bool IntOr(int64_t x, int64_t v, int64_t* out) {
  *out = x | v;
  return true;
}
bool IntXor(int64_t x, int64_t v, int64_t* out) {
  *out = x ^ v;
  return true;
}

// A double operator through an integer one: both sides truncated toward zero, the result a double.
template <bool (*IntOp)(int64_t, int64_t, int64_t*)>
bool ViaInt(double x, double v, double* out) {
  int64_t r;
  if (!IntOp(DoubleToInt64(x), DoubleToInt64(v), &r)) return false;
  *out = static_cast<double>(r);
  return true;
}

void VarAssignInt(uint32_t id, int64_t e, VarAssignValue v) {
  OnInt(id, e, v.i, [](int64_t, int64_t b, int64_t* o) { return *o = b, true; });
}
void VarAssignIntAdd(uint32_t id, int64_t e, VarAssignValue v) {
  OnInt(id, e, v.i, [](int64_t a, int64_t b, int64_t* o) { return *o = expr_int::Add(a, b), true; });
}
void VarAssignIntSub(uint32_t id, int64_t e, VarAssignValue v) {
  OnInt(id, e, v.i, [](int64_t a, int64_t b, int64_t* o) { return *o = expr_int::Sub(a, b), true; });
}
void VarAssignIntMul(uint32_t id, int64_t e, VarAssignValue v) {
  OnInt(id, e, v.i, [](int64_t a, int64_t b, int64_t* o) { return *o = expr_int::Mul(a, b), true; });
}
void VarAssignIntDiv(uint32_t id, int64_t e, VarAssignValue v) { OnInt(id, e, v.i, IntDiv); }
void VarAssignIntMod(uint32_t id, int64_t e, VarAssignValue v) { OnInt(id, e, v.i, IntMod); }
void VarAssignIntAnd(uint32_t id, int64_t e, VarAssignValue v) { OnInt(id, e, v.i, IntAnd); }
void VarAssignIntOr(uint32_t id, int64_t e, VarAssignValue v) { OnInt(id, e, v.i, IntOr); }
void VarAssignIntXor(uint32_t id, int64_t e, VarAssignValue v) { OnInt(id, e, v.i, IntXor); }

void VarAssignFloat(uint32_t id, int64_t e, VarAssignValue v) {
  OnFloat(id, e, v.f, [](double, double b, double* o) { return *o = b, true; });
}
void VarAssignFloatAdd(uint32_t id, int64_t e, VarAssignValue v) {
  OnFloat(id, e, v.f, [](double a, double b, double* o) { return *o = a + b, true; });
}
void VarAssignFloatSub(uint32_t id, int64_t e, VarAssignValue v) {
  OnFloat(id, e, v.f, [](double a, double b, double* o) { return *o = a - b, true; });
}
void VarAssignFloatMul(uint32_t id, int64_t e, VarAssignValue v) {
  OnFloat(id, e, v.f, [](double a, double b, double* o) { return *o = a * b, true; });
}
void VarAssignFloatDiv(uint32_t id, int64_t e, VarAssignValue v) {
  OnFloat(id, e, v.f, [](double a, double b, double* o) { return b != 0.0 && (*o = a / b, true); });
}
// A divisor that is not 0.0 but truncates to 0 (such as 0.5) leaves the element too.
void VarAssignFloatMod(uint32_t id, int64_t e, VarAssignValue v) {
  OnFloat(id, e, v.f, [](double a, double b, double* o) { return b != 0.0 && ViaInt<IntMod>(a, b, o); });
}
void VarAssignFloatAnd(uint32_t id, int64_t e, VarAssignValue v) { OnFloat(id, e, v.f, ViaInt<IntAnd>); }
void VarAssignFloatOr(uint32_t id, int64_t e, VarAssignValue v) { OnFloat(id, e, v.f, ViaInt<IntOr>); }
void VarAssignFloatXor(uint32_t id, int64_t e, VarAssignValue v) { OnFloat(id, e, v.f, ViaInt<IntXor>); }

constexpr std::array<VarAssignOp, kVarAssignOpCount> kVarAssignOps = {
    VarAssignInt,      VarAssignIntAdd,    VarAssignIntSub,    VarAssignIntMul,   VarAssignIntDiv,
    VarAssignIntMod,   VarAssignIntAnd,    VarAssignIntOr,     VarAssignIntXor,   VarAssignFloat,
    VarAssignFloatAdd, VarAssignFloatSub,  VarAssignFloatMul,  VarAssignFloatDiv, VarAssignFloatMod,
    VarAssignFloatAnd, VarAssignFloatOr,   VarAssignFloatXor,
};

}  // namespace

std::array<VarAssignOp, kVarAssignOpCount> VarAssignOpTable = kVarAssignOps;

void InitVarAssignOpTable() { VarAssignOpTable = kVarAssignOps; }

bool ApplyIntAssignOp(uint8_t op, int64_t* x, int64_t v) {
  if (op >= kAssignOpCount || VarAssignOpTable[op] != kVarAssignOps[op]) return false;
  int64_t r = v;
  bool store = true;
  switch (op) {
    case kAssignSet: break;
    case kAssignAdd: r = expr_int::Add(*x, v); break;
    case kAssignSub: r = expr_int::Sub(*x, v); break;
    case kAssignMul: r = expr_int::Mul(*x, v); break;
    case kAssignDiv: store = IntDiv(*x, v, &r); break;
    case kAssignMod: store = IntMod(*x, v, &r); break;
    case kAssignAnd: r = *x & v; break;
    case kAssignOr: r = *x | v; break;
    default: r = *x ^ v; break;
  }
  if (store) *x = r;
  return true;
}

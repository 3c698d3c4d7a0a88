/*
 * Evaluates one mathematical function per command and stores its result in one variable element.
 * CmdMath decodes the arguments, picks the function by the first keyword present in
 * kFunctionOrder, and captures both operands as raw expression code. Each operand is evaluated
 * only inside the chosen case, by a helper that either follows its expression type or ignores it.
 * The cases yielding a double share the store at the end, while absolute value, random and CRC
 * store their own result and return early.
 */
#include "script/commands/math_command.h"

#include <cmath>
#include <cstring>

#include "script/commands/random.h"
#include "script/data/crc32.h"
#include "script/expr/expr_eval.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"

namespace {

enum MathKeyword : uint32_t {
  // Keywords 0 to 3 carry the destination and inputs; those from 4 up select the function.
  kDest = 0,
  kOperandA = 1,
  kOperandB = 2,
  kCrcText = 3,
  kSin = 4,
  kAsin = 5,
  kSinh = 6,
  kCos = 7,
  kAcos = 8,
  kCosh = 9,
  kTan = 10,
  kAtan = 11,
  kAtan2 = 12,
  kTanh = 13,
  kSqrt = 14,
  kAbs = 15,
  kExp = 16,
  kLog = 17,
  kLog10 = 18,
  kPow = 19,
  kRandom = 20,
  kCrc = 21,
};

// The first function keyword present wins, in this order.
constexpr uint32_t kFunctionOrder[] = {kSin,   kCos,  kTan, kAsin, kAcos, kSinh,  kCosh, kTanh,   kAtan,
                                       kAtan2, kSqrt, kAbs, kExp,  kLog,  kLog10, kPow,  kRandom, kCrc};

// A raw operand: its code, length and expression type. An absent operand evaluates as empty code,
// which gives 0.
struct Operand {
  // Null marks an absent operand, and the evaluation helpers below test it before using the other
  // fields.
  const uint8_t* code;
  uint32_t length;
  uint32_t type;
};

Operand OperandOf(uint32_t keyword) {
  // Position 0 means that the keyword was not given.
  const uint8_t p = ArgPosById[keyword];
  if (p == 0) return Operand{nullptr, 0, 0};
  return Operand{ArgRawPointer(p), ArgAt[p].record.length, ArgAt[p].record.expr_type};
}

// The ByType pair passes the operand's expression type to the evaluator; the Arith pair evaluates
// the code without consulting it.
double FloatByType(const Operand& o) { return o.code ? EvalFloatByType(o.type, o.code, o.length) : 0.0; }
int64_t IntByType(const Operand& o) { return o.code ? EvalIntByType(o.type, o.code, o.length) : 0; }
double FloatArith(const Operand& o) { return o.code ? EvalExprFloat(o.code, o.length) : 0.0; }
int64_t IntArith(const Operand& o) { return o.code ? EvalExprInt(o.code, o.length) : 0; }

}  // namespace

int64_t RandomInRange(int64_t a, int64_t b, uint32_t r) {
  const int64_t lo = a < b ? a : b;
  const int64_t hi = a < b ? b : a;
  // Unsigned arithmetic keeps the size defined for any two bounds. With a = 5, b = -2 and r = 13,
  // lo is -2, the span is 8, the offset is 5 and the result is 3.
  const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1u;
  const uint64_t offset = span == 0 ? r : r % span;
  return static_cast<int64_t>(static_cast<uint64_t>(lo) + offset);
}

int32_t CmdMath() {
  if (DecodeCommandArgs(kSlotMath) != 0) return -1;
  // Zero can stand for "no function" because keyword 0 is the destination and is not in
  // kFunctionOrder.
  uint32_t function = 0;
  for (uint32_t k : kFunctionOrder) {
    if (ArgGiven(k)) {
      function = k;
      break;
    }
  }
  if (function == 0) return 0;
  // Without a destination keyword the result goes to variable 0, element 0.
  const ArgVarRefRecord dest = ArgGiven(kDest) ? ArgVarRef(kDest) : ArgVarRefRecord{0, 0, 0};
  const Operand a = OperandOf(kOperandA);
  const Operand b = OperandOf(kOperandB);
  double result = 0.0;
  switch (function) {
    // Sine and cosine evaluate their operand without its type, unlike the functions from tangent
    // to power.
    case kSin: result = std::sin(FloatArith(a)); break;
    case kCos: result = std::cos(FloatArith(a)); break;
    case kTan: result = std::tan(FloatByType(a)); break;
    case kAsin: result = std::asin(FloatByType(a)); break;
    case kAcos: result = std::acos(FloatByType(a)); break;
    case kSinh: result = std::sinh(FloatByType(a)); break;
    case kCosh: result = std::cosh(FloatByType(a)); break;
    case kTanh: result = std::tanh(FloatByType(a)); break;
    case kAtan: result = std::atan(FloatByType(a)); break;
    case kAtan2: {
      // The named local fixes the order, A before B; C++ leaves the order of evaluating function
      // arguments open. Power does the same.
      const double y = FloatByType(a);
      result = std::atan2(y, FloatByType(b));
      break;
    }
    case kSqrt: result = std::sqrt(FloatByType(a)); break;
    case kExp: result = std::exp(FloatByType(a)); break;
    case kLog: result = std::log(FloatByType(a)); break;
    case kLog10: result = std::log10(FloatByType(a)); break;
    case kPow: {
      const double base = FloatByType(a);
      result = std::pow(base, FloatByType(b));
      break;
    }
    case kAbs:
      // Integer operands stay in 64-bit integer arithmetic, since a double cannot hold every value
      // above 2^53 exactly.
      if (a.type == kExprModeInt || a.type == kExprModeString) {
        const int64_t v = IntArith(a);
        // Negation wraps: the most negative value stays itself.
        const int64_t m = v < 0 ? static_cast<int64_t>(0u - static_cast<uint64_t>(v)) : v;
        SetArrayElementInt(dest.var_id, dest.element, m);
      } else if (a.type == kExprModeFloat || a.type == kExprModeStringFloat) {
        SetArrayElementFloat(dest.var_id, dest.element, std::fabs(FloatArith(a)));
      } else if (a.code) {
        // An expression type without an evaluator: reported by the checked dispatch.
        IntByType(a);
        return -1;
      }
      return 0;
    case kRandom: {
      const int64_t lo = IntByType(a);
      const int64_t hi = IntByType(b);
      // Both bounds are evaluated before the draw, which advances the shared generator by one
      // word.
      SetArrayElementInt(dest.var_id, dest.element, RandomInRange(lo, hi, RandomNextU32()));
      return 0;
    }
    case kCrc: {
      // An absent text counts as empty; strlen ends the checksummed bytes at the first NUL.
      const char* text = ArgGiven(kCrcText) ? ArgStrValue(kCrcText) : "";
      SetArrayElementInt(dest.var_id, dest.element, static_cast<int64_t>(Crc32(text, std::strlen(text))));
      return 0;
    }
    default: return 0;
  }
  SetArrayElementFloat(dest.var_id, dest.element, result);
  return 0;
}

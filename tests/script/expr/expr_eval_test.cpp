// The evaluator on literals: arithmetic in both contexts, strings, conversions and malformed bytecode.
#include <cmath>
#include <cstring>
#include <limits>

#include "script/expr/expr_test_support.h"

namespace {

using kxw::Bytecode;
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

Bytecode B() { return Bytecode(); }
Bytecode Bin(int64_t a, int64_t b, uint8_t opcode) { return B().Int(a).Int(b).Raw(opcode); }
Bytecode BinF(double a, double b, uint8_t opcode) { return B().F64(a).F64(b).Raw(opcode); }

TEST_F(ExprTest, IntegerArithmeticWrapsAndNeverTraps) {
  namespace op = kxw::op;
  struct Case {
    Bytecode code;
    int64_t want;
  };
  const Case cases[] = {
      {Bin(3, 5, op::kSub), -2},
      {Bin(kMax, 1, op::kAdd), kMin},
      {Bin(kMin, 1, op::kSub), kMax},
      {Bin(kMax, 2, op::kMul), -2},
      {Bin(7, 0, op::kDiv), 0},
      {Bin(7, 0, op::kMod), 0},
      {Bin(kMin, -1, op::kDiv), kMin},
      {Bin(kMin, -1, op::kMod), 0},
      {Bin(-7, 2, op::kDiv), -3},
      {Bin(-7, 2, op::kMod), -1},
      {Bin(7, -2, op::kMod), 1},
      {Bin(12, 10, op::kBitAnd), 8},
      {Bin(12, 10, op::kBitOr), 14},
      {Bin(12, 10, op::kBitXor), 6},
      {Bin(2, 0, op::kLogicalAnd), 0},
      {Bin(2, -3, op::kLogicalAnd), 1},
      {Bin(0, 0, op::kLogicalOr), 0},
      {Bin(0, 5, op::kLogicalOr), 1},
      {Bin(-1, 1, op::kLess), 1},
      {Bin(1, -1, op::kGreater), 1},
      {Bin(4, 4, op::kLessEqual), 1},
      {Bin(3, 4, op::kGreaterEqual), 0},
      {Bin(4, 4, op::kEqual), 1},
      {Bin(4, 4, op::kNotEqual), 0},
      {B().Int(kMin).Neg(), kMin},
      {B().Int(5).Neg(), -5},
      // Literal widths are sign-extended.
      {B().I8(-1), -1},
      {B().I16(-300), -300},
      {B().I32(-70000), -70000},
      {B().I64(kMin), kMin},
      // A double literal in integer context is truncated toward zero; out of range or NaN is INT64_MIN.
      {B().F64(2.9), 2},
      {B().F64(-2.9), -2},
      {B().F64(1e300), kMin},
      {B().F64(-1e300), kMin},
      {B().F64(std::nan("")), kMin},
      {B().F64(9223372036854775808.0), kMin},
      // A comma does nothing.
      {B().Int(3).Comma().Int(4).Comma().Add(), 7},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(I(cases[i].code), cases[i].want) << "case " << i;
    EXPECT_EQ(TakeError(), 0) << "case " << i;
  }
}

TEST_F(ExprTest, DoubleArithmetic) {
  namespace op = kxw::op;
  struct Case {
    Bytecode code;
    double want;
  };
  const Case cases[] = {
      {BinF(7.0, 0.0, op::kDiv), 0.0},
      {BinF(7.0, 2.0, op::kDiv), 3.5},
      {Bin(7, 2, op::kDiv), 3.5},        // integer literals become doubles in double context
      {B().F64(7.5).Int(2).Mod(), 7.5},  // % leaves the left operand
      {Bin(6, 3, op::kBitAnd), 6.0},     // so do the bit operators
      {Bin(6, 3, op::kBitOr), 6.0},
      {Bin(6, 3, op::kBitXor), 6.0},
      {BinF(0.5, 0.25, op::kGreater), 1.0},
      {BinF(0.5, 0.25, op::kLess), 0.0},
      {BinF(0.5, 0.5, op::kEqual), 1.0},
      {BinF(0.5, 0.0, op::kLogicalAnd), 0.0},
      {BinF(0.5, 0.0, op::kLogicalOr), 1.0},
      {B().F64(2.5).Neg(), -2.5},
      {B().I64((int64_t{1} << 53) + 1), 9007199254740992.0},  // nearest double
  };
  for (size_t i = 0; i < std::size(cases); ++i) { EXPECT_EQ(F(cases[i].code), cases[i].want) << "case " << i; }
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(ExprTest, EntryPointsConvertTheirResults) {
  const Bytecode seven_halves = Bin(7, 2, kxw::op::kDiv);
  EXPECT_EQ(EvalExprIntFromFloat(seven_halves.data(), seven_halves.size()), 3);
  EXPECT_EQ(EvalExprFloatFromInt(seven_halves.data(), seven_halves.size()), 3.0);
  const Bytecode huge = B().F64(1e19);
  EXPECT_EQ(EvalExprIntFromFloat(huge.data(), huge.size()), kMin);
  const Bytecode negative = B().F64(-2.9);
  EXPECT_EQ(EvalExprIntFromFloat(negative.data(), negative.size()), -2);

  // The tables pick the entry point by expression type; 6..9 of the float table are always double.
  EXPECT_EQ(EvalIntTable[1], EvalExprInt);
  EXPECT_EQ(EvalIntTable[4], EvalExprIntFromFloat);
  EXPECT_EQ(EvalFloatTable[3], EvalExprFloatFromInt);
  for (int t = 6; t <= 9; ++t) EXPECT_EQ(EvalFloatTable[t], EvalExprFloat);
  EXPECT_EQ(EvalStringTable[2], EvalExprString);
  EXPECT_EQ(EvalStringTable[4], EvalExprStringFloat);
  EXPECT_EQ(EvalFloatByType(1 + 5, seven_halves.data(), seven_halves.size()), 3.5);
}

TEST_F(ExprTest, TypesWithoutEvaluatorAreRefused) {
  DeclareInt(1000, {}, 5);
  const Bytecode target = B().Var(1000);
  EvalExprInt(target.data(), target.size());
  ASSERT_EQ(ExprLastRef.var_id, 1000u);
  char buffer[kExprStringSize] = "keep";
  EXPECT_EQ(EvalIntByType(0, target.data(), target.size()), 0);
  EXPECT_EQ(TakeError(), 900030);
  // Nothing is left standing as the target of a store.
  EXPECT_EQ(ExprLastRef.var_id, 0u);
  EXPECT_EQ(EvalIntByType(6, target.data(), target.size()), 0);
  EXPECT_EQ(TakeError(), 900030);
  EXPECT_EQ(EvalFloatByType(5, target.data(), target.size()), 0.0);
  EXPECT_EQ(TakeError(), 900030);
  EXPECT_EQ(EvalFloatByType(4 + 5 + 1, target.data(), target.size()), 0.0);
  EXPECT_EQ(TakeError(), 900030);
  EXPECT_EQ(EvalStringByType(255, buffer, target.data(), target.size()), 0u);
  EXPECT_EQ(TakeError(), 900030);
  EXPECT_STREQ(buffer, "keep");
}

TEST_F(ExprTest, Strings) {
  EXPECT_EQ(S(B().Str("ab").Str("cd").Add()), "abcd");
  EXPECT_EQ(S(B().Str("").Str("").Add()), "");
  EXPECT_EQ(I(B().Str("ab").Str("ab").Eq()), 1);
  EXPECT_EQ(I(B().Str("ab").Str("abc").Eq()), 0);
  EXPECT_EQ(I(B().Str("ab").Str("abc").Ne()), 1);
  // A string comparison gives a number, in double context too.
  EXPECT_EQ(F(B().Str("x").Str("x").Eq()), 1.0);
  EXPECT_EQ(S(B().Str("x").Str("x").Eq()), "<unchanged>");
  EXPECT_EQ(TakeError(), 0);

  // Mixing strings and numbers.
  const Bytecode mixed[] = {
      B().Str("ab").Int(1).Add(), B().Int(1).Str("ab").Add(), B().Str("ab").Int(1).Eq(), B().Str("ab").Int(1).Ne(),
      B().Str("a").Str("b").Lt(), B().Str("a").Int(1).Sub(),  B().Str("a").Neg(),        B().Int(1).ToNumber(),
  };
  for (size_t i = 0; i < std::size(mixed); ++i) {
    I(mixed[i]);
    EXPECT_EQ(TakeError(), 160010) << "case " << i;
  }

  // Modes 3 and 4 leave the buffer alone for a numeric result, and for an empty expression.
  EXPECT_EQ(S(B().Int(5)), "<unchanged>");
  EXPECT_EQ(S(B()), "<unchanged>");
  EXPECT_EQ(S(B().Str("x"), true), "x");
}

TEST_F(ExprTest, ConcatenationIsBoundedAtACharacterBoundary) {
  const std::string a(4094, 'a');
  // 4094 + a two-byte character would need 4096 bytes of text: the character is left out.
  EXPECT_EQ(S(B().Str(a).Str("\x82\xa0z").Add()), a);
  EXPECT_EQ(S(B().Str(a).Str("zz").Add()), a + "z");
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(ExprTest, StringLiteralEscapes) {
  EXPECT_EQ(S(B().StrRaw("a\\qb")), "aqb");
  EXPECT_EQ(S(B().StrRaw("a\\tb")), "a\tb");
  EXPECT_EQ(S(B().StrRaw("a\\nb")), "a\nb");
  EXPECT_EQ(S(B().StrRaw("a\\\\b")), "a\\b");
  // A backslash before the delimiter is dropped and the delimiter ends the literal.
  EXPECT_EQ(S(B().Raw(kxw::op::kString, {'"', 'a', '\\', '"', 'b', '"'})), "a");
  // The second byte of a two-byte character is never an escape or a delimiter.
  EXPECT_EQ(S(B().StrRaw("\x95\x5cx")), "\x95\x5cx");
  EXPECT_EQ(S(B().Raw(kxw::op::kString, {'"', 0x83, '"', 'y', '"'})), "\x83\"y");
  // A literal that runs to the end of its operand ends there.
  EXPECT_EQ(S(B().Raw(kxw::op::kString, {'"', 'a', 'b'})), "ab");
  EXPECT_EQ(S(B().Raw(kxw::op::kString, {'"', 'a', 0x83})), "a");
  // The builder's escaping round-trips.
  const std::string text = "tab\there \\ nl\n \"q\" '\x95\x5c'";
  EXPECT_EQ(S(B().Str(text)), text);
  // A literal longer than a string buffer is cut to 4095 bytes.
  EXPECT_EQ(S(B().Str(std::string(5000, 'q'))).size(), 4095u);
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(ExprTest, TextToNumber) {
  struct Case {
    const char* text;
    int64_t want_int;
    double want_float;
  };
  const Case cases[] = {
      {"0x1F", 31, 31.0},   {"0xFFFFFFFFFFFFFFFF", -1, -1.0},
      {"0x1Fzz", 31, 31.0}, {"0xab", 171, 171.0},
      {"1.9", 1, 1.9},      {"-1.9", -1, -1.9},
      {"-.5", 0, -0.5},     {"1.2.3", 1, 1.2},
      {".", 0, 0.0},        {"", 0, 0.0},
      {"1-2", 1, 1.0},      {"-5", -5, -5.0},
      {"--5", 0, 0.0},      {"18446744073709551617", 1, 1.0},  // wraps like the 64-bit integers
  };
  for (const Case& c : cases) {
    EXPECT_EQ(I(B().Str(c.text).ToNumber()), c.want_int) << c.text;
    EXPECT_EQ(F(B().Str(c.text).ToNumber()), c.want_float) << c.text;
    EXPECT_EQ(TakeError(), 0) << c.text;
  }
  // Decimal texts too long for a double overflow to infinity (INT64_MIN as an integer); tiny ones
  // underflow to 0.
  const std::string big = std::string(400, '9') + ".5";
  EXPECT_EQ(F(B().Str(big).ToNumber()), HUGE_VAL);
  EXPECT_EQ(I(B().Str(big).ToNumber()), kMin);
  EXPECT_EQ(F(B().Str("0." + std::string(400, '0') + "1").ToNumber()), 0.0);

  // Not a decimal number: 108210.
  for (const char* text : {"12a", "0X1F", " 1", "+1", "\x82\x4f"}) {
    I(B().Str(text).ToNumber());
    EXPECT_EQ(TakeError(), 108210) << text;
  }
  // Hexadecimal without digits or with more than 16 fails without a message.
  for (const char* text : {"0x", "0xg", "0x11111111111111111"}) {
    I(B().Str(text).ToNumber());
    EXPECT_EQ(ExprLastRunResult, -1) << text;
    EXPECT_EQ(TakeError(), 0) << text;
  }
}

TEST_F(ExprTest, NumberToText) {
  EXPECT_EQ(S(B().F64(2.5).ToString(), true), "2.500000");
  EXPECT_EQ(S(B().Int(7).Int(2).Div().ToString(), true), "3.500000");
  EXPECT_EQ(S(B().Int(-3).ToString()), "-3");
  EXPECT_EQ(S(B().Int(kMin).ToString()), "-9223372036854775808");
  EXPECT_EQ(S(B().F64(-1e308).ToString(), true).size(), 317u);  // sign, 309 digits, 7
  EXPECT_EQ(S(B().Int(1).ToString().Int(2).ToString().Add()), "12");
  EXPECT_EQ(S(B().Str("x").ToString()), "0");  // a string entry's integer part
  EXPECT_EQ(S(B().Str("x").ToString(), true), "0.000000");
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(ExprTest, MalformedBytecodeIsRefused) {
  std::vector<Bytecode> bad = {
      B().Raw(0x00),                          // no handler
      B().Raw(0xFF, {1, 2, 3}),               // no handler
      B().Raw(kxw::op::kPushI64, {1, 2, 3}),  // operand too short
      B().Raw(kxw::op::kPushI32, {}),         //
      B().Raw(kxw::op::kPushVar, {0, 0xE8}),  //
      B().Raw(kxw::op::kString, {}),          // no delimiter
      B().Add(),                              // nothing to add
      B().Int(1).Mul(),                       //
      B().Neg(),                              //
      B().ToString(),                         //
      B().SubscriptEnd(),                     // nothing open
  };
  // An instruction header or operand that runs past the expression's end.
  Bytecode truncated = B().Int(5);
  std::vector<uint8_t> bytes = truncated.bytes();
  for (size_t i = 0; i < bad.size(); ++i) {
    I(bad[i]);
    EXPECT_EQ(TakeError(), 900030) << "case " << i;
  }
  for (uint32_t cut = 1; cut < bytes.size(); ++cut) {
    EvalExprInt(bytes.data(), cut);
    EXPECT_EQ(TakeError(), 900030) << "cut " << cut;
  }
  // The operand length says more than the expression holds.
  const uint8_t long_operand[] = {kxw::op::kPushI8, 0xFF, 0xFF, 1};
  EvalExprInt(long_operand, sizeof long_operand);
  EXPECT_EQ(TakeError(), 900030);
}

TEST_F(ExprTest, OperandsLongerThanNeededAreSkippedWhole) {
  // The next instruction begins operand length + 3 bytes on, whatever the handler read.
  const Bytecode code = B().Raw(kxw::op::kPushI8, {5, 0x2B, 0x2B}).Int(1).Raw(kxw::op::kAdd, {9, 9});
  EXPECT_EQ(I(code), 6);
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(ExprTest, TableLimitsFailTheRunCleanly) {
  Bytecode deep;
  for (int i = 0; i < kExprStackSize; ++i) deep.Int(1);
  EXPECT_EQ(I(deep), 1);
  EXPECT_EQ(TakeError(), 0);
  deep.Int(1);
  I(deep);
  EXPECT_EQ(TakeError(), 900030);

  Bytecode strings;
  for (int i = 0; i < kExprStringSlots - 1; ++i) strings.Str("s");
  EXPECT_EQ(S(strings), "s");
  EXPECT_EQ(TakeError(), 0);
  strings.Str("one too many");
  S(strings);
  EXPECT_EQ(TakeError(), 900030);

  // String slots are counted per evaluation, not per run.
  EXPECT_EQ(S(B().Str("again")), "again");
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(ExprTest, EntryZeroIsReturnedAfterAFailure) {
  EXPECT_EQ(I(B().Int(42).Raw(0x00)), 42);
  EXPECT_EQ(TakeError(), 900030);
  EXPECT_EQ(S(B().Str("kept").Raw(0x00)), "kept");
  EXPECT_EQ(TakeError(), 900030);
}

TEST_F(ExprTest, AFailureRaisesTheStop) {
  I(B().Raw(0x01));
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_EQ(TakeError(), 900030);
}

}  // namespace

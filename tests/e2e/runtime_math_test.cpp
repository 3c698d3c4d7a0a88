// The math and depth projection commands run from scripts.
#include <cmath>

#include "e2e/runtime_test_support.h"
#include "script/commands/random.h"

namespace {

using kxw::ScriptWriter;
namespace cmd = kxw::cmd;
namespace kw = kxw::kw;
namespace et = kxw::expr_type;

// Types of the declared variables. They are separate from the et:: types, which say how an operand
// expression is evaluated.
constexpr uint8_t kInt = 1, kFloat = 2;

class RuntimeMathTest : public RuntimeGameTest {};

// Builds 7 / 2 as an expression for the engine to evaluate. It gives 3.5 in double arithmetic and
// 3 in integer arithmetic, so the result of a function shows which of the two its operand went
// through.
kxw::Bytecode Half7() { return N(7).Int(2).Div(); }

TEST_F(RuntimeMathTest, FunctionsByOperandType) {
  // Operand type and destination type vary separately, because a result depends on both: the first
  // on how the expression is evaluated, the second on how the result is stored.
  struct Case {
    uint8_t function;
    kxw::Bytecode a;
    uint8_t type;
    uint8_t dest_type;
    // Held as a double for integer destinations too, and cast back when compared.
    double want;
  };
  // The two square roots of 2 differ only in their destination: the double variable gets 1.414...,
  // the integer variable keeps 1, so the fraction is lost on storing and not in the function.
  const std::vector<Case> cases = {
      {kw::kMathSin, Half7(), et::kInt, kFloat, std::sin(3.5)},  // sin always uses double arithmetic
      {kw::kMathCos, Half7(), et::kInt, kFloat, std::cos(3.5)},
      {kw::kMathTan, Half7(), et::kInt, kFloat, std::tan(3.0)},  // the others follow the operand's type
      {kw::kMathTan, Half7(), et::kFloat, kFloat, std::tan(3.5)},
      {kw::kMathSqrt, N(2), et::kInt, kInt, 1},
      {kw::kMathSqrt, N(2), et::kInt, kFloat, 1.4142135623730951},
      {kw::kMathAbs, N(-3), et::kInt, kInt, 3},
      {kw::kMathAbs, kxw::Bytecode().F64(-2.5), et::kFloat, kFloat, 2.5},
      {kw::kMathExp, N(1), et::kInt, kFloat, std::exp(1.0)},
      {kw::kMathLog10, N(1000), et::kInt, kFloat, 3},
      {kw::kMathAsin, N(2), et::kInt, kFloat, NAN},
      {kw::kMathLog, N(0), et::kInt, kInt, static_cast<double>(INT64_MIN)},  // -inf into an integer
  };
  std::vector<kxw::VarDecl> decls;
  // One variable per case, with the case's index added to 1000, lets a single script run them all
  // without one result overwriting another.
  for (size_t i = 0; i < cases.size(); ++i)
    decls.push_back(Decl(static_cast<uint16_t>(1000 + i), cases[i].dest_type, {}));
  // Expecting 0 also covers the domain cases: the arcsine of 2 and the logarithm of 0 must store
  // their special values without raising a script error.
  EXPECT_EQ(Run(decls,
                [&](ScriptWriter& s) {
                  for (size_t i = 0; i < cases.size(); ++i) {
                    s.Cmd(cmd::kMath, {kxw::Arg(kw::kMathDest, Ref(static_cast<uint16_t>(1000 + i))),
                                       kxw::Arg(kw::kMathA, cases[i].a, cases[i].type), Flag(cases[i].function)});
                  }
                }),
            0);
  for (size_t i = 0; i < cases.size(); ++i) {
    const uint32_t v = static_cast<uint32_t>(1000 + i);
    if (cases[i].dest_type == kInt) {
      // The cast back is exact even for INT64_MIN, since -2^63 is a power of two and a double
      // holds it without rounding.
      EXPECT_EQ(Int(v), static_cast<int64_t>(cases[i].want)) << i;
    } else if (std::isnan(cases[i].want)) {
      // NaN is unequal to itself, so an equality check could not pass here.
      EXPECT_TRUE(std::isnan(Float(v))) << i;
    } else {
      EXPECT_DOUBLE_EQ(Float(v), cases[i].want) << i;
    }
  }
}

// Every function keyword gives its own function (a = 0.5, b = 2 make every result different), and
// with several keywords given the first in the testing order wins.
TEST_F(RuntimeMathTest, EveryFunctionKeywordAndTheOrderTheyAreTestedIn) {
  // 0.5 also lies inside the domains of asin, acos and log, so no expected value is NaN.
  const double a = 0.5, b = 2.0;
  // The testing order with each keyword's result.
  const std::vector<std::pair<uint8_t, double>> order = {
      {4, std::sin(a)},     {7, std::cos(a)},  {10, std::tan(a)},  {5, std::asin(a)},  {8, std::acos(a)},
      {6, std::sinh(a)},    {9, std::cosh(a)}, {13, std::tanh(a)}, {11, std::atan(a)}, {12, std::atan2(a, b)},
      {14, std::sqrt(a)},   {15, 0.5},         {16, std::exp(a)},  {17, std::log(a)},  {18, std::log10(a)},
      {19, std::pow(a, b)}, {20, -1},          {21, 0x352441C2}};
  std::vector<kxw::VarDecl> decls;
  // The first half of the variables takes the results of single keywords, the second half those of
  // several keywords together. With 18 keywords these are 1000 to 1017 and 1018 to 1035.
  for (size_t i = 0; i < 2 * order.size(); ++i) decls.push_back(Decl(static_cast<uint16_t>(1000 + i), kFloat, {}));
  // Both operands and the text are given to every function, needed or not, so that two commands
  // differ only in their destination and keywords.
  const auto args = [&](size_t var, std::vector<uint8_t> functions) {
    std::vector<kxw::ArgSpec> list = {kxw::Arg(kw::kMathDest, Ref(static_cast<uint16_t>(1000 + var))),
                                      kxw::Arg(kw::kMathA, kxw::Bytecode().F64(a), et::kFloat),
                                      kxw::Arg(kw::kMathB, kxw::Bytecode().F64(b), et::kFloat),
                                      kxw::StrArg(kw::kMathText, "abc")};
    for (uint8_t f : functions) list.push_back(Flag(f));
    return list;
  };
  EXPECT_EQ(Run(decls,
                [&](ScriptWriter& s) {
                  for (size_t i = 0; i < order.size(); ++i) {
                    s.Cmd(cmd::kMath, args(i, {order[i].first}));
                    // This keyword and every later one, given from the last.
                    std::vector<uint8_t> later;
                    // The test comes before the decrement, so the unsigned index stops at i
                    // without wrapping, even when i is 0. For i = 16 the list is 21, 20: the
                    // expected winner is given last, so taking the first keyword given would fail.
                    for (size_t j = order.size(); j-- > i;) later.push_back(order[j].first);
                    s.Cmd(cmd::kMath, args(order.size() + i, later));
                  }
                }),
            0);
  for (size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "keyword " << int(order[i].first));
    // The keyword alone and the keyword ahead of all later ones must agree.
    for (size_t var : {i, order.size() + i}) {
      const double got = Float(static_cast<uint32_t>(1000 + var));
      // The -1 in the table for this keyword is never compared, because the result is random.
      if (order[i].first == 20) {
        // a random integer between 0 and 2 (both operands as integers)
        EXPECT_TRUE(got == 0 || got == 1 || got == 2) << got;
      } else {
        EXPECT_DOUBLE_EQ(got, order[i].second);
      }
    }
  }
}

TEST_F(RuntimeMathTest, TwoOperandsRandomAndCrc) {
  std::vector<kxw::VarDecl> decls = {Decl(1000, kFloat, {}), Decl(1001, kFloat, {}),   Decl(1002, kInt, {200}),
                                     Decl(1003, kInt, {}),   Decl(1004, kInt, {}, 77), Decl(1005, kInt, {})};
  // A fixed seed is set before the script starts, so that the check for all ten values below is
  // not left to chance.
  RandomSeed(20240310);
  EXPECT_EQ(Run(decls,
                [&](ScriptWriter& s) {
                  // A is the first argument of atan2 and B the second. The signs differ so that
                  // swapped operands would show: atan2(1, -1) is 3/4 pi, atan2(-1, 1) is -1/4 pi.
                  s.Cmd(cmd::kMath, {kxw::Arg(kw::kMathDest, Ref(1000)), kxw::Arg(kw::kMathA, N(1)),
                                     kxw::Arg(kw::kMathB, N(-1)), Flag(kw::kMathAtan2)});
                  // Each operand has its own type. Were 0.5 evaluated as an integer like the 2
                  // beside it, the result would be 2 to the power 0, which is 1, and not the
                  // square root of 2.
                  s.Cmd(cmd::kMath, {kxw::Arg(kw::kMathDest, Ref(1001)), kxw::Arg(kw::kMathA, N(2)),
                                     kxw::Arg(kw::kMathB, kxw::Bytecode().F64(0.5), et::kFloat), Flag(kw::kMathPow)});
                  for (int i = 0; i < 200; ++i) {
                    // The larger bound is given first, and the draws must still cover 1 to 10.
                    s.Cmd(cmd::kMath, {kxw::Arg(kw::kMathDest, E(1002, {i})), kxw::Arg(kw::kMathA, N(10)),
                                       kxw::Arg(kw::kMathB, N(1)), Flag(kw::kMathRandom)});
                  }
                  s.Cmd(cmd::kMath, {kxw::Arg(kw::kMathDest, Ref(1003)), kxw::StrArg(kw::kMathText, "123456789"),
                                     Flag(kw::kMathCrc)});
                  // No function keyword: the destination keeps its value.
                  s.Cmd(cmd::kMath, {kxw::Arg(kw::kMathDest, Ref(1004)), kxw::Arg(kw::kMathA, N(5))});
                  // With equal bounds the only possible result is the bound itself.
                  s.Cmd(cmd::kMath, {kxw::Arg(kw::kMathDest, Ref(1005)), kxw::Arg(kw::kMathA, N(5)),
                                     kxw::Arg(kw::kMathB, N(5)), Flag(kw::kMathRandom)});
                }),
            0);
  EXPECT_DOUBLE_EQ(Float(1000), std::atan2(1.0, -1.0));
  EXPECT_DOUBLE_EQ(Float(1001), std::sqrt(2.0));
  // Eleven places, so that a drawn value from 1 to 10 is its own index.
  bool seen[11] = {};
  for (int i = 0; i < 200; ++i) {
    const int64_t v = Int(1002, i);
    // The range checks are assertions that end the test, because the value is used as an index
    // into seen right after them.
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 10);
    seen[v] = true;
  }
  // Both bounds must turn up as well, so the range includes its two ends.
  for (int v = 1; v <= 10; ++v) EXPECT_TRUE(seen[v]) << v;
  // The standard CRC-32 check value for these nine digits. Its top bit is set, so the comparison
  // also shows that it is stored as a positive 64-bit number, without sign extension.
  EXPECT_EQ(Int(1003), 0xCBF43926);
  EXPECT_EQ(Int(1004), 77);
  EXPECT_EQ(Int(1005), 5);
}

TEST_F(RuntimeMathTest, DepthProjectionWritesOnlyInsideTheArray) {
  // A: a5 = 640, a6 = 480, a1 = a2; B of 33 elements: only 31 and 32 are written; an integer B has
  // no double elements to read, so its inputs are 0.
  std::vector<kxw::VarDecl> decls = {Decl(1000, kInt, {8}), Decl(1001, kFloat, {33}), Decl(1002, kInt, {35}),
                                     Decl(1003, kFloat, {35})};
  EXPECT_EQ(Run(decls,
                [&](ScriptWriter& s) {
                  // Halves of these two values come back in elements 31 and 32 of each B array:
                  // 320 and 240.
                  s.Assign(E(1000, {5}), N(640));
                  s.Assign(E(1000, {6}), N(480));
                  for (uint16_t b : {1001, 1002, 1003}) {
                    s.Assign(E(b, {16}), N(100));
                    s.Assign(E(b, {17}), N(100));
                  }
                  // Only the array of 35 doubles gets a nonzero element 13. In the other two it
                  // keeps the declared 0.
                  s.Assign(E(1003, {13}), N(50));
                  for (uint16_t b : {1001, 1002, 1003}) {
                    s.Cmd(cmd::kDepthProjection, {kxw::Arg(0, Ref(1000)), kxw::Arg(1, Ref(b))});
                  }
                  // Without both keywords nothing happens.
                  s.Cmd(cmd::kDepthProjection, {kxw::Arg(1, Ref(1003))});
                }),
            0);
  EXPECT_DOUBLE_EQ(Float(1001, 31), 320);
  EXPECT_DOUBLE_EQ(Float(1001, 32), 240);
  // Elements 33 and 34 lie past the end of this array, and the command must not grow it to make
  // room for them.
  EXPECT_EQ(GetVarRecord(1001)->element_count, 33);
  EXPECT_EQ(Int(1002, 31), 320);
  EXPECT_EQ(Int(1002, 32), 240);
  // Element 33 exists in this array, so the 0 does not come from the bound that applies to
  // variable 1001.
  EXPECT_EQ(Int(1002, 33), 0);
  EXPECT_DOUBLE_EQ(Float(1003, 33), 100);
  EXPECT_DOUBLE_EQ(Float(1003, 34), 100);
}

}  // namespace

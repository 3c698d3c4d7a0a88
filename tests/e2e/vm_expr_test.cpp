// Expression edge cases evaluated inside running scripts: each case is assigned to its own variable
// by one script, so the evaluator runs exactly as the commands call it.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "e2e/vm_game_fixture.h"
#include "script/expr/expr_eval.h"

using kxw::Bytecode;
using kxw::GameSpec;
using kxw::ScriptWriter;
namespace et = kxw::expr_type;

namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr uint16_t kArr = 1900;  // integer array 3 x 4 holding 10 * row + column

Bytecode I64(int64_t v) { return Bytecode().I64(v); }
Bytecode F(double v) { return Bytecode().F64(v); }

// A game declaring `decls`, filling kArr, running `body`, then ending.
GameSpec ExprGame(std::vector<kxw::VarDecl> decls, const std::function<void(ScriptWriter&)>& body) {
  GameSpec g;
  g.decls = std::move(decls);
  g.decls.push_back(VmGameTest::IntVar(kArr, 0, {3, 4}));
  ScriptWriter s(0, "expr.txt");
  s.Label("SYSTEM_START");
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) s.Assign(Bytecode().Elem(kArr, {N(r), N(c)}), N(10 * r + c));
  }
  body(s);
  s.End();
  g.scripts.push_back(s);
  return g;
}

}  // namespace

TEST_F(VmGameTest, IntegerExpressionsWrapAndNeverTrap) {
  struct Case {
    const char* what;
    Bytecode code;
    int64_t want;
  };
  const std::vector<Case> cases = {
      {"max + 1 wraps", I64(kMax).Int(1).Add(), kMin},
      {"min - 1 wraps", I64(kMin).Int(1).Sub(), kMax},
      {"max * 2 wraps", I64(kMax).Int(2).Mul(), -2},
      {"min / -1", I64(kMin).Int(-1).Div(), kMin},
      {"min % -1", I64(kMin).Int(-1).Mod(), 0},
      {"7 / 0", N(7).Int(0).Div(), 0},
      {"7 % 0", N(7).Int(0).Mod(), 0},
      {"-7 / 2 truncates", N(-7).Int(2).Div(), -3},
      {"-7 % 2 keeps the sign", N(-7).Int(2).Mod(), -1},
      {"negate min", I64(kMin).Neg(), kMin},
      {"3 - 5", N(3).Int(5).Sub(), -2},
      {"signed comparison", N(-1).Int(1).Lt(), 1},
      {"logical and of 2 and 0", N(2).Int(0).And(), 0},
      {"logical or of 0 and -3", N(0).Int(-3).Or(), 1},
      {"bit xor", N(12).Int(10).BitXor(), 6},
      {"a double literal truncates", F(-2.9), -2},
      {"'0x1F' as a number", T("0x1F").ToNumber(), 31},
      {"sixteen F digits", T("0xFFFFFFFFFFFFFFFF").ToNumber(), -1},
      {"'1.9' in integer arithmetic", T("1.9").ToNumber(), 1},
      {"'1-2' reads its leading number", T("1-2").ToNumber(), 1},
      {"empty text is 0", T("").ToNumber(), 0},
      {"equal strings", T("ab").Str("ab").Eq(), 1},
      {"different strings", T("ab").Str("abc").Ne(), 1},
      {"element (2, 1) of a 3 x 4 array", Bytecode().Elem(kArr, {N(2), N(1)}), 21},
      {"an index computed from an element", Bytecode().Elem(kArr, {Bytecode().Elem(kArr, {N(0), N(1)}), N(3)}), 13},
  };
  std::vector<kxw::VarDecl> decls;
  for (size_t i = 0; i < cases.size(); ++i) decls.push_back(IntVar(static_cast<uint16_t>(1000 + i), 99));
  ASSERT_EQ(Start(ExprGame(decls,
                           [&](ScriptWriter& s) {
                             for (size_t i = 0; i < cases.size(); ++i) {
                               s.Assign(Ref(static_cast<uint16_t>(1000 + i)), cases[i].code);
                             }
                           })),
            0);
  RunFrames(2);
  EXPECT_EQ(TakeError(), 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(Int(static_cast<uint32_t>(1000 + i)), cases[i].want) << cases[i].what;
  }
}

TEST_F(VmGameTest, DoubleAndStringExpressions) {
  constexpr uint16_t kD0 = 1000, kD1 = 1001, kD2 = 1002, kD3 = 1003, kS0 = 1010, kS1 = 1011, kS2 = 1012, kS3 = 1013;
  GameSpec g = ExprGame(
      {FloatVar(kD0), FloatVar(kD1), FloatVar(kD2), FloatVar(kD3), StrVar(kS0), StrVar(kS1), StrVar(kS2), StrVar(kS3)},
      [](ScriptWriter& s) {
        s.Assign(Ref(kD0), N(7).Int(2).Div(), 0, et::kInt);        // double target: 3.5
        s.Assign(Ref(kD1), F(7.0).F64(0.0).Div(), 0, et::kFloat);  // 0.0
        s.Assign(Ref(kD2), F(7.5).Int(2).Mod(), 0, et::kFloat);    // left unchanged: 7.5
        s.Assign(Ref(kD3), T("1.9").ToNumber(), 0, et::kFloat);
        s.Assign(Ref(kS0), F(2.5).ToString(), 0, et::kStringFloat);
        s.Assign(Ref(kS1), N(-3).ToString(), 0, et::kString);
        s.Assign(Ref(kS2), T("ab").Str("cd").Add(), 0, et::kString);
        s.Assign(Ref(kS3), Bytecode().StrRaw("a\\tb\\qc"), 0, et::kString);
      });
  ASSERT_EQ(Start(g), 0);
  RunFrames(2);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(Float(kD0), 3.5);
  EXPECT_EQ(Float(kD1), 0.0);
  EXPECT_EQ(Float(kD2), 7.5);
  EXPECT_EQ(Float(kD3), 1.9);
  EXPECT_EQ(Str(kS0), "2.500000");
  EXPECT_EQ(Str(kS1), "-3");
  EXPECT_EQ(Str(kS2), "abcd");
  EXPECT_EQ(Str(kS3), "a\tbqc");
}

TEST_F(VmGameTest, ExpressionErrorsStopTheScript) {
  struct Case {
    const char* what;
    Bytecode code;
    int32_t error;
  };
  const Case cases[] = {
      {"an index equal to the size", Bytecode().Elem(kArr, {N(3), N(0)}), 107010},
      {"a negative index", Bytecode().Elem(kArr, {N(0), N(-1)}), 107010},
      {"a string index", Bytecode().Elem(kArr, {T("1"), N(0)}), 160010},
      {"a string plus a number", T("ab").Int(1).Add(), 160010},
      {"a string compared with a number", T("ab").Int(1).Eq(), 160010},
      {"text that is not a number", T("12a").ToNumber(), 108210},
      {"a variable id beyond the table", V(3000), 108010},
      {"an unknown opcode", Bytecode().Raw(0x01), 900030},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_EQ(Start(ExprGame({IntVar(1000, 5), IntVar(1001)},
                             [&](ScriptWriter& s) {
                               s.Assign(Ref(1000), c.code);
                               s.Assign(Ref(1001), N(1));
                             })),
              0);
    RunFrames(2);
    EXPECT_EQ(TakeError(), c.error);
    EXPECT_EQ(Int(1001), 0);  // the severity-1 error ended the pass before the next instruction
  }
}

TEST_F(VmGameTest, ConditionsUseTheirRecordsExpressionType) {
  // 0.5 > 0.25 holds in double arithmetic; in integer arithmetic both literals truncate to 0.
  GameSpec g = ExprGame({IntVar(1000)}, [](ScriptWriter& s) {
    s.If(F(0.5).F64(0.25).Gt(), et::kFloat);
    s.Assign(Ref(1000), N(1), 1);
    s.EndIf();
    s.If(F(0.5).F64(0.25).Gt(), et::kInt);
    s.Assign(Ref(1000), N(10), 1);
    s.EndIf();
  });
  ASSERT_EQ(Start(g), 0);
  RunFrames(2);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(Int(1000), 1);
}

TEST_F(VmGameTest, DivisionByLiteralPowersOfTwoTruncatesLikeAnyDivision) {
  // A variable divided by a literal power of two runs without a divide once compiled: every run after
  // the first gives what truncating division gives, for negative and extreme values alike.
  constexpr uint16_t kX = 1000, kK = 1001, kOut = 1002;
  const int64_t values[] = {7, -7, -8, -1, 0, 1, kMin, kMin + 1, kMax};
  const int64_t divisors[] = {1, 2, 8, int64_t{1} << 62};
  for (const int64_t x : values) {
    SCOPED_TRACE(x);
    TearDown();
    SetUp();
    std::vector<kxw::VarDecl> decls = {IntVar(kX, x), IntVar(kK), IntVar(kOut, 0, {16})};
    ASSERT_EQ(Start(ExprGame(decls,
                             [&](ScriptWriter& s) {
                               // Twice: the second pass runs the compiled forms the first made.
                               s.Loop(N(2));
                               s.Assign(Ref(kK), N(0));
                               for (const int64_t d : divisors) {
                                 s.Assign(Bytecode().Elem(kOut, {V(kK)}), V(kX).Then(I64(d)).Div());
                                 s.Assign(Ref(kK), N(1), 1);
                                 s.Assign(Bytecode().Elem(kOut, {V(kK)}), V(kX).Then(I64(d)).Mod());
                                 s.Assign(Ref(kK), N(1), 1);
                               }
                               s.EndLoop();
                             })),
              0);
    RunFrames(2);
    EXPECT_EQ(TakeError(), 0);
    for (size_t i = 0; i < std::size(divisors); ++i) {
      EXPECT_EQ(Int(kOut, static_cast<int64_t>(2 * i)), x / divisors[i]) << divisors[i];
      EXPECT_EQ(Int(kOut, static_cast<int64_t>(2 * i + 1)), x % divisors[i]) << divisors[i];
    }
  }
}

using BinaryOp = Bytecode& (Bytecode::*)();
// Every binary operator of the evaluator.
const BinaryOp kBinaryOps[] = {&Bytecode::Add,   &Bytecode::Sub,    &Bytecode::Mul, &Bytecode::Div,
                               &Bytecode::Mod,   &Bytecode::Eq,     &Bytecode::Ne,  &Bytecode::Lt,
                               &Bytecode::Gt,    &Bytecode::Le,     &Bytecode::Ge,  &Bytecode::BitAnd,
                               &Bytecode::BitOr, &Bytecode::BitXor, &Bytecode::And, &Bytecode::Or};

class VmCompiledFormsTest : public VmGameTest {
 protected:
  // A fresh game with `decls` stores each of `exprs` into element k of array `out`, twice (the second
  // pass runs what the first compiled); each stored value must equal the interpreter's value of the
  // same bytecode.
  void ExpectTheInterpretersValues(std::vector<kxw::VarDecl> decls, const std::vector<Bytecode>& exprs, uint16_t out,
                                   uint16_t k) {
    TearDown();
    SetUp();
    decls.push_back(IntVar(out, 0, {static_cast<uint32_t>(exprs.size())}));
    decls.push_back(IntVar(k));
    ASSERT_EQ(Start(ExprGame(decls,
                             [&](ScriptWriter& s) {
                               s.Loop(N(2));
                               s.Assign(Ref(k), N(0));
                               for (const Bytecode& e : exprs) {
                                 s.Assign(Bytecode().Elem(out, {V(k)}), e);
                                 s.Assign(Ref(k), N(1), 1);
                               }
                               s.EndLoop();
                             })),
              0);
    RunFrames(2);
    EXPECT_EQ(TakeError(), 0);
    for (size_t i = 0; i < exprs.size(); ++i) {
      EXPECT_EQ(Int(out, static_cast<int64_t>(i)), EvalExprInt(exprs[i].data(), exprs[i].size())) << i;
    }
  }
};

TEST_F(VmCompiledFormsTest, CompiledOperatorFormsGiveTheInterpretersValueForEveryOperator) {
  // A variable under an operator with a literal, and that result under a second operator with another
  // literal: each first operator is its own compiled form. Literals include a power of two (the
  // divide-free forms), a negative one and zero; every result equals the interpreter's on the same
  // bytecode, on the second pass as on the first.
  constexpr uint16_t kA = 1000, kOut = 1001, kK = 1002;
  constexpr size_t kOpCount = std::size(kBinaryOps);
  std::vector<Bytecode> exprs;
  for (size_t i = 0; i < kOpCount; ++i) {
    for (const int64_t literal : {8, -3, 0}) {
      Bytecode one = V(kA);
      one.Then(N(literal));
      (one.*kBinaryOps[i])();
      exprs.push_back(one);
      for (const size_t second : {(i + 3) % kOpCount, (i + 10) % kOpCount}) {
        Bytecode two = one;
        two.Then(N(literal == 8 ? 4 : 5));
        (two.*kBinaryOps[second])();
        exprs.push_back(two);
      }
    }
  }
  for (const int64_t a : {int64_t{-7}, kMin, int64_t{12}, int64_t{0}, kMax}) {
    SCOPED_TRACE(a);
    ExpectTheInterpretersValues({IntVar(kA, a)}, exprs, kOut, kK);
  }
}

TEST_F(VmCompiledFormsTest, CompiledStepCodeGivesTheInterpretersValueForEveryOperator) {
  // Two variables under one operator, divisions by literal powers of two beside a second variable,
  // a second variable beside the first under an operator with a literal, and beside element reads,
  // run through the compiled step code (twice: the second pass runs what the first compiled); each
  // result equals what the interpreter gives on the same bytecode.
  constexpr uint16_t kA = 1000, kB = 1001, kOut = 1002, kK = 1003;
  std::vector<Bytecode> exprs;
  for (const BinaryOp op : kBinaryOps) {
    Bytecode b = V(kA);
    b.Then(V(kB));
    (b.*op)();
    exprs.push_back(b);
  }
  for (const int64_t d : {1, 8}) {
    exprs.push_back(V(kA).Then(N(d)).Div().Then(V(kB)).Int(0).Mul().Add());
    exprs.push_back(V(kA).Then(N(d)).Mod().Then(V(kB)).Int(0).Mul().Add());
  }
  // b beside a under an operator with a literal: that operator and its literal are one step of the
  // code, for every operator and a power of two, a negative literal and zero.
  for (const BinaryOp op : kBinaryOps) {
    for (const int64_t literal : {8, -3, 0}) {
      Bytecode b = V(kB);
      b.Then(V(kA)).Then(N(literal));
      (b.*op)();
      exprs.push_back(b.Sub());
    }
  }
  // Element reads of one and two indices above another entry of the stack.
  exprs.push_back(V(kB).Then(Bytecode().Elem(kArr, {N(2), V(kA).Int(3).BitAnd()})).Sub());
  exprs.push_back(V(kB).Then(Bytecode().Elem(kArr, {V(kA).Int(1).BitAnd(), N(3)})).Sub());
  const std::pair<int64_t, int64_t> operands[] = {{-7, 2}, {kMin, -1}, {7, 0}, {12, 10}, {-8, 3}, {0, -5}};
  for (const auto& [a, b] : operands) {
    SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b));
    ExpectTheInterpretersValues({IntVar(kA, a), IntVar(kB, b)}, exprs, kOut, kK);
  }
}

// The evaluator on variables: reads by type and context, subscripts, references, declare mode,
// denied variables and system variables.
#include <cstdio>
#include <cstring>
#include <vector>

#include "script/expr/expr_test_support.h"

namespace {

using kxw::Bytecode;
Bytecode B() { return Bytecode(); }
Bytecode N(int64_t v) { return Bytecode().Int(v); }

TEST_F(ExprTest, ScalarsReadByTypeAndContext) {
  DeclareInt(1000, {}, -7);
  DeclareFloat(1001, {}, 2.9);
  DeclareFloat(1002, {}, -2.9);
  DeclareString(1003, {}, "txt");
  EXPECT_EQ(I(B().Var(1000)), -7);
  EXPECT_EQ(F(B().Var(1000)), -7.0);
  EXPECT_EQ(I(B().Var(1001)), 2);
  EXPECT_EQ(I(B().Var(1002)), -2);
  EXPECT_EQ(F(B().Var(1001)), 2.9);
  EXPECT_EQ(S(B().Var(1003)), "txt");
  EXPECT_EQ(S(B().Var(1003).Str("!").Add()), "txt!");
  EXPECT_EQ(ExprLastRef.var_id, 1003u);
  EXPECT_EQ(ExprLastRef.element, 0);
  EXPECT_EQ(ExprLastRef.is_ref, 0);
  // A record without a type yet reads as 0.
  EXPECT_EQ(I(B().Var(1050)), 0);
  EXPECT_EQ(TakeError(), 0);
  // Ids without a record name no variable.
  for (uint16_t id : {1100, 65535}) {
    I(B().Var(id));
    EXPECT_EQ(TakeError(), 108010) << id;
    I(B().VarRef(id));
    EXPECT_EQ(TakeError(), 108010) << id;
    I(B().Elem(id, {N(0)}));
    EXPECT_EQ(TakeError(), 108010) << id;
  }
}

TEST_F(ExprTest, SubscriptsFindTheRowMajorElement) {
  DeclareInt(1000, {3, 4}, 0);
  for (int64_t e = 0; e < 12; ++e) ASSERT_EQ(SetArrayElementInt(1000, e, 100 + e), 0);
  EXPECT_EQ(I(B().Elem(1000, {N(2), N(1)})), 109);
  EXPECT_EQ(ExprLastRef.var_id, 1000u);
  EXPECT_EQ(ExprLastRef.element, 9);
  EXPECT_EQ(ExprLastRef.is_ref, 0);
  EXPECT_EQ(I(B().Elem(1000, {N(0), N(3)}).Elem(1000, {N(1), N(0)}).Add()), 103 + 104);
  EXPECT_EQ(TakeError(), 0);

  // Indices are checked per dimension as signed values.
  const std::vector<std::vector<int64_t>> outside = {{3, 0}, {0, 4}, {-1, 0}, {0, -1}, {INT64_MIN, 0}, {1}, {1, 1, 0}};
  for (const auto& idx : outside) {
    Bytecode b;
    b.ArrayBegin(1000);
    for (int64_t v : idx) b.Int(v);
    I(b.SubscriptEnd());
    EXPECT_EQ(TakeError(), 107010);
  }
  // A string index is an operand error.
  I(B().Elem(1000, {B().Str("1"), N(0)}));
  EXPECT_EQ(TakeError(), 160010);
  // More than eight indices cannot be held.
  Bytecode nine;
  nine.ArrayBegin(1000);
  for (int i = 0; i < 9; ++i) nine.Int(0);
  I(nine.SubscriptEnd());
  EXPECT_EQ(TakeError(), 900030);
}

TEST_F(ExprTest, SubscriptsComputeInIntegerContext) {
  DeclareFloat(1000, {4}, 0.0);
  for (int64_t e = 0; e < 4; ++e) ASSERT_EQ(SetArrayElementFloat(1000, e, e + 0.5), 0);
  // 7 / 2 inside the subscript is 3 even in double mode; the element is read as a double.
  EXPECT_EQ(F(B().Elem(1000, {N(7).Int(2).Div()})), 3.5);
  EXPECT_EQ(I(B().Elem(1000, {N(7).Int(2).Div()})), 3);
  // A double literal in an index is truncated.
  EXPECT_EQ(F(B().Elem(1000, {B().F64(2.9)})), 2.5);
  // Nested: the inner array is read with the integer reader.
  DeclareFloat(1001, {2}, 1.75);
  EXPECT_EQ(F(B().Elem(1000, {B().Elem(1001, {N(1)})})), 1.5);
  EXPECT_EQ(ExprLastRef.var_id, 1000u);
  EXPECT_EQ(ExprLastRef.element, 1);
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(ExprTest, OperatorsInsideASubscriptCannotReachBelowIt) {
  DeclareInt(1000, {4}, 1);
  // "5 a[ + ]": the + inside the subscript would consume the placeholder and the 5 below it.
  I(B().Int(5).ArrayBegin(1000).Add().SubscriptEnd());
  EXPECT_EQ(TakeError(), 900030);
  I(B().Int(5).ArrayBegin(1000).Neg().SubscriptEnd());
  EXPECT_EQ(TakeError(), 900030);
}

TEST_F(ExprTest, SubscriptLimits) {
  DeclareInt(1000, {1}, 3);
  // 127 nested subscripts open at once are fine; the 128th is refused.
  Bytecode nested;
  for (int i = 0; i < kExprMaxSubscripts; ++i) nested.ArrayBegin(1000);
  nested.Int(0);
  for (int i = 0; i < kExprMaxSubscripts; ++i) nested.SubscriptEnd().Int(0).Mul();
  I(nested);
  EXPECT_EQ(TakeError(), 0);
  Bytecode too_deep;
  for (int i = 0; i <= kExprMaxSubscripts; ++i) too_deep.ArrayBegin(1000);
  I(too_deep);
  EXPECT_EQ(TakeError(), 900030);
  // A subscript must begin below stack depth 256.
  Bytecode high;
  for (int i = 0; i < kExprMaxSubscriptBase; ++i) high.Int(0);
  I(high.Elem(1000, {N(0)}));
  EXPECT_EQ(TakeError(), 900030);
}

TEST_F(ExprTest, VariableReferences) {
  DeclareString(1000, {}, "abc");
  EXPECT_EQ(I(B().VarRef(1000)), 0);  // pushes 0, whatever the variable holds
  EXPECT_EQ(ExprLastRef.var_id, 1000u);
  EXPECT_EQ(ExprLastRef.is_ref, 1);
  // The flag is cleared by the next evaluation; the reference itself is not.
  EXPECT_EQ(I(N(1)), 1);
  EXPECT_EQ(ExprLastRef.is_ref, 0);
  EXPECT_EQ(ExprLastRef.var_id, 1000u);
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(ExprTest, DeclareModeLeavesSizesInTheIndexList) {
  ExprState.declare_mode = 1;
  // The declared variable needs no record yet and is not read.
  I(B().Var(1099));
  EXPECT_EQ(ExprLastRef.var_id, 1099u);
  EXPECT_EQ(ExprState.index_count, 0);
  DeclareInt(1001, {}, 3);
  I(kxw::DeclArray(1098, {4, 5}));
  EXPECT_EQ(ExprLastRef.var_id, 1098u);
  ASSERT_EQ(ExprState.index_count, 2);
  EXPECT_EQ(ExprState.index_list[0], 4);
  EXPECT_EQ(ExprState.index_list[1], 5);
  // Sizes may be computed from other variables, which are read as usual.
  I(B().ArrayBegin(1098).Var(1001).Int(2).Mul().SubscriptEnd());
  EXPECT_EQ(ExprLastRef.var_id, 1098u);
  ASSERT_EQ(ExprState.index_count, 1);
  EXPECT_EQ(ExprState.index_list[0], 6);
  ExprState.declare_mode = 0;
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(ExprTest, DeniedVariablesFailSilently) {
  DeclareInt(1000, {2}, 1);
  InitExprOpTable(0);
  ExprDeniedFlag = 0;
  for (const Bytecode& b : {B().Var(1000), B().VarRef(1000), B().Elem(1000, {N(0)}), B().Int(1).Var(1000).Add()}) {
    ExprDeniedFlag = 0;
    I(b);
    EXPECT_EQ(ExprDeniedFlag, 1);
    EXPECT_EQ(ExprLastRunResult, -1);
    EXPECT_EQ(TakeError(), 0);
  }
  ExprDeniedFlag = 0;
  EXPECT_EQ(S(B().Str("LB").Int(1).ToString().Add()), "LB1");
  EXPECT_EQ(ExprDeniedFlag, 0);
  InitExprOpTable(1);
  EXPECT_EQ(I(B().Elem(1000, {N(1)})), 1);
  EXPECT_EQ(TakeError(), 0);
}

int FailingAdd() { return -1; }

TEST_F(ExprTest, AReplacedOperatorIsHonouredInsideLongerExpressions) {
  DeclareInt(1000, {1}, 5);
  const ExprOpHandler saved = ExprOpTable['+'];
  ExprOpTable['+'] = FailingAdd;
  I(B().Var(1000).Int(2).Add().Int(3).Mul());
  EXPECT_EQ(ExprLastRunResult, -1);
  ExprOpTable['+'] = saved;
  EXPECT_EQ(I(B().Var(1000).Int(2).Add().Int(3).Mul()), 21);
  EXPECT_EQ(ExprLastRunResult, 0);
  TakeError();
}

// A system-variable table that records what it was asked.
struct SysProbe {
  static inline std::vector<std::pair<uint32_t, int64_t>> asked;
  static int64_t Int(uint32_t id, int64_t e) {
    asked.emplace_back(id, e);
    return id * 1000 + e;
  }
  static double Float(uint32_t id, int64_t e) { return id + 0.25; }
  static int Str(uint32_t id, int64_t e, char* buffer) {
    std::snprintf(buffer, 4096, "sys%u:%lld", id, static_cast<long long>(e));
    return 0;
  }
};

TEST_F(ExprTest, SystemVariablesReadThroughTheInterface) {
  DeclareInt(0x31, {}, 0);
  DeclareInt(0x00, {16}, 0);
  DeclareFloat(0x0A, {}, 0.0);
  DeclareString(0x0C, {9}, "");
  // Without an installed table every read is neutral.
  EXPECT_EQ(I(B().Var(0x31)), 0);
  EXPECT_EQ(F(B().Var(0x0A)), 0.0);
  EXPECT_EQ(S(B().Elem(0x0C, {N(3)})), "");

  InstallSystemVarAccess({SysProbe::Int, SysProbe::Float, SysProbe::Str, nullptr, nullptr});
  SysProbe::asked.clear();
  EXPECT_EQ(I(B().Var(0x31)), 0x31 * 1000);
  EXPECT_EQ(I(B().Elem(0x00, {N(15)})), 15);
  EXPECT_EQ(F(B().Var(0x0A)), 10.25);
  EXPECT_EQ(I(B().Var(0x0A)), 10);
  EXPECT_EQ(S(B().Elem(0x0C, {N(3)})), "sys12:3");
  EXPECT_EQ(GetStringElement(0x0C, 4), std::string("sys12:4"));
  ASSERT_EQ(SysProbe::asked.size(), 2u);
  EXPECT_EQ(SysProbe::asked[1], (std::pair<uint32_t, int64_t>{0, 15}));
  // The declared dimensions still bound the element.
  I(B().Elem(0x00, {N(16)}));
  EXPECT_EQ(TakeError(), 107010);
  EXPECT_EQ(SysProbe::asked.size(), 2u);
}

}  // namespace

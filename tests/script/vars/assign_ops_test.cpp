// The element operators of the assignment command, on integer and double elements.
#include <cmath>
#include <limits>

#include "script/expr/expr_test_support.h"
#include "script/vars/assign.h"

namespace {

using AssignOpsTest = ExprTest;
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Stores x in element 0 of variable 1000, runs one table entry on it and reads the element back,
// so the result is what the operator left in storage. Variable 1000 must already be declared as an
// integer.
int64_t ApplyInt(uint8_t op, int64_t x, int64_t v) {
  SetArrayElementInt(1000, 0, x);
  VarAssignValue value;
  value.i = v;
  VarAssignOpTable[op](1000, 0, value);
  return GetIntegerElement(1000, 0);
}

double ApplyFloat(uint8_t op, double x, double v) {
  SetArrayElementFloat(1001, 0, x);
  VarAssignValue value;
  value.f = v;
  // The double operators follow the integer ones in the same order, so adding kAssignOpCount to an
  // integer operator's index selects its double counterpart.
  VarAssignOpTable[op + kAssignOpCount](1001, 0, value);
  return GetFloatElement(1001, 0);
}

TEST_F(AssignOpsTest, IntegerOperators) {
  DeclareInt(1000, {}, 0);
  struct Case {
    uint8_t op;
    int64_t x, v, want;
  };
  // Overflow wraps: kMax times 2 gives -2. Division truncates toward zero and a remainder takes
  // the sign of the left operand, so -7 by 2 gives -3 and -1. A zero divisor leaves the element as
  // it was. Dividing kMin by -1 would trap on some processors; here it gives kMin, with remainder
  // 0.
  const Case cases[] = {
      {kAssignSet, 7, -3, -3},     {kAssignAdd, 7, 3, 10},   {kAssignAdd, kMax, 1, kMin},  {kAssignSub, 7, 10, -3},
      {kAssignSub, kMin, 1, kMax}, {kAssignMul, -7, 3, -21}, {kAssignMul, kMax, 2, -2},    {kAssignDiv, 7, 2, 3},
      {kAssignDiv, -7, 2, -3},     {kAssignDiv, 7, 0, 7},    {kAssignDiv, kMin, -1, kMin}, {kAssignMod, 7, 0, 7},
      {kAssignMod, -7, 2, -1},     {kAssignMod, 7, -2, 1},   {kAssignMod, kMin, -1, 0},    {kAssignAnd, 12, 10, 8},
      {kAssignOr, 12, 10, 14},     {kAssignXor, 12, 10, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyInt(c.op, c.x, c.v), c.want) << "op " << int(c.op) << " x " << c.x << " v " << c.v;
  }
}

TEST_F(AssignOpsTest, DoubleOperators) {
  DeclareFloat(1001, {}, 0.0);
  struct Case {
    uint8_t op;
    double x, v, want;
  };
  // Remainder and the bitwise operators truncate both operands to integers first: 7.5 and 3.9
  // become 7 and 3, so "and" gives 3.0. A divisor of 0.5 truncates to 0 and therefore leaves 7.5
  // untouched.
  const Case cases[] = {
      {kAssignSet, 7.5, -0.25, -0.25}, {kAssignAdd, 7.5, 0.25, 7.75},  {kAssignSub, 7.5, 0.25, 7.25},
      {kAssignMul, 7.5, 2.0, 15.0},    {kAssignDiv, 7.5, 2.0, 3.75},   {kAssignDiv, 7.5, 0.0, 7.5},
      {kAssignMod, 7.5, 2.0, 1.0},     {kAssignMod, 7.5, 0.0, 7.5},    {kAssignMod, 7.5, 0.5, 7.5},
      {kAssignMod, -7.9, 2.0, -1.0},   {kAssignAnd, 7.5, 3.9, 3.0},    {kAssignOr, 4.5, 3.9, 7.0},
      {kAssignXor, 7.5, 3.9, 4.0},     {kAssignMod, 1e300, 7.0, -1.0},  // INT64_MIN % 7
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyFloat(c.op, c.x, c.v), c.want) << "op " << int(c.op) << " x " << c.x << " v " << c.v;
  }
}

TEST_F(AssignOpsTest, ElementsOutsideOrOfAnotherTypeAreLeftAlone) {
  DeclareInt(1000, {2}, 5);
  DeclareFloat(1001, {2}, 1.5);
  VarAssignValue one;
  one.i = 1;
  for (uint8_t op = 0; op < kVarAssignOpCount; ++op) {
    // With two elements, -1 and 2 are the nearest indices outside on either side.
    for (int64_t e : {int64_t{-1}, int64_t{2}, kMin}) {
      VarAssignOpTable[op](1000, e, one);
      VarAssignOpTable[op](1001, e, one);
    }
    VarAssignOpTable[op](1100, 0, one);  // beyond the table
  }
  // An integer operator never writes a double element, nor the reverse.
  VarAssignOpTable[kAssignSet](1001, 0, one);
  VarAssignOpTable[kAssignSet + kAssignOpCount](1000, 0, one);
  EXPECT_EQ(GetIntegerElement(1000, 0), 5);
  EXPECT_EQ(GetIntegerElement(1000, 1), 5);
  EXPECT_EQ(GetFloatElement(1001, 0), 1.5);
  EXPECT_EQ(GetFloatElement(1001, 1), 1.5);
  EXPECT_EQ(TakeError(), 0);
}

}  // namespace

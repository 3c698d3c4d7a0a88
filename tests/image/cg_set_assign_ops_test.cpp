// The assignment operators of numeric command settings: plain, clamped and minimum-only.
#include "image/cg_assign_ops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Both kMod and kXor are expected to hand back the old value (9 with operand 4 stays 9), just like
// a code that has no name here, such as 200.
enum : uint8_t { kSet = 0, kAdd = 1, kSub = 2, kMul = 3, kDiv = 4, kMod = 5, kXor = 8 };

TEST(CgAssignOpsTest, PlainOperatorsWrapAndNeverTrap) {
  struct Case {
    uint8_t op;
    int64_t old_value, operand, expected;
  } const cases[] = {
      {kSet, 5, -7, -7},   {kAdd, 5, 7, 12},  {kAdd, kMax, 1, kMin}, {kSub, kMin, 1, kMax},
      {kMul, kMax, 2, -2}, {kDiv, -7, 2, -3}, {kDiv, 9, 0, 9},       {kDiv, kMin, -1, kMin},
      {kMod, 9, 4, 9},     {kXor, 9, 4, 9},   {200, 9, 4, 9},
  };
  // Overflow wraps in two's complement: kMax + 1 becomes kMin, and kMax * 2 keeps its low 64 bits,
  // which are -2. Division truncates toward zero, so -7 / 2 is -3. A zero divisor keeps the old
  // value, and kMin / -1, whose quotient does not fit in 64 bits, stays kMin.
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyAssignOp(c.op, c.old_value, c.operand), c.expected)
        << int{c.op} << " " << c.old_value << " " << c.operand;
  }
}

TEST(CgAssignOpsTest, ClampedBoundsEachOperatorOnItsOwnSide) {
  struct Case {
    uint8_t op;
    int64_t old_value, operand, expected;
  } const cases[] = {
      {kAdd, 200, 100, 256},    // above the maximum
      {kAdd, 100, -300, -200},  // "+=" is bounded at the maximum only
      {kSub, 100, 300, 0},      // below the minimum
      {kSub, 100, -300, 400},   // "-=" is bounded at the minimum only
      {kMul, 100, 3, 256},     {kMul, 100, -1, 0},  {kDiv, 100, -2, 0},
      {kDiv, 100, 0, 100},     {kDiv, 300, 1, 256},  // "/=" by 1 still clamps
      {kSet, 100, 1000, 1000},                       // "=" is left to the argument's range check
      {kMod, 100, 3, 100},
  };
  // The range is 0 to 256, and multiplication and division are held to both ends: 100 * 3 gives
  // 256, 100 * -1 gives 0.
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyAssignOpClamped(c.op, c.old_value, c.operand, 0, 256), c.expected)
        << int{c.op} << " " << c.old_value << " " << c.operand;
  }
}

TEST(CgAssignOpsTest, MinimumOnlyForOrderKeys) {
  struct Case {
    uint8_t op;
    int64_t old_value, operand, expected;
  } const cases[] = {
      {kSub, 3, 5, 1}, {kAdd, 3, -5, -2}, {kSet, 3, -5, -5}, {kMul, 3, -2, 1}, {kMul, 3, 1000, 3000},
      {kDiv, 3, 0, 3}, {kDiv, 3, -1, 1},  {kDiv, 30, 7, 4},  {7, 3, 9, 3},
  };
  // The minimum is 1 and there is no maximum: 3 - 5 = -2 is raised to 1, while 3 * 1000 stays
  // 3000. Addition and plain setting are not bounded, so both can end below 1.
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyAssignOpMin(c.op, c.old_value, c.operand, 1), c.expected)
        << int{c.op} << " " << c.old_value << " " << c.operand;
  }
}

}  // namespace

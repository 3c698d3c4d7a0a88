// The engine's generator against the reference MT19937, the random range, and the CRC the math
// command stores.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "script/commands/math_command.h"
#include "script/commands/random.h"
#include "script/data/crc32.h"

namespace {

TEST(MathRandom, GeneratorIsTheReferenceMt19937) {
  for (uint32_t seed : {5489u, 0u, 1u, 0xFFFFFFFFu, 123456789u}) {
    RandomSeed(seed);
    std::mt19937 reference(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(RandomNextU32(), reference()) << seed << " " << i;
  }
  RandomSeed(5489);
  uint32_t v = 0;
  for (int i = 0; i < 10000; ++i) v = RandomNextU32();
  EXPECT_EQ(v, 4123659995u);
}

TEST(MathRandom, UnseededGeneratorRunsFromZeroWords) {
  ResetRandomState();
  const uint32_t first = RandomNextU32();
  ResetRandomState();
  EXPECT_EQ(RandomNextU32(), first);
  EXPECT_EQ(RandomState.index, 1u);
}

TEST(MathRandom, RangeOrderAndWidth) {
  struct Case {
    int64_t a, b;
    uint32_t r;
    int64_t want;
  };
  const Case cases[] = {
      {1, 10, 0, 1},
      {10, 1, 0, 1},
      {1, 10, 9, 10},
      {10, 1, 10, 1},
      {5, 5, 0xFFFFFFFFu, 5},
      {-3, 3, 13, -3 + 13 % 7},
      // Wider than 2^32: only lo .. lo + 2^32 - 1 can come out.
      {0, INT64_C(1) << 40, 0xFFFFFFFFu, 0xFFFFFFFF},
      // The whole 64-bit range: its size wraps to 0 and lo + r is taken.
      {INT64_MIN, INT64_MAX, 7, INT64_MIN + 7},
      {INT64_MAX, INT64_MIN, 0, INT64_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(RandomInRange(c.a, c.b, c.r), c.want) << c.a << " " << c.b << " " << c.r;
  RandomSeed(42);
  for (int i = 0; i < 1000; ++i) {
    const int64_t v = RandomInRange(10, 1, RandomNextU32());
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 10);
  }
}

TEST(MathRandom, Crc32OfTheCheckString) {
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32("", 0), 0u);
}

}  // namespace

/*
 * Generates 32-bit pseudo-random words from one global state: Twist renews the whole block once
 * its words are used up, and RandomNextU32 scrambles each word on its way out.
 */
#include "script/commands/random.h"

RandomStateRecord RandomState = {{}, kRandomWords + 1};

namespace {

constexpr uint32_t kMiddle = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

void Twist() {
  uint32_t* w = RandomState.words;
  // Updating in place is intended: from i = 227 on, the word 397 places ahead wraps to one already
  // renewed.
  for (uint32_t i = 0; i < kRandomWords; ++i) {
    const uint32_t y = (w[i] & kUpperMask) | (w[(i + 1) % kRandomWords] & kLowerMask);
    w[i] = w[(i + kMiddle) % kRandomWords] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
  }
  RandomState.index = 0;
}

}  // namespace

void RandomSeed(uint32_t seed) {
  uint32_t* w = RandomState.words;
  w[0] = seed;
  for (uint32_t i = 1; i < kRandomWords; ++i) w[i] = 1812433253u * (w[i - 1] ^ (w[i - 1] >> 30)) + i;
  // Marks the block as used up, so the first draw twists the seed words.
  RandomState.index = kRandomWords;
}

uint32_t RandomNextU32() {
  if (RandomState.index >= kRandomWords) Twist();
  uint32_t y = RandomState.words[RandomState.index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

void ResetRandomState() {
  for (uint32_t& w : RandomState.words) w = 0;
  RandomState.index = kRandomWords + 1;
}

// The engine's random numbers: one MT19937 generator, seeded once at start-up and used by the math
// command on the thread of the script passes.
#pragma once
#include <cstdint>

constexpr uint32_t kRandomWords = 624;

struct RandomStateRecord {
  uint32_t words[kRandomWords];
  uint32_t index;  // kRandomWords + 1 until seeded
};
extern RandomStateRecord RandomState;

// init_genrand: word 0 = seed, word i = 1812433253 * (w[i-1] ^ (w[i-1] >> 30)) + i.
void RandomSeed(uint32_t seed);
// genrand_int32: regenerates all words when the index has reached 624, then tempers the next word.
// Unseeded, the generator runs from all-zero words.
uint32_t RandomNextU32();

// Back to the unseeded state (tests).
void ResetRandomState();

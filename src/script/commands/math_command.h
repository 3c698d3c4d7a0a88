// The math command (command table slot 46): functions that the expression bytecode lacks, a random
// integer in a range and the CRC-32 of a text, stored into one variable element.
#pragma once
#include <cstdint>

int32_t CmdMath();

// lo + (r mod (hi - lo + 1)) with lo and hi the smaller and larger of a and b (signed), r taken as a
// non-negative 64-bit value. A range of 2^64 values (the size wraps to 0) gives lo + r.
int64_t RandomInRange(int64_t a, int64_t b, uint32_t r);

// Unpredictable bits from the kernel's random source, for names that no other user may foresee.
#pragma once
#include <cstdint>

// 64 random bits into `bits`; false when the kernel gives none.
bool RandomBits64(uint64_t* bits);

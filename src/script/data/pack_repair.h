// Repair of a damaged pack entry from the recovery record stored right after its bytes:
// 1024-byte blocks, a 16-bit check per block and one XOR parity block. One damaged block per entry
// can be rebuilt.
#pragma once
#include <cstdint>

#include "script/data/pack_file.h"

constexpr uint32_t kRepairBlockSize = 1024;

// `pack` is positioned at the entry's recovery record. 0 intact, 1 repaired, -1 not repairable.
int CheckAndRepairData(PackFile* pack, uint8_t* bytes, uint32_t length, uint32_t check, const char* name);

// The engine's CRC-32: label and pack-name hashes, recovery-block checks, the script key and the
// math command all use it.
#pragma once
#include <cstddef>
#include <cstdint>

// Standard CRC-32 (IEEE 802.3, reflected polynomial 0xEDB88320, initial value and final complement
// all ones).
uint32_t Crc32(const void* bytes, size_t length);

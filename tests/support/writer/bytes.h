// Little-endian byte output shared by the file writers.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

namespace kxw {

// Appends `v` as its little-endian bytes (the host's order on every machine we build for).
template <class T>
inline void Put(std::vector<uint8_t>* out, T v) {
  uint8_t b[sizeof v];
  std::memcpy(b, &v, sizeof v);
  out->insert(out->end(), b, b + sizeof v);
}

inline void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace kxw

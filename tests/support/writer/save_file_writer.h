// Save-data files for tests, written from a description independently of the engine's writer:
// payloads of every variable kind and of CGs, entry records and whole files, plus the positions of
// the fields that the damage tests change.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kxw {

// Variable payloads: type, dimension count and sizes (none for a single element or a scalar), the
// byte count and the values.
std::vector<uint8_t> SaveIntPayload(const std::vector<uint32_t>& dims, const std::vector<int64_t>& values);
std::vector<uint8_t> SaveFloatPayload(const std::vector<uint32_t>& dims, const std::vector<double>& values);
std::vector<uint8_t> SaveStringPayload(const std::vector<uint32_t>& dims, const std::vector<std::string>& texts);
// A CG payload: 1520, the pixel byte count, a record image holding only the width and height, and
// the pixels (B, G, R, A rows, top-down).
std::vector<uint8_t> SaveCgPayload(int32_t width, int32_t height, const std::vector<uint8_t>& pixels);

struct SaveEntrySpec {
  uint32_t number;  // 1..1024
  uint8_t kind;     // 0 variable, 1 CG
  std::vector<uint8_t> payload;
};

// A whole file: header, offsets table, then the records in the order given, each compressed with
// compress2 at level 1.
std::vector<uint8_t> SaveFileImage(const std::vector<SaveEntrySpec>& entries);

// Fields of a file image: the offsets-table slot of entry k and the record position it holds.
inline constexpr uint32_t kSaveTableAt = 16;
uint32_t SaveEntryOffset(const std::vector<uint8_t>& file, uint32_t k);
uint32_t ReadLe32(const std::vector<uint8_t>& bytes, size_t at);
void WriteLe32(std::vector<uint8_t>* bytes, size_t at, uint32_t value);

bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytesFromFile(const std::string& path);

}  // namespace kxw

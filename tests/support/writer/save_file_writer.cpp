/*
 * Builds save-file images and gives access to their offsets table. The payload functions produce
 * the uncompressed content of one entry; SaveFileImage compresses such payloads, appends them as
 * records and enters their positions in the table. Numbers are written low byte first, and entry
 * numbers count from 1.
 */
#include "support/writer/save_file_writer.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace kxw {

namespace {

void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>* out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

std::vector<uint8_t> Head(uint32_t type, const std::vector<uint32_t>& dims) {
  std::vector<uint8_t> out;
  Put32(&out, type);
  Put32(&out, static_cast<uint32_t>(dims.size()));
  for (uint32_t d : dims) Put32(&out, d);
  return out;
}

}  // namespace

// The size field counts bytes, not elements: two values give 16. The dimensions are written as
// given and not compared with the number of values.
std::vector<uint8_t> SaveIntPayload(const std::vector<uint32_t>& dims, const std::vector<int64_t>& values) {
  std::vector<uint8_t> out = Head(1, dims);
  Put32(&out, static_cast<uint32_t>(8 * values.size()));
  for (int64_t v : values) Put64(&out, static_cast<uint64_t>(v));
  return out;
}

std::vector<uint8_t> SaveFloatPayload(const std::vector<uint32_t>& dims, const std::vector<double>& values) {
  std::vector<uint8_t> out = Head(2, dims);
  Put32(&out, static_cast<uint32_t>(8 * values.size()));
  for (double v : values) {
    uint64_t bits;
    // Copies the bit pattern, so the exact double is kept, NaN and negative zero included.
    std::memcpy(&bits, &v, 8);
    Put64(&out, bits);
  }
  return out;
}

std::vector<uint8_t> SaveStringPayload(const std::vector<uint32_t>& dims, const std::vector<std::string>& texts) {
  std::vector<uint8_t> out = Head(3, dims);
  uint32_t total = 0;
  // A text costs its bytes plus a 4-byte length, with no terminator: "ab" and an empty text total
  // 6 + 4 = 10.
  for (const std::string& t : texts) total += 4 + static_cast<uint32_t>(t.size());
  Put32(&out, total);
  for (const std::string& t : texts) {
    Put32(&out, static_cast<uint32_t>(t.size()));
    out.insert(out.end(), t.begin(), t.end());
  }
  return out;
}

std::vector<uint8_t> SaveCgPayload(int32_t width, int32_t height, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  Put32(&out, 1520);
  Put32(&out, static_cast<uint32_t>(pixels.size()));
  // Apart from the two sizes set below, the record image stays zero.
  std::vector<uint8_t> image(1520, 0);
  std::memcpy(image.data() + 104, &width, 4);
  std::memcpy(image.data() + 108, &height, 4);
  out.insert(out.end(), image.begin(), image.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

std::vector<uint8_t> SaveFileImage(const std::vector<SaveEntrySpec>& entries) {
  std::vector<uint8_t> out = {'K', 'X', 'S', 'D'};
  Put32(&out, 0xC0);
  Put32(&out, static_cast<uint32_t>(entries.size()));
  Put32(&out, 1024);
  // The header takes 16 bytes and the table 1024 slots of 4, so the first record starts at 4112. A
  // slot left at 0 means that no entry has this number.
  out.resize(16 + 4096, 0);
  for (const SaveEntrySpec& e : entries) {
    // Must run before the record is appended, while the file size is still the record's start. If
    // a number is repeated, both records are written and the slot points to the later one.
    WriteLe32(&out, kSaveTableAt + 4 * (e.number - 1), static_cast<uint32_t>(out.size()));
    uLongf packed_size = compressBound(static_cast<uLong>(e.payload.size()));
    std::vector<uint8_t> packed(packed_size);
    compress2(packed.data(), &packed_size, e.payload.data(), static_cast<uLong>(e.payload.size()), 1);
    // packed_size went in as the buffer's capacity and came back as the compressed length.
    packed.resize(packed_size);
    // The record's fixed part is 16 bytes long; the compressed bytes follow it.
    Put32(&out, e.number);
    out.push_back(e.kind);
    out.push_back(1);
    out.push_back(0);
    out.push_back(0);
    Put32(&out, static_cast<uint32_t>(packed.size()));
    Put32(&out, static_cast<uint32_t>(e.payload.size()));
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

uint32_t ReadLe32(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes.at(at + i)) << (8 * i);
  return v;
}

void WriteLe32(std::vector<uint8_t>* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes->at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

// Entry 1 reads the slot at 16, entry 1024 the one at 4108. Gives 0 for an unused entry.
uint32_t SaveEntryOffset(const std::vector<uint8_t>& file, uint32_t k) {
  return ReadLe32(file, kSaveTableAt + 4 * (k - 1));
}

bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A file that cannot be opened gives an empty vector, just like an empty file.
std::vector<uint8_t> ReadBytesFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace kxw

// Writes pack files (*.kxp): entries stored or zlib-compressed, each with its recovery record, and
// helpers that damage an image at chosen places so tests can aim at the reader's checks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kxw {

struct PackEntrySpec {
  std::string name;  // Shift-JIS, '\' separators, at most 255 bytes
  std::vector<uint8_t> data;
  bool compress = false;
  bool recovery = true;  // false writes a recovery record with parity length 0
  uint8_t file_type = 0;
};

struct PackOptions {
  uint32_t version = 462;
  std::string magic = std::string("KXP\0", 4);
};

// Where an entry's parts lie, counted from the pack's first byte.
struct PackEntryLayout {
  uint32_t length_pos;     // the coded-length byte in the directory
  uint32_t record_pos;     // the compression byte: size, stored size, offset and check follow
  uint32_t stored_offset;  // the stored bytes
  uint32_t stored_size;
  uint32_t recovery_pos;  // the recovery record (parity length first)
};

struct PackImage {
  std::vector<uint8_t> bytes;
  std::vector<PackEntryLayout> entries;
};

PackImage BuildPack(const std::vector<PackEntrySpec>& entries, const PackOptions& options = {});

// The directory's coded-length byte for a name of `length` bytes.
uint8_t CodedNameLength(uint8_t length);
// CRC-32 of the name with ASCII letters lower-cased (two-byte characters left alone).
uint32_t PackNameHash(const std::string& name);

// Writes `bytes` to `host_path`, creating missing parent folders. False on failure.
bool WriteBytesFile(const std::string& host_path, const std::vector<uint8_t>& bytes);
inline bool WritePackFile(const std::string& host_path, const PackImage& image) {
  return WriteBytesFile(host_path, image.bytes);
}

// Damage. Offsets inside an entry count from its first stored byte.
void FlipStoredByte(PackImage* image, size_t entry, uint32_t offset, uint8_t mask = 0xFF);
// Flips the byte at `position` of two blocks of 1024 stored bytes: the parity cannot tell them apart.
void DamageTwoBlocks(PackImage* image, size_t entry, uint32_t block_a, uint32_t block_b, uint32_t position);
void PatchU32(PackImage* image, uint32_t pos, uint32_t value);
void SetEntryCount(PackImage* image, uint32_t count);
void SetDirectorySize(PackImage* image, uint32_t size);

enum class EntryField : uint32_t { kSize = 1, kStoredSize = 5, kOffset = 9, kCheck = 13 };
void SetEntryField(PackImage* image, size_t entry, EntryField field, uint32_t value);
void SetCompression(PackImage* image, size_t entry, uint8_t compression);
void SetParityLength(PackImage* image, size_t entry, uint32_t length);
void SetBlockCount(PackImage* image, size_t entry, uint32_t count);

}  // namespace kxw

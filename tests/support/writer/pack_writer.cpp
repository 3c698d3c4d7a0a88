/*
 * Builds pack images in memory and damages them at known spots. BuildPack sizes the directory and
 * prepares the stored bytes first, because the directory holds absolute offsets into a body that
 * follows it. While writing, it notes in PackEntryLayout where an entry's parts landed, and the
 * entry helpers find their targets through those notes. The helpers change bytes in place and
 * leave the layouts alone, so several can be applied to one image in turn.
 */
#include "support/writer/pack_writer.h"

#include "support/writer/bytes.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "script/data/fixed_values.h"

namespace kxw {

namespace {

constexpr uint32_t kBlock = 1024;

// Starts as the identity and exchanges pairs, so the result stays a permutation of 0..255.
std::array<uint8_t, 256> LengthMap() {
  std::array<uint8_t, 256> map;
  for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i);
  for (const ByteSwapPair& s : kPackNameLengthSwaps) std::swap(map[s.a], map[s.b]);
  return map;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
  uLongf length = compressBound(data.size());
  std::vector<uint8_t> out(length);
  if (compress2(out.data(), &length, data.data(), data.size(), Z_BEST_COMPRESSION) != Z_OK) std::abort();
  out.resize(length);
  return out;
}

// With recovery on, 2500 stored bytes make 3 blocks, the last of 452 bytes, and a record of 8 + 3
// * 2 + 1024 = 1038 bytes. Empty input has 0 blocks but still gets 1024 zero bytes of parity.
void PutRecovery(std::vector<uint8_t>* out, const std::vector<uint8_t>& stored, bool recovery) {
  if (!recovery) {
    PutU32(out, 0);
    PutU32(out, 0);
    return;
  }
  const uint32_t blocks = static_cast<uint32_t>((stored.size() + kBlock - 1) / kBlock);
  PutU32(out, kBlock);
  PutU32(out, blocks);
  std::vector<uint8_t> parity(kBlock, 0);
  for (uint32_t b = 0; b < blocks; ++b) {
    const size_t start = size_t(b) * kBlock;
    const size_t size = std::min<size_t>(kBlock, stored.size() - start);
    const uint32_t crc = static_cast<uint32_t>(crc32(0, stored.data() + start, size));
    out->push_back(static_cast<uint8_t>(crc));
    out->push_back(static_cast<uint8_t>(crc >> 8));
    // A short last block leaves the tail of the parity untouched, as if it were padded with zeros.
    for (size_t i = 0; i < size; ++i) parity[i] ^= stored[start + i];
  }
  out->insert(out->end(), parity.begin(), parity.end());
}

}  // namespace

// Looks the map up backwards: 255 minus the result is the index that holds `length`. A length of 5
// that no swap touches gives 250.
uint8_t CodedNameLength(uint8_t length) {
  const std::array<uint8_t, 256> map = LengthMap();
  for (int k = 0; k < 256; ++k) {
    if (map[k] == length) return static_cast<uint8_t>(255 - k);
  }
  std::abort();
}

uint32_t PackNameHash(const std::string& name) {
  std::string lower = name;
  for (size_t i = 0; i < lower.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(lower[i]);
    // The second byte is skipped because it can have the value of a capital letter: 83 41 stays as
    // it is, while a lone 41 becomes 61.
    if (c >= 0x81 && c <= 0xFE) {
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      lower[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(lower.data()), lower.size()));
}

PackImage BuildPack(const std::vector<PackEntrySpec>& entries, const PackOptions& options) {
  PackImage image;
  uint32_t directory_size = 0;
  for (const PackEntrySpec& e : entries) {
    if (e.name.size() > 255) std::abort();
    // 23 fixed bytes: hash 4, length 1, type 1, compression 1 and four u32 fields.
    directory_size += 23 + static_cast<uint32_t>(e.name.size());
  }
  std::vector<std::vector<uint8_t>> stored;
  for (const PackEntrySpec& e : entries) stored.push_back(e.compress ? Deflate(e.data) : e.data);

  // The stored bytes and recovery records follow the directory, one entry after another.
  std::vector<uint8_t> body;
  const uint32_t body_start = 32 + directory_size;
  std::vector<uint8_t> directory;
  for (size_t i = 0; i < entries.size(); ++i) {
    const PackEntrySpec& e = entries[i];
    PackEntryLayout layout;
    // With a single entry and a 5-byte name, length_pos is 36, record_pos is 43 and the body
    // starts at 32 + 28 = 60.
    layout.length_pos = 32 + static_cast<uint32_t>(directory.size()) + 4;
    layout.record_pos = layout.length_pos + 1 + static_cast<uint32_t>(e.name.size()) + 1;
    layout.stored_offset = body_start + static_cast<uint32_t>(body.size());
    layout.stored_size = static_cast<uint32_t>(stored[i].size());
    layout.recovery_pos = layout.stored_offset + layout.stored_size;
    image.entries.push_back(layout);

    PutU32(&directory, PackNameHash(e.name));
    directory.push_back(CodedNameLength(static_cast<uint8_t>(e.name.size())));
    for (char c : e.name) directory.push_back(static_cast<uint8_t>(~static_cast<uint8_t>(c)));
    directory.push_back(e.file_type);
    directory.push_back(e.compress ? 1 : 0);
    PutU32(&directory, static_cast<uint32_t>(e.data.size()));
    PutU32(&directory, layout.stored_size);
    PutU32(&directory, layout.stored_offset);
    // The check is taken over the stored bytes, so after compression.
    PutU32(&directory, static_cast<uint32_t>(adler32(1, stored[i].data(), stored[i].size())));

    body.insert(body.end(), stored[i].begin(), stored[i].end());
    PutRecovery(&body, stored[i], e.recovery);
  }

  std::vector<uint8_t>& out = image.bytes;
  out.insert(out.end(), options.magic.begin(), options.magic.end());
  // Cuts or pads the magic to 4 bytes, which keeps the fields below at their places.
  out.resize(4, 0);
  PutU32(&out, options.version);
  PutU32(&out, static_cast<uint32_t>(entries.size()));
  PutU32(&out, directory_size);
  out.resize(32, 0);
  out.insert(out.end(), directory.begin(), directory.end());
  out.insert(out.end(), body.begin(), body.end());
  return image;
}

bool WriteBytesFile(const std::string& host_path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  const std::filesystem::path path(host_path);
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  FILE* f = std::fopen(host_path.c_str(), "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

// A second flip with the same mask restores the byte. An offset past stored_size runs on into the
// recovery record; one past the image throws.
void FlipStoredByte(PackImage* image, size_t entry, uint32_t offset, uint8_t mask) {
  image->bytes.at(image->entries.at(entry).stored_offset + offset) ^= mask;
}

// Both flips use 0xFF, so they cancel out in the XOR parity. The two blocks must differ, or the
// second flip undoes the first.
void DamageTwoBlocks(PackImage* image, size_t entry, uint32_t block_a, uint32_t block_b, uint32_t position) {
  FlipStoredByte(image, entry, block_a * kBlock + position);
  FlipStoredByte(image, entry, block_b * kBlock + position);
}

void PatchU32(PackImage* image, uint32_t pos, uint32_t value) {
  for (int i = 0; i < 4; ++i) image->bytes.at(pos + i) = static_cast<uint8_t>(value >> (8 * i));
}

void SetEntryCount(PackImage* image, uint32_t count) { PatchU32(image, 8, count); }
void SetDirectorySize(PackImage* image, uint32_t size) { PatchU32(image, 12, size); }

void SetEntryField(PackImage* image, size_t entry, EntryField field, uint32_t value) {
  // The enum value is the distance from the compression byte: kOffset is 1 + 4 + 4 = 9.
  PatchU32(image, image->entries.at(entry).record_pos + static_cast<uint32_t>(field), value);
}

void SetCompression(PackImage* image, size_t entry, uint8_t compression) {
  image->bytes.at(image->entries.at(entry).record_pos) = compression;
}

void SetParityLength(PackImage* image, size_t entry, uint32_t length) {
  PatchU32(image, image->entries.at(entry).recovery_pos, length);
}

void SetBlockCount(PackImage* image, size_t entry, uint32_t count) {
  PatchU32(image, image->entries.at(entry).recovery_pos + 4, count);
}

}  // namespace kxw

#include "script/data/pack_repair.h"

#include <zlib.h>

#include <string>
#include <vector>

#include "platform/text_sjis.h"
#include "script/data/crc32.h"
#include "script/vm/script_thread.h"

namespace {

uint32_t Adler(const uint8_t* bytes, uint32_t length) {
  // zlib gives 1 for a null pointer whatever the length; the bytes are never null here.
  return static_cast<uint32_t>(adler32(1, bytes, length));
}

const char* DamageFoundText() {
  static const std::string text = Utf8ToCp932("[%s] ファイルに破損が見つかりました。修復を試みます。");
  return text.c_str();
}

const char* RepairedText() {
  static const std::string text = Utf8ToCp932("[%s] ファイルの修復に成功しました。");
  return text.c_str();
}

}  // namespace

int CheckAndRepairData(PackFile* pack, uint8_t* bytes, uint32_t length, uint32_t check, const char* name) {
  if (Adler(bytes, length) == check) return 0;
  uint32_t parity_length = 0;
  uint32_t block_count = 0;
  // Only a parity block of the block size can rebuild a block; any other length is not repairable.
  if (ReadU32(pack, &parity_length) != 0 || parity_length != kRepairBlockSize) return -1;
  const uint32_t expected_blocks = length / kRepairBlockSize + (length % kRepairBlockSize ? 1 : 0);
  if (ReadU32(pack, &block_count) != 0 || block_count != expected_blocks) return -1;
  EmptyFunction(DamageFoundText(), name);
  const uint64_t record_rest = uint64_t(block_count) * 2 + parity_length;
  if (TellFileOffset(pack) + record_rest > FileLength(pack)) return -1;
  std::vector<uint8_t> record(record_rest);
  if (ReadBytes(pack, record.data(), record.size()) != 0) return -1;
  const uint8_t* checks = record.data();
  const uint8_t* parity = record.data() + uint64_t(block_count) * 2;

  // S: the XOR of every block as stored; T: the same over the bytes as they are being rebuilt.
  uint8_t s[kRepairBlockSize] = {};
  for (uint32_t i = 0; i < length; ++i) s[i % kRepairBlockSize] ^= bytes[i];
  uint8_t t[kRepairBlockSize];
  for (uint32_t i = 0; i < kRepairBlockSize; ++i) t[i] = s[i];

  for (uint32_t b = 0; b < block_count; ++b) {
    const uint32_t start = b * kRepairBlockSize;
    const uint32_t size = length - start < kRepairBlockSize ? length - start : kRepairBlockSize;
    const uint16_t stored_check = static_cast<uint16_t>(checks[2 * b] | checks[2 * b + 1] << 8);
    if (static_cast<uint16_t>(Crc32(bytes + start, size)) == stored_check) continue;
    for (uint32_t i = 0; i < size; ++i) {
      if (parity[i] == s[i]) continue;
      // The other blocks' XOR at i is T without this block's byte.
      const uint8_t others = static_cast<uint8_t>(t[i] ^ bytes[start + i]);
      bytes[start + i] = static_cast<uint8_t>(parity[i] ^ others);
      t[i] = parity[i];
    }
  }
  if (Adler(bytes, length) != check) return -1;
  EmptyFunction(RepairedText(), name);
  return 1;
}

/*
 * Builds two start-up tables: a one-to-one byte map made by swapping entries of the identity, and
 * a four-byte key cut from the CRC-32 of a fixed text.
 */
#include "script/data/pack_keys.h"

#include <cstring>

#include "script/data/crc32.h"
#include "script/data/fixed_values.h"

uint8_t PackNameLengthMap[256];
uint8_t ScriptSectionKey[4];

int InitPackNameTableAndKey() {
  for (int i = 0; i < 256; ++i) PackNameLengthMap[i] = static_cast<uint8_t>(i);
  // Order counts where two pairs share an index.
  for (const ByteSwapPair& s : kPackNameLengthSwaps) {
    const uint8_t t = PackNameLengthMap[s.a];
    PackNameLengthMap[s.a] = PackNameLengthMap[s.b];
    PackNameLengthMap[s.b] = t;
  }
  const uint32_t key = Crc32(kScriptSectionKeyText, std::strlen(kScriptSectionKeyText));
  ScriptSectionKey[0] = static_cast<uint8_t>(key >> 24);
  ScriptSectionKey[1] = static_cast<uint8_t>(key >> 16);
  ScriptSectionKey[2] = static_cast<uint8_t>(key >> 8);
  ScriptSectionKey[3] = static_cast<uint8_t>(key);
  return 0;
}

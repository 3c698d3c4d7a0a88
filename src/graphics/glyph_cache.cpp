/*
 * Keeps copies of glyph bitmaps so that a repeated character is not rasterised again. A character
 * maps to one fixed slot, where a store overwrites what was there. Fetch and store must derive key
 * and slot alike, and all bitmaps of a record share one size.
 */
#include "graphics/glyph_cache.h"

#include <cstdlib>
#include <cstring>

namespace {

// The length in the upper half keeps one-byte and two-byte characters apart and the key nonzero,
// so it cannot match an empty entry: 0x41 gives 0x10041.
uint32_t KeyOf(const uint8_t* ch, int32_t length) {
  const uint32_t value = length == 2 ? (uint32_t{ch[0]} << 8 | ch[1]) : ch[0];
  return static_cast<uint32_t>(length) << 16 | value;
}

// The top 6 bits of the product give 0..63, so the shift is tied to kGlyphCacheEntries.
int32_t SlotOf(uint32_t key) { return static_cast<int32_t>((key * 2654435761u) >> 26); }

}  // namespace

bool GlyphCacheFetch(const GlyphCacheRecord* cache, const uint8_t* ch, int32_t length, uint8_t* bits, int32_t bytes) {
  if (!cache || cache->bytes != bytes) return false;
  const uint32_t key = KeyOf(ch, length);
  const int32_t slot = SlotOf(key);
  if (cache->keys[slot] != key) return false;
  std::memcpy(bits, cache->bitmaps + static_cast<size_t>(slot) * bytes, static_cast<size_t>(bytes));
  return true;
}

void GlyphCacheStore(GlyphCacheRecord** cache, const uint8_t* ch, int32_t length, const uint8_t* bits, int32_t bytes) {
  if (bytes > kGlyphCacheMaxBytes) return;
  GlyphCacheRecord* c = *cache;
  if (c && c->bytes != bytes) GlyphCacheFree(cache), c = nullptr;
  if (!c) {
    c = static_cast<GlyphCacheRecord*>(std::calloc(1, sizeof(GlyphCacheRecord)));
    if (!c) return;
    c->bitmaps = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(kGlyphCacheEntries) * bytes));
    if (!c->bitmaps) {
      std::free(c);
      return;
    }
    c->bytes = bytes;
    *cache = c;
  }
  const uint32_t key = KeyOf(ch, length);
  const int32_t slot = SlotOf(key);
  c->keys[slot] = key;
  std::memcpy(c->bitmaps + static_cast<size_t>(slot) * bytes, bits, static_cast<size_t>(bytes));
}

void GlyphCacheClear(GlyphCacheRecord* cache) {
  if (cache) std::memset(cache->keys, 0, sizeof cache->keys);
}

void GlyphCacheFree(GlyphCacheRecord** cache) {
  if (!*cache) return;
  std::free((*cache)->bitmaps);
  std::free(*cache);
  *cache = nullptr;
}

// Rasterised glyph bitmaps of one text-style slot, kept while the slot's font and bitmap stay as
// they are: message text repeats its characters (kana above all), and rasterising is most of the
// cost of a glyph. Direct-mapped by character; bitmaps of side 256 at most are kept.
#pragma once
#include <cstdint>

constexpr int32_t kGlyphCacheEntries = 64;
constexpr int32_t kGlyphCacheMaxBytes = 256 * 256 / 8;

struct GlyphCacheRecord {
  uint32_t keys[kGlyphCacheEntries];  // length << 16 | character; 0: empty
  int32_t bytes;                      // bitmap size of every entry
  uint8_t* bitmaps;                   // kGlyphCacheEntries * bytes, allocated with the record
};

// Copies the kept bitmap of the character into `bits` (`bytes` long). False when none is kept.
bool GlyphCacheFetch(const GlyphCacheRecord* cache, const uint8_t* ch, int32_t length, uint8_t* bits, int32_t bytes);
// Keeps a copy of `bits`; makes the record on first use (nothing is kept when it cannot be made or
// the bitmap is too large).
void GlyphCacheStore(GlyphCacheRecord** cache, const uint8_t* ch, int32_t length, const uint8_t* bits, int32_t bytes);
// Forgets every entry (the slot's font or bitmap changed).
void GlyphCacheClear(GlyphCacheRecord* cache);
void GlyphCacheFree(GlyphCacheRecord** cache);

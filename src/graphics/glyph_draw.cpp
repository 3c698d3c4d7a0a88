/*
 * Turns one character into CG pixels in two stages that share the current text-style slot.
 * RasteriseGlyph has CreateGlyphDib fit the slot's font and bitmap, fills the bitmap from the
 * glyph cache or the font, and measures it. A blit then scales the bitmap to the glyph box and
 * colours it row by row. DrawTextGlyph runs both stages in that order; the blits read whatever
 * bitmap the slot holds. FillGlyphTables must have run first, since the bitmap side and the smooth
 * coverage come from its tables.
 */
#include "graphics/glyph_draw.h"

#include <cstdlib>
#include <cstring>

#include "graphics/cg_record.h"
#include "graphics/dirty_areas.h"
#include "graphics/font_table.h"
#include "platform/fonts.h"
#include "script/errors/error_report.h"

int32_t GlyphDibWidth[257];
uint16_t GlyphNibbleCoverage[256];
uint8_t GlyphCoverageAlpha[32];

void FillGlyphTables() {
  // The side is a multiple of 32 and leaves at least 36 columns beyond four times the size: size
  // 24 gives 128 + 32 = 160.
  for (int32_t size = 0; size <= kMaxGlyphSize; ++size) GlyphDibWidth[size] = ((4 * size + 32) & ~31) + 32;
  for (int b = 0; b < 256; ++b) {
    // Ink is a 0 bit, hence 4 minus the set bits. Byte 0x0F has four inked columns on the left and
    // none on the right: 4 * 256 + 0 = 1024.
    const int high = 4 - __builtin_popcount(static_cast<unsigned>(b >> 4));
    const int low = 4 - __builtin_popcount(static_cast<unsigned>(b & 15));
    GlyphNibbleCoverage[b] = static_cast<uint16_t>(high * 256 + low);
  }
  for (int c = 0; c < 32; ++c) GlyphCoverageAlpha[c] = static_cast<uint8_t>(c < 16 ? 16 * c : 255);
}

namespace {

// The colour of each row of the box, from the top colour to the bottom colour.
struct RowColour {
  uint8_t b, g, r;
};

RowColour ColourOfRow(uint32_t colour, uint32_t colour2, int32_t line_advance, int32_t row) {
  const uint32_t bottom = colour2 == kSameColour ? colour : colour2;
  // A box one row tall has no gradient: its one row takes the top colour.
  const int32_t span = line_advance - 1;
  auto channel = [&](int shift) {
    const int32_t top = static_cast<int32_t>((colour >> shift) & 0xFF);
    const int32_t bot = static_cast<int32_t>((bottom >> shift) & 0xFF);
    if (span < 1) return static_cast<uint8_t>(top);
    // The first row gets the top colour and the last row exactly the bottom one: from 0 to 200
    // over five rows, row 1 gets 200 * 1 / 4 = 50.
    return static_cast<uint8_t>(top + (bot - top) * row / span);
  };
  return RowColour{channel(0), channel(8), channel(16)};
}

// Glyph rows per output row are (100 * line advance) / size hundredths; at least one.
int32_t RowStep(int32_t size, int32_t line_advance) {
  // Size 20 with line advance 30 gives 150; the sharp blit then reads glyph row 100 * row / 150,
  // so output row 29 shows glyph row 19 and the glyph is stretched to the box height.
  const int32_t step = (100 * line_advance) / size;
  return step < 1 ? 1 : step;
}

// The layer's record when the box lies wholly inside its pixels; null otherwise. Sets has-alpha.
CgRecord* BoxTarget(ObjectTreeNode* layer, int32_t size, int32_t line_advance, int64_t x, int64_t y) {
  CgRecord* r = CgRecordOf(layer);
  if (!r) return nullptr;
  // Set before the box is tested, so the layer counts as having alpha even when nothing is drawn.
  r->has_alpha = 1;
  if (!r->pixels || size < 1 || line_advance < 1) return nullptr;
  // The blits do no clipping of their own, so a box that sticks out by one pixel is refused whole.
  if (x < 0 || y < 0 || x + size - 1 >= r->width || y + line_advance - 1 >= r->height) return nullptr;
  return r;
}

}  // namespace

int CreateGlyphDib(int32_t size, int32_t line_advance, uint32_t bold, int32_t font_height, int32_t side) {
  TextStyleSlot& s = CurrentTextStyle();
  const int32_t bold_flag = bold ? 1 : 0;
  // `side` is not compared because RasteriseGlyph derives it from `size`.
  if (s.font && s.bits && size == s.last_size && line_advance == s.last_line_advance &&
      font_height == s.last_font_height && bold_flag == s.last_bold && s.face == s.last_face) {
    return 0;
  }
  // Forgotten before the steps that can fail, so that after a failure the next call tries again
  // instead of taking the slot as fitting. The cache goes too, as its bitmaps belong to the old
  // font.
  s.last_size = s.last_line_advance = s.last_font_height = s.last_bold = s.last_face = -1;
  GlyphCacheClear(s.glyph_cache);
  if (s.side != side || !s.bits) {
    std::free(s.bits);
    s.bits_size = side * side / 8;
    s.bits = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(s.bits_size)));
    s.side = s.bits ? side : 0;
    if (!s.bits) {
      s.bits_size = 0;
      return RaiseError(100010, 1);
    }
  }
  FontClose(s.font);
  s.font = FontOpen(FontSlotFaceName(), font_height, bold_flag != 0);
  if (!s.font) return RaiseError(102040, 1);
  s.last_size = size;
  s.last_line_advance = line_advance;
  s.last_font_height = font_height;
  s.last_bold = bold_flag;
  s.last_face = s.face;
  return 1;
}

void RasteriseGlyph(const uint8_t* bytes, int32_t length, int32_t size, int32_t line_advance, uint32_t bold,
                    uint8_t antialias, int32_t* advance, int32_t* height) {
  *advance = 0;
  *height = 0;
  if (size < 1 || size > kMaxGlyphSize) return;
  const int32_t side = GlyphDibWidth[size];
  // Smooth glyphs are drawn four times as large. The changed font height makes CreateGlyphDib
  // start over, which also keeps cached sharp and smooth bitmaps from mixing.
  const int32_t f = antialias == 1 ? 4 : 1;
  if (CreateGlyphDib(size, line_advance, bold, f * size, side) < 0) return;
  TextStyleSlot& s = CurrentTextStyle();
  if (!GlyphCacheFetch(s.glyph_cache, bytes, length, s.bits, s.bits_size)) {
    // All ones is blank paper; the font clears the bits it inks.
    std::memset(s.bits, 0xFF, static_cast<size_t>(s.bits_size));
    FontDraw(s.font, bytes, length, s.bits, side);
    GlyphCacheStore(&s.glyph_cache, bytes, length, s.bits, s.bits_size);
  }
  if (!FontSlotIsProportional()) {
    *advance = length == 2 ? size : size / 2;
    *height = line_advance;
    return;
  }
  // The rightmost inked column and the first inked row.
  const int32_t row_bytes = side / 8;
  int32_t max_column = 0, first_row = -1;
  for (int32_t y = 0; y < side; ++y) {
    const uint8_t* row = s.bits + static_cast<int64_t>(y) * row_bytes;
    for (int32_t i = row_bytes - 1; i >= 0; --i) {
      if (row[i] == 0xFF) continue;
      if (first_row < 0) first_row = y;
      // The highest bit is the leftmost column, so the lowest 0 bit is the rightmost ink: byte
      // 0xF3 at i = 2 inverts to 0x0C, two trailing zeros, column 16 + 7 - 2 = 21.
      const int32_t column = i * 8 + 7 - __builtin_ctz(static_cast<unsigned>(~row[i] & 0xFF));
      if (column > max_column) max_column = column;
      break;
    }
  }
  // Height runs from the first inked row to the bottom of the bitmap, not to the last inked row.
  const int32_t h0 = first_row < 0 ? 0 : side - first_row;
  // Back to output pixels plus a margin of 4: column 61 of a smooth glyph gives 15 + 4 = 19. A
  // blank glyph advances by 4, or by the size if that is less.
  const int32_t a = max_column / f + 4;
  const int32_t h = h0 / f + 4;
  *advance = a < size ? a : size;
  *height = h < line_advance ? h : line_advance;
}

int BlitGlyphSharp(uint32_t colour, uint32_t colour2, int32_t size, int32_t line_advance, int64_t x, int64_t y,
                   uint8_t box_mode, ObjectTreeNode* layer) {
  CgRecord* r = BoxTarget(layer, size, line_advance, x, y);
  const TextStyleSlot& s = CurrentTextStyle();
  if (!r || !s.bits) return 0;
  const int32_t step = RowStep(size, line_advance);
  const int64_t row_bytes = s.side / 8;
  for (int32_t row = 0; row < line_advance; ++row) {
    const int64_t offset = static_cast<int64_t>(100) * row / step * row_bytes;
    // A scaled row can fall below the bitmap; it is skipped and the layer keeps its pixels there.
    if (offset >= s.bits_size) continue;
    const uint8_t* bits = s.bits + offset;
    const RowColour c = ColourOfRow(colour, colour2, line_advance, row);
    uint8_t* p = CgPixelAt(r, x, y + row);
    for (int32_t col = 0; col < size; ++col, p += 4) {
      const bool ink = (bits[col >> 3] & (0x80u >> (col & 7))) == 0;
      if (ink) {
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 255;
      } else if (box_mode == 0) {
        p[0] = 0, p[1] = 0, p[2] = 0, p[3] = 255;
      }
    }
  }
  PropagateCgDirtyRect(layer);
  return 0;
}

int BlitGlyphSmooth(uint32_t colour, uint32_t colour2, int32_t size, int32_t line_advance, int64_t x, int64_t y,
                    uint8_t box_mode, ObjectTreeNode* layer) {
  CgRecord* r = BoxTarget(layer, size, line_advance, x, y);
  const TextStyleSlot& s = CurrentTextStyle();
  if (!r || !s.bits) return 0;
  const int32_t step = RowStep(size, line_advance);
  const int64_t row_bytes = s.side / 8;
  for (int32_t row = 0; row < line_advance; ++row) {
    // First of the four glyph rows behind this output row: with size and line advance both 20 the
    // step is 100, and row 3 reads glyph rows 12 to 15.
    const int64_t first = static_cast<int64_t>(400) * row / step;
    if (first * row_bytes >= s.bits_size) continue;
    // Each of the four glyph rows is read only while it lies inside the bitmap.
    const uint8_t* rows[4];
    int32_t inside = 0;
    for (int k = 0; k < 4; ++k) {
      if ((first + k) * row_bytes < s.bits_size) rows[inside++] = s.bits + (first + k) * row_bytes;
    }
    const RowColour c = ColourOfRow(colour, colour2, line_advance, row);
    uint8_t* p = CgPixelAt(r, x, y + row);
    for (int32_t col = 0; col < size; ++col, p += 4) {
      // A byte covers two output pixels of four columns each; column 5 uses the low nibble of byte
      // 2.
      const int32_t byte = col >> 1;
      if (byte >= row_bytes) continue;
      uint32_t sum = 0;
      // Both halves are summed at once. Four fully inked bytes give 4 * 1028 = 4112, which splits
      // into 16 and 16, so the low count never carries into the high one.
      for (int32_t k = 0; k < inside; ++k) sum += GlyphNibbleCoverage[rows[k][byte]];
      const uint32_t count = (col & 1) == 0 ? sum / 256 : sum % 256;
      const uint8_t alpha = GlyphCoverageAlpha[count & 31];
      if (box_mode == 0) {
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = alpha;
        continue;
      }
      const int32_t a = alpha + 1;
      const int32_t old_alpha = p[3];
      // Coverage 128 over an empty pixel gives a = 129, new alpha 128 and k = 129, so the glyph
      // colour is taken whole. Over an opaque pixel alpha stays 255 and k is 256, which mixes
      // about half. k is at least 1, so the divisions hold.
      const int32_t new_alpha = (old_alpha + a - (old_alpha * a) / 256 - 1) & 0xFF;
      const int32_t k = new_alpha + 1;
      p[0] = static_cast<uint8_t>(p[0] + ((c.b - p[0]) * a) / k);
      p[1] = static_cast<uint8_t>(p[1] + ((c.g - p[1]) * a) / k);
      p[2] = static_cast<uint8_t>(p[2] + ((c.r - p[2]) * a) / k);
      p[3] = static_cast<uint8_t>(new_alpha);
    }
  }
  PropagateCgDirtyRect(layer);
  return 0;
}

int32_t DrawTextGlyph(const uint8_t* bytes, int32_t length, uint32_t colour, uint32_t colour2, int32_t size,
                      int32_t line_advance, uint32_t bold, uint8_t antialias, int32_t edge, int64_t x, int64_t y,
                      uint8_t box_mode, ObjectTreeNode* layer) {
  if (size < 1 || size > kMaxGlyphSize) return 0;
  int32_t advance = 0, height = 0;
  RasteriseGlyph(bytes, length, size, line_advance, bold, antialias, &advance, &height);
  // A glyph whose bitmap or font could not be made is not drawn and does not advance.
  if (!CurrentTextStyle().font || !CurrentTextStyle().bits) return 0;
  auto blit = antialias == 1 ? BlitGlyphSmooth : BlitGlyphSharp;
  if (edge == 0) {
    blit(colour, colour2, size, line_advance, x, y, box_mode, layer);
    return advance;
  }
  const int64_t e = edge;
  const int64_t dx[3] = {e, 0, -e};
  for (int64_t ox : dx) {
    // The nine copies share one rasterised bitmap, and each is tested against the layer by itself,
    // so near a border some may be missing.
    for (int64_t oy : {-e, int64_t{0}, e}) blit(colour, colour2, size, line_advance, x + ox, y + oy, box_mode, layer);
  }
  return advance;
}

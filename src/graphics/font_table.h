// The installed font faces and the eight text styles. Slot 0 is the message text's style (every
// change of it is mirrored into MessageTextObject); the other slots serve the CG operate command's
// text drawing, which selects a slot, draws and selects slot 0 again.
#pragma once
#include <cstdint>

#include "graphics/glyph_cache.h"
#include "platform/fonts.h"

constexpr int32_t kTextStyleSlotCount = 8;
constexpr int32_t kMaxGlyphSize = 256;  // size and line advance are held to 0..256

// Built once at start-up, never changed.
struct FontTableRecord {
  int32_t count;
  FontFaceEntry* faces;   // count entries: name, script flag (0 Japanese), pitch flag (1 proportional)
  uint32_t current_slot;  // 0..7: the slot the glyph code and the face functions work on
};
extern FontTableRecord FontTable;

struct TextStyleSlot {
  int32_t face;  // index into FontTable
  uint8_t box_mode;
  uint8_t antialias;  // 1 smooth, other sharp
  int32_t size;
  int32_t line_advance;
  uint32_t bold;
  uint32_t colour;   // 0xRRGGBB at the top of a glyph
  uint32_t colour2;  // at the bottom; 0xFFFFFFFF: the same as colour
  // The glyph bitmap (side x side, one bit per pixel, ink 0) and the font it is drawn with, made by
  // the first glyph of the slot and made again when the parameters below change (-1 before).
  uint8_t* bits;
  int32_t bits_size;
  int32_t side;
  FontHandle* font;
  GlyphCacheRecord* glyph_cache;  // bitmaps drawn with this font and bitmap side
  int32_t last_size, last_line_advance, last_font_height, last_bold, last_face;
};
extern TextStyleSlot TextStyleSlots[kTextStyleSlotCount];

// The current slot (FontTable.current_slot, kept within 0..7).
TextStyleSlot& CurrentTextStyle();

// Face functions, on the current slot. The select functions return 1 when they changed the face.
int32_t FontSelectSlot(uint32_t slot);  // a slot outside 0..7 selects nothing; 0
int32_t FontSetSlotFace(int32_t face);
int32_t FontSelectByName(const char* name);
const char* FontSlotFaceName();  // "" without faces
int32_t FontSlotFaceIndex();
uint8_t FontSlotIsProportional();
const char* FontFaceNameAt(int32_t face);  // null outside the table
uint8_t FontScriptFlagAt(int32_t face);
int32_t FontCount();

// Start-up: lists the faces, gives every slot its default face, then InitTextRendering. 0, or -1
// when the face list cannot be allocated (reported).
int EnumerateFonts();
// Fills the glyph tables and sets every slot's style to the defaults (the face stays). 0.
int InitTextRendering();
// Shutdown: closes each slot's font and frees its bitmap.
void ReleaseTextImageSlots();

// Frees the face list and the slots' objects and returns all to the state before start-up (tests).
void ResetFontTable();

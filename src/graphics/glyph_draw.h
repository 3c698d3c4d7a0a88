// Glyph drawing: one Shift-JIS character rasterised into the current text-style slot's one-bit
// bitmap (at the glyph size for sharp glyphs, at four times it for smooth ones) and copied into a
// CG's B, G, R, A pixels, bit for bit or by the coverage of each 4 x 4 block, with a vertical colour
// gradient. Serves the message text and the CG operate command's text drawing.
#pragma once
#include <cstdint>

#include "script/object_tree.h"

// Side of the square glyph bitmap by size 0..256: ((4 * size + 32) & ~31) + 32.
extern int32_t GlyphDibWidth[257];
// By byte value: (0 bits of the high nibble) * 256 + (0 bits of the low nibble).
extern uint16_t GlyphNibbleCoverage[256];
// By ink count of a 4 x 4 block (0..16; the table has 32 entries): 16 * count, 255 from 16.
extern uint8_t GlyphCoverageAlpha[32];

void FillGlyphTables();

constexpr uint32_t kSameColour = 0xFFFFFFFFu;  // colour 2 that means "the same as colour"

// Draws `length` (1 or 2) bytes of one character with the current slot's face into the layer CG,
// the glyph box (size wide, line advance tall) at x, y; edge distance e > 0 draws it nine times
// around x, y. Returns the advance; 0 for a size below 1 or when the glyph cannot be made. A box not
// wholly inside the layer, or a layer without pixels, is not drawn, but the advance is returned.
int32_t DrawTextGlyph(const uint8_t* bytes, int32_t length, uint32_t colour, uint32_t colour2, int32_t size,
                      int32_t line_advance, uint32_t bold, uint8_t antialias, int32_t edge, int64_t x, int64_t y,
                      uint8_t box_mode, ObjectTreeNode* layer);

// Draws the character into the current slot's bitmap and measures its advance and height.
void RasteriseGlyph(const uint8_t* bytes, int32_t length, int32_t size, int32_t line_advance, uint32_t bold,
                    uint8_t antialias, int32_t* advance, int32_t* height);

// Makes sure the current slot's bitmap and font fit these parameters: 1 made, 0 already fitting,
// -1 failed (100010 or 102040 raised, severity 1).
int CreateGlyphDib(int32_t size, int32_t line_advance, uint32_t bold, int32_t font_height, int32_t side);

// Copy the current slot's bitmap into the layer. 0.
int BlitGlyphSharp(uint32_t colour, uint32_t colour2, int32_t size, int32_t line_advance, int64_t x, int64_t y,
                   uint8_t box_mode, ObjectTreeNode* layer);
int BlitGlyphSmooth(uint32_t colour, uint32_t colour2, int32_t size, int32_t line_advance, int64_t x, int64_t y,
                    uint8_t box_mode, ObjectTreeNode* layer);

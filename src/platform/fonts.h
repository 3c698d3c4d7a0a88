// Installed fonts: the list of faces the text styles choose from, and one-bit rasterising of a
// Shift-JIS character at a cell height, the way a Windows program gets it from the font mapper.
//
// The free functions go to the installed backend (fontconfig and FreeType, installed by the shell at
// start-up; a fake with fixed bitmaps in tests). Without one no face exists and nothing is drawn.
// Only the thread that runs the frame step uses fonts.
#pragma once
#include <cstdint>

constexpr int32_t kFontNameSize = 64;  // a face name in Shift-JIS and its NUL

struct FontFaceEntry {
  char name[kFontNameSize];  // Shift-JIS
  uint8_t script_flag;       // 0 listed for the Japanese script, 1 for the Western one
  uint8_t pitch_flag;        // 1 proportional, 0 fixed pitch
};

// A face ready to draw at one cell height and weight; owned by the backend.
struct FontHandle;

struct FontBackend {
  // Lists the faces in a stable order: fills at most `capacity` entries of `out` (null: only counts)
  // and returns how many faces exist.
  int32_t (*list_faces)(void* ctx, FontFaceEntry* out, int32_t capacity);
  // The face name (Shift-JIS, into `out`, kFontNameSize bytes) the system prefers for Japanese text
  // of fixed pitch; false when it has none.
  bool (*preferred_japanese_face)(void* ctx, char* out);
  // Opens the face named `name` (as listed) for a cell of `cell_height` pixels (ascent plus descent),
  // bold or normal. Null when the face cannot be used.
  FontHandle* (*open)(void* ctx, const char* name, int32_t cell_height, bool bold);
  void (*close)(void* ctx, FontHandle* font);
  // Draws one character (`length` 1 or 2 Shift-JIS bytes) with its cell's top-left corner at the
  // top-left corner of a `side` x `side` bitmap of one bit per pixel (rows of side / 8 bytes, top row
  // first, most significant bit leftmost): ink clears bits, nothing else is touched. Two bytes that
  // are two characters (a half-width katakana and the byte after it) draw both, left to right by
  // advance. Characters without a glyph draw nothing.
  void (*draw)(void* ctx, FontHandle* font, const uint8_t* bytes, int32_t length, uint8_t* bits, int32_t side);
  void* ctx;
};

int32_t FontListFaces(FontFaceEntry* out, int32_t capacity);
bool FontPreferredJapaneseFace(char* out);
FontHandle* FontOpen(const char* name, int32_t cell_height, bool bold);
void FontClose(FontHandle* font);
void FontDraw(FontHandle* font, const uint8_t* bytes, int32_t length, uint8_t* bits, int32_t side);

// Installs `backend` (null restores the default: no fonts).
void SetFontBackend(const FontBackend* backend);
// fontconfig and FreeType.
const FontBackend* FreetypeFontBackend();

/*
 * Passes font calls to the installed table of functions, or to a default one that lists no faces
 * and opens none.
 */
#include "platform/fonts.h"

namespace {

int32_t NoFaces(void*, FontFaceEntry*, int32_t) { return 0; }
bool NoPreferred(void*, char*) { return false; }
FontHandle* NoOpen(void*, const char*, int32_t, bool) { return nullptr; }
void NoClose(void*, FontHandle*) {}
void NoDraw(void*, FontHandle*, const uint8_t*, int32_t, uint8_t*, int32_t) {}

const FontBackend kNoFonts = {NoFaces, NoPreferred, NoOpen, NoClose, NoDraw, nullptr};
// A plain pointer without synchronisation, so a backend must not be swapped while another thread
// is in a font call.
const FontBackend* g_backend = &kNoFonts;

}  // namespace

// Only the address is kept: the table must outlive its installation.
void SetFontBackend(const FontBackend* backend) { g_backend = backend ? backend : &kNoFonts; }

int32_t FontListFaces(FontFaceEntry* out, int32_t capacity) {
  return g_backend->list_faces(g_backend->ctx, out, capacity);
}
bool FontPreferredJapaneseFace(char* out) { return g_backend->preferred_japanese_face(g_backend->ctx, out); }
FontHandle* FontOpen(const char* name, int32_t cell_height, bool bold) {
  return g_backend->open(g_backend->ctx, name, cell_height, bold);
}
void FontClose(FontHandle* font) {
  // FontOpen may have returned null; such a handle never reaches the backend.
  if (font) g_backend->close(g_backend->ctx, font);
}
void FontDraw(FontHandle* font, const uint8_t* bytes, int32_t length, uint8_t* bits, int32_t side) {
  if (font) g_backend->draw(g_backend->ctx, font, bytes, length, bits, side);
}

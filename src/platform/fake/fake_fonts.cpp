/*
 * Lists faces from a table, opens fonts by name and draws glyphs by asking an ink rule about every
 * pixel of a square cell. Opens, closes and draws are counted in one global. Nothing here locks,
 * so a test must not change the settings while another thread draws.
 */
#include "platform/fake/fake_fonts.h"

#include <cstring>

FakeFonts TheFakeFonts;

// Keeps what the ink rule needs; the face name does not affect the drawing.
struct FontHandle {
  int32_t height;
  bool bold;
};

namespace {

bool BlockInk(const uint8_t* bytes, int32_t length, int32_t height, bool, int32_t x, int32_t y) {
  if (length == 1 && bytes[0] <= 0x20) return false;
  // At height 16 a two-byte character fills 16x16 pixels and a one-byte character 8x16.
  const int32_t width = length == 2 ? height : height / 2;
  return x < width && y < height;
}

int32_t ListFaces(void*, FontFaceEntry* out, int32_t capacity) {
  const int32_t count = static_cast<int32_t>(TheFakeFonts.faces.size());
  // The full count is returned even when out is null or too small, so a caller can ask for the
  // size first.
  for (int32_t i = 0; out && i < count && i < capacity; ++i) out[i] = TheFakeFonts.faces[i];
  return count;
}

bool Preferred(void*, char* out) {
  if (TheFakeFonts.preferred.empty()) return false;
  // Zeroing first and copying at most kFontNameSize - 1 bytes keeps the name terminated when it is
  // cut.
  std::memset(out, 0, kFontNameSize);
  std::strncpy(out, TheFakeFonts.preferred.c_str(), kFontNameSize - 1);
  return true;
}

FontHandle* Open(void*, const char* name, int32_t height, bool bold) {
  if (TheFakeFonts.refuse_open || height < 1) return nullptr;
  bool known = false;
  // The name alone decides; script and pitch flags are not compared. A failed open leaves the
  // counters and last_open values as they were.
  for (const FontFaceEntry& f : TheFakeFonts.faces) known = known || std::strcmp(f.name, name) == 0;
  if (!known) return nullptr;
  ++TheFakeFonts.opens;
  TheFakeFonts.last_open_name = name;
  TheFakeFonts.last_open_height = height;
  TheFakeFonts.last_open_bold = bold;
  return new FontHandle{height, bold};
}

void Close(void*, FontHandle* font) {
  ++TheFakeFonts.closes;
  delete font;
}

void Draw(void*, FontHandle* font, const uint8_t* bytes, int32_t length, uint8_t* bits, int32_t side) {
  ++TheFakeFonts.draws;
  // One bit per pixel, so side must be a multiple of 8 for the rows to fit.
  const int32_t row_bytes = side / 8;
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const bool ink = TheFakeFonts.ink ? TheFakeFonts.ink(bytes, length, font->height, font->bold, x, y)
                                        : BlockInk(bytes, length, font->height, font->bold, x, y);
      // Ink clears bits, the leftmost pixel being the highest bit, so the caller supplies a cell
      // with its bits set. At side 16, pixel (10, 3) is byte 3 * 2 + 1 = 7, mask 0x20.
      if (ink) bits[y * row_bytes + x / 8] &= static_cast<uint8_t>(~(0x80u >> (x % 8)));
    }
  }
}

const FontBackend kFake = {ListFaces, Preferred, Open, Close, Draw, nullptr};

}  // namespace

FontFaceEntry FakeFace(const char* name, uint8_t script_flag, uint8_t pitch_flag) {
  FontFaceEntry e = {};
  std::strncpy(e.name, name, kFontNameSize - 1);
  e.script_flag = script_flag;
  e.pitch_flag = pitch_flag;
  return e;
}

std::vector<FontFaceEntry> DefaultFakeFaces() {
  return {FakeFace("FakeGothic", 0, 0), FakeFace("FakeGothic", 1, 0), FakeFace("FakeProp", 1, 1)};
}

void InstallFakeFonts() {
  TheFakeFonts = FakeFonts{};
  TheFakeFonts.faces = DefaultFakeFaces();
  SetFontBackend(&kFake);
}

void RemoveFakeFonts() {
  // The backend is taken out before the faces it lists are cleared.
  SetFontBackend(nullptr);
  TheFakeFonts = FakeFonts{};
}

/*
 * Holds the installed faces and the text style slots, and builds them at start-up. EnumerateFonts
 * fills the face table, gives each slot a default face and then has InitTextRendering set the
 * other style values. The select functions and the slot getters act on the current slot, so a
 * caller selects its slot first. A slot's font, glyph cache and bitmap are released together.
 */
#include "graphics/font_table.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "graphics/glyph_draw.h"
#include "platform/text_sjis.h"
#include "script/errors/error_report.h"

FontTableRecord FontTable = {};
TextStyleSlot TextStyleSlots[kTextStyleSlotCount] = {};

namespace {

// The default faces: the first when installed, else each of the others found in turn (the last one
// found wins). Converted to Shift-JIS once.
struct DefaultFaceNames {
  std::string first = Utf8ToCp932("ＭＳ ゴシック");
  std::string others[4] = {Utf8ToCp932("標準ゴシック"), Utf8ToCp932("ＭＳ Ｐゴシック"), Utf8ToCp932("ＭＳ 明朝"),
                           Utf8ToCp932("標準明朝")};
};
const DefaultFaceNames& DefaultFaces() {
  static const DefaultFaceNames names;
  return names;
}

void ChooseDefaultFace() {
  if (FontSelectByName(DefaultFaces().first.c_str())) return;
  bool found = false;
  // The call stands before `|| found` so that every name is tried; the other way round, the first
  // hit would skip the rest.
  for (const std::string& name : DefaultFaces().others) found = FontSelectByName(name.c_str()) != 0 || found;
  if (found) return;
  // Without any of them, the face the system prefers for Japanese: face 0 may have no kana at all.
  char preferred[kFontNameSize];
  if (FontPreferredJapaneseFace(preferred)) FontSelectByName(preferred);
}

void ForgetSlotObjects(TextStyleSlot& s) {
  FontClose(s.font);
  s.font = nullptr;
  GlyphCacheFree(&s.glyph_cache);
  std::free(s.bits);
  s.bits = nullptr;
  s.bits_size = 0;
  s.side = 0;
  // No real setting equals -1, so the next glyph finds a difference and makes the font and bitmap
  // anew.
  s.last_size = s.last_line_advance = s.last_font_height = s.last_bold = s.last_face = -1;
}

}  // namespace

// The mask fits a count of 8 slots and must change with kTextStyleSlotCount.
TextStyleSlot& CurrentTextStyle() { return TextStyleSlots[FontTable.current_slot & 7]; }

int32_t FontSelectSlot(uint32_t slot) {
  if (slot < static_cast<uint32_t>(kTextStyleSlotCount)) FontTable.current_slot = slot;
  return 0;
}

int32_t FontSetSlotFace(int32_t face) {
  if (face < 0 || face >= FontTable.count) return 0;
  CurrentTextStyle().face = face;
  return 1;
}

int32_t FontSelectByName(const char* name) {
  for (int32_t i = 0; i < FontTable.count; ++i) {
    if (std::strcmp(FontTable.faces[i].name, name) == 0) {
      CurrentTextStyle().face = i;
      return 1;
    }
  }
  return 0;
}

const char* FontSlotFaceName() {
  const char* name = FontFaceNameAt(CurrentTextStyle().face);
  return name ? name : "";
}
int32_t FontSlotFaceIndex() { return CurrentTextStyle().face; }
uint8_t FontSlotIsProportional() {
  const int32_t face = CurrentTextStyle().face;
  return face >= 0 && face < FontTable.count ? FontTable.faces[face].pitch_flag : 0;
}
const char* FontFaceNameAt(int32_t face) {
  return face >= 0 && face < FontTable.count ? FontTable.faces[face].name : nullptr;
}
uint8_t FontScriptFlagAt(int32_t face) {
  return face >= 0 && face < FontTable.count ? FontTable.faces[face].script_flag : 1;
}
int32_t FontCount() { return FontTable.count; }

int EnumerateFonts() {
  const int32_t count = FontListFaces(nullptr, 0);
  // Stays 0 if the allocation below fails, so the face functions find no entries to read.
  FontTable.count = 0;
  if (count > 0) {
    FontTable.faces = static_cast<FontFaceEntry*>(std::calloc(static_cast<size_t>(count), sizeof(FontFaceEntry)));
    if (!FontTable.faces) return RaiseError(100010, 1);
    const int32_t listed = FontListFaces(FontTable.faces, count);
    // The faces are listed twice and the number may differ: 12 counted and 15 listed keeps 12, the
    // entries allocated.
    FontTable.count = listed < count ? listed : count;
  }
  for (uint32_t slot = 0; slot < static_cast<uint32_t>(kTextStyleSlotCount); ++slot) {
    // ChooseDefaultFace writes to the current slot, so each slot is selected in turn; face 0
    // remains where no default is found.
    FontSelectSlot(slot);
    TextStyleSlots[slot].face = 0;
    ChooseDefaultFace();
  }
  FontSelectSlot(0);
  return InitTextRendering();
}

int InitTextRendering() {
  FillGlyphTables();
  for (TextStyleSlot& s : TextStyleSlots) {
    s.size = 20;
    s.line_advance = 20;
    s.box_mode = 0;
    s.antialias = 1;
    s.bold = 0;
    s.colour = 0xFFFFFF;
    s.colour2 = 0xFFFFFF;
    ForgetSlotObjects(s);
  }
  return 0;
}

void ReleaseTextImageSlots() {
  for (TextStyleSlot& s : TextStyleSlots) ForgetSlotObjects(s);
}

void ResetFontTable() {
  // Comes first because clearing the slots below would lose the pointers to their objects.
  ReleaseTextImageSlots();
  std::free(FontTable.faces);
  FontTable = {};
  for (TextStyleSlot& s : TextStyleSlots) s = TextStyleSlot{};
}

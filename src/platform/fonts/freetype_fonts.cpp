// Fonts through fontconfig (the list of installed faces) and FreeType (one-bit glyphs).
//
// The face list stands in for a Windows font enumeration: every family name that converts exactly
// to Shift-JIS is one face, listed twice when the family covers Japanese (once for the Japanese
// script, once for the Western one) and once otherwise, sorted by name bytes and then script, so
// face numbers stay the same from run to run. A cell height h sizes a face as the Windows font
// mapper does: the em is h * unitsPerEm / (winAscent + winDescent) and the baseline lies at
// h * winAscent / (winAscent + winDescent).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <iconv.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fonts.h"

struct FontHandle {
  FT_Face face;
  bool embolden;     // no bold face of the family exists: the outline is made bold
  int32_t baseline;  // pixels from the cell's top
};

namespace {

struct FaceFile {
  std::string path;
  int index = 0;
  bool found = false;
  int weight_distance = 1 << 30;
};

struct Family {
  std::string name;  // Shift-JIS
  bool japanese = false;
  bool fixed = false;
  FaceFile regular;
  FaceFile bold;
};

struct ListedFace {
  size_t family;
  uint8_t script_flag;
};

struct FreetypeState {
  bool listed = false;
  FT_Library library = nullptr;
  std::vector<Family> families;
  std::vector<ListedFace> faces;
  iconv_t to_sjis = reinterpret_cast<iconv_t>(-1);
  iconv_t to_utf32 = reinterpret_cast<iconv_t>(-1);
};
FreetypeState State;

// Converts the whole of `in` with `cd` into `out` (capacity `cap`). The length written, or -1 when a
// character does not convert or the result does not fit.
int64_t ConvertExactly(iconv_t cd, const char* in, size_t in_length, char* out, size_t cap) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in);
  size_t src_left = in_length;
  char* dst = out;
  size_t dst_left = cap;
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) || src_left != 0) return -1;
  return static_cast<int64_t>(cap - dst_left);
}

bool Utf8NameToSjis(const char* utf8, std::string* out) {
  char buffer[kFontNameSize];
  const int64_t n = ConvertExactly(State.to_sjis, utf8, std::strlen(utf8), buffer, sizeof buffer - 1);
  if (n <= 0) return false;
  out->assign(buffer, static_cast<size_t>(n));
  return true;
}

void Consider(FaceFile* slot, const char* path, int index, int distance) {
  if (slot->found && slot->weight_distance <= distance) return;
  slot->path = path;
  slot->index = index;
  slot->found = true;
  slot->weight_distance = distance;
}

bool FreetypeReady() {
  if (State.library) return true;
  if (FT_Init_FreeType(&State.library) != 0) {
    State.library = nullptr;
    return false;
  }
  State.to_sjis = iconv_open("CP932", "UTF-8");
  State.to_utf32 = iconv_open("UTF-32LE", "CP932");
  return State.to_sjis != reinterpret_cast<iconv_t>(-1) && State.to_utf32 != reinterpret_cast<iconv_t>(-1);
}

// FreeType must accept the file, or the family is left out.
bool Loadable(const FaceFile& file) {
  FT_Face face = nullptr;
  if (FT_New_Face(State.library, file.path.c_str(), file.index, &face) != 0) return false;
  FT_Done_Face(face);
  return true;
}

void AddFont(FcPattern* font) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return;
  int index = 0, spacing = FC_PROPORTIONAL, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
  FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(font, FC_SLANT, 0, &slant);
  FcLangSet* langs = nullptr;
  const bool japanese = FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch &&
                        FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
  const bool fixed = spacing == FC_MONO || spacing == FC_CHARCELL || spacing == FC_DUAL;
  // Italic styles never stand for a family's upright faces.
  const int slant_penalty = slant == FC_SLANT_ROMAN ? 0 : 1000;
  FcChar8* family_name = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family_name) == FcResultMatch; ++i) {
    std::string name;
    if (!Utf8NameToSjis(reinterpret_cast<const char*>(family_name), &name)) continue;
    auto it =
        std::find_if(State.families.begin(), State.families.end(), [&](const Family& f) { return f.name == name; });
    if (it == State.families.end()) {
      State.families.push_back(Family{});
      it = State.families.end() - 1;
      it->name = name;
    }
    it->japanese = it->japanese || japanese;
    it->fixed = it->fixed || fixed;
    const char* path = reinterpret_cast<const char*>(file);
    if (weight >= FC_WEIGHT_BOLD) {
      Consider(&it->bold, path, index, std::abs(weight - FC_WEIGHT_BOLD) + slant_penalty);
    } else {
      Consider(&it->regular, path, index, std::abs(weight - FC_WEIGHT_REGULAR) + slant_penalty);
    }
  }
}

void ListOnce() {
  if (State.listed) return;
  State.listed = true;
  if (!FreetypeReady()) return;
  FcPattern* all = FcPatternCreate();
  FcObjectSet* wanted =
      FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_LANG, FC_SPACING, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* fonts = all && wanted ? FcFontList(nullptr, all, wanted) : nullptr;
  if (fonts) {
    for (int i = 0; i < fonts->nfont; ++i) AddFont(fonts->fonts[i]);
    FcFontSetDestroy(fonts);
  }
  if (wanted) FcObjectSetDestroy(wanted);
  if (all) FcPatternDestroy(all);
  for (Family& f : State.families) {
    // A family with only bold faces draws its normal weight from them too.
    if (!f.regular.found) f.regular = f.bold;
    if (f.bold.found && !Loadable(f.bold)) f.bold = FaceFile{};
  }
  std::vector<Family> usable;
  for (Family& f : State.families) {
    if (Loadable(f.regular)) usable.push_back(std::move(f));
  }
  State.families = std::move(usable);
  for (size_t i = 0; i < State.families.size(); ++i) {
    if (State.families[i].japanese) State.faces.push_back(ListedFace{i, 0});
    State.faces.push_back(ListedFace{i, 1});
  }
  std::sort(State.faces.begin(), State.faces.end(), [](const ListedFace& a, const ListedFace& b) {
    const int c = State.families[a.family].name.compare(State.families[b.family].name);
    return c != 0 ? c < 0 : a.script_flag < b.script_flag;
  });
}

int32_t ListFaces(void*, FontFaceEntry* out, int32_t capacity) {
  ListOnce();
  const int32_t count = static_cast<int32_t>(State.faces.size());
  for (int32_t i = 0; out && i < count && i < capacity; ++i) {
    const Family& f = State.families[State.faces[i].family];
    FontFaceEntry& e = out[i];
    std::memset(e.name, 0, sizeof e.name);
    std::memcpy(e.name, f.name.data(), std::min(f.name.size(), sizeof e.name - 1));
    e.script_flag = State.faces[i].script_flag;
    e.pitch_flag = f.fixed ? 0 : 1;
  }
  return count;
}

// The family fontconfig chooses for Japanese monospace text. Substitution is used only for this
// generic family: for a name look-up it answers any name with some font.
bool PreferredJapanese(void*, char* out) {
  ListOnce();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace:lang=ja"));
  if (!pattern) return false;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  bool found = false;
  FcChar8* family_name = nullptr;
  std::string name;
  if (FcPatternGetString(match, FC_FAMILY, 0, &family_name) == FcResultMatch &&
      Utf8NameToSjis(reinterpret_cast<const char*>(family_name), &name)) {
    std::memset(out, 0, kFontNameSize);
    std::memcpy(out, name.data(), std::min(name.size(), static_cast<size_t>(kFontNameSize - 1)));
    found = true;
  }
  FcPatternDestroy(match);
  return found;
}

// Sizes `face` for an em of `height` (26.6 pixels). A face refuses sizes it cannot draw: an em that
// rounds to no pixel (a face with a tall cell, at a cell of one or two pixels), a size that no strike
// of a bitmap face has. Every listed face must open, so it then takes the smallest size it supports:
// one pixel per em, or its smallest strike.
bool SizeFace(FT_Face face, int64_t height) {
  FT_Size_RequestRec request = {};
  request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
  request.height = static_cast<FT_Long>(height);
  if (height >= 1 && FT_Request_Size(face, &request) == 0) return true;
  if (FT_IS_SCALABLE(face)) {
    request.height = 64;
    return FT_Request_Size(face, &request) == 0;
  }
  int smallest = -1;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    if (smallest < 0 || face->available_sizes[i].height < face->available_sizes[smallest].height) smallest = i;
  }
  return smallest >= 0 && FT_Select_Size(face, smallest) == 0;
}

FontHandle* Open(void*, const char* name, int32_t cell_height, bool bold) {
  ListOnce();
  if (!State.library || cell_height < 1) return nullptr;
  auto it = std::find_if(State.families.begin(), State.families.end(), [&](const Family& f) { return f.name == name; });
  if (it == State.families.end()) return nullptr;
  const bool own_bold = bold && it->bold.found;
  const FaceFile& file = own_bold ? it->bold : it->regular;
  FT_Face face = nullptr;
  if (FT_New_Face(State.library, file.path.c_str(), file.index, &face) != 0) return nullptr;
  int64_t ascent = 0, descent = 0;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  }
  if (ascent + descent <= 0) {
    ascent = face->ascender;
    descent = -face->descender;
  }
  if (ascent + descent <= 0 || face->units_per_EM == 0) {
    ascent = face->units_per_EM ? face->units_per_EM : 1;
    descent = 0;
  }
  const int64_t cell = ascent + descent;
  if (!SizeFace(face, int64_t{cell_height} * 64 * face->units_per_EM / cell)) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto* handle = static_cast<FontHandle*>(std::malloc(sizeof(FontHandle)));
  if (!handle) {
    FT_Done_Face(face);
    return nullptr;
  }
  *handle = FontHandle{face, bold && !own_bold, static_cast<int32_t>((2 * cell_height * ascent + cell) / (2 * cell))};
  return handle;
}

void Close(void*, FontHandle* font) {
  FT_Done_Face(font->face);
  std::free(font);
}

// The code points of the characters that `length` Shift-JIS bytes convert to, into `out` (room for
// `length`). One engine character may hold two: its lead bytes include the half-width katakana, so
// "ｱｲ" or "ｱa" comes as one. A pair that names no character, and a lead byte without its second byte,
// give none; control characters give none either.
int32_t CodePoints(const uint8_t* bytes, int32_t length, uint32_t* out) {
  iconv(State.to_utf32, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  size_t src_left = static_cast<size_t>(length);
  uint8_t converted[16];
  char* dst = reinterpret_cast<char*>(converted);
  size_t dst_left = std::min<size_t>(sizeof converted, static_cast<size_t>(length) * 4);
  while (src_left > 0) {
    if (iconv(State.to_utf32, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1)) break;
    if (errno != EILSEQ) break;
    // The whole character is passed over: a double-byte lead takes its second byte with it.
    const uint8_t lead = static_cast<uint8_t>(*src);
    const size_t skip = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && src_left > 1 ? 2 : 1;
    src += skip;
    src_left -= skip;
  }
  int32_t count = 0;
  for (const uint8_t* p = converted; p + 4 <= reinterpret_cast<uint8_t*>(dst); p += 4) {
    const uint32_t code = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    if (code >= 0x20 && code != 0x7F) out[count++] = code;
  }
  return count;
}

// Draws the glyph of `code` with its origin `pen` pixels right of the cell's left edge; its advance in
// whole pixels (0 when the face has no glyph for it).
int32_t DrawGlyph(FontHandle* font, uint32_t code, int32_t pen, uint8_t* bits, int32_t side) {
  FT_Face face = font->face;
  const FT_UInt glyph = FT_Get_Char_Index(face, code);
  if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_TARGET_MONO) != 0) return 0;
  if (font->embolden) FT_GlyphSlot_Embolden(face->glyph);
  const int32_t advance = static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) return advance;
  const FT_Bitmap& b = face->glyph->bitmap;
  if (b.pixel_mode != FT_PIXEL_MODE_MONO) return advance;
  const int64_t left = int64_t{pen} + face->glyph->bitmap_left;
  const int32_t top = font->baseline - face->glyph->bitmap_top;
  const int32_t row_bytes = side / 8;
  const bool whole_rows = left >= 0 && left + b.width <= side;
  const uint32_t src_bytes = (b.width + 7) / 8;
  // The last source byte may carry bits past the width.
  const uint8_t last_mask = static_cast<uint8_t>(0xFF00u >> (b.width - (src_bytes - 1) * 8));
  for (uint32_t r = 0; r < b.rows; ++r) {
    const int64_t y = int64_t{top} + r;
    if (y < 0 || y >= side) continue;
    const uint8_t* src = b.buffer + static_cast<int64_t>(r) * b.pitch;
    uint8_t* dst = bits + y * row_bytes;
    if (whole_rows) {
      // Byte by byte: each source byte lands on at most two bytes of the row.
      const int64_t shift = left & 7;
      uint8_t* out = dst + (left >> 3);
      for (uint32_t i = 0; i < src_bytes; ++i) {
        const uint32_t ink = i + 1 == src_bytes ? (src[i] & last_mask) : src[i];
        if (ink == 0) continue;
        out[i] &= static_cast<uint8_t>(~(ink >> shift));
        // Bits that spill into the next byte lie inside the row, since the glyph's width does.
        const uint8_t spill = shift != 0 ? static_cast<uint8_t>(ink << (8 - shift)) : 0;
        if (spill != 0) out[i + 1] &= static_cast<uint8_t>(~spill);
      }
      continue;
    }
    for (uint32_t c = 0; c < b.width; ++c) {
      if (!(src[c >> 3] & (0x80u >> (c & 7)))) continue;
      const int64_t x = left + c;
      if (x < 0 || x >= side) continue;
      dst[x >> 3] &= static_cast<uint8_t>(~(0x80u >> (x & 7)));
    }
  }
  return advance;
}

// Every character the bytes convert to, left to right by glyph advance.
void Draw(void*, FontHandle* font, const uint8_t* bytes, int32_t length, uint8_t* bits, int32_t side) {
  if (length < 1 || length > 2) return;
  uint32_t codes[2];
  const int32_t count = CodePoints(bytes, length, codes);
  int32_t pen = 0;
  for (int32_t i = 0; i < count && pen < side; ++i) pen += DrawGlyph(font, codes[i], pen, bits, side);
}

const FontBackend kFreetype = {ListFaces, PreferredJapanese, Open, Close, Draw, nullptr};

}  // namespace

const FontBackend* FreetypeFontBackend() { return &kFreetype; }

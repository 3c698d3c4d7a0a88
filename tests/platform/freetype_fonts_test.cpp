// The fontconfig and FreeType font service with the IPA fonts as the only installed fonts: the face
// list, the preferred Japanese face and one-bit glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/text_sjis.h"
#include "support/test_fonts.h"

namespace {

class FreetypeFontsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseTestFontList();
    SetFontBackend(FreetypeFontBackend());
  }
  static void TearDownTestSuite() { SetFontBackend(nullptr); }

  static std::vector<FontFaceEntry> Faces() {
    std::vector<FontFaceEntry> faces(static_cast<size_t>(FontListFaces(nullptr, 0)));
    FontListFaces(faces.data(), static_cast<int32_t>(faces.size()));
    return faces;
  }

  // The glyph of `text` at cell height `cell` in a 64 x 64 bitmap: ink rows as strings of '#'/'.'.
  static std::vector<std::string> Glyph(const char* face, const std::string& text, int32_t cell, bool bold = false) {
    std::vector<uint8_t> bits(64 * 64 / 8, 0xFF);
    FontHandle* font = FontOpen(face, cell, bold);
    EXPECT_NE(font, nullptr) << face;
    FontDraw(font, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), bits.data(), 64);
    FontClose(font);
    std::vector<std::string> rows;
    for (int y = 0; y < 64; ++y) {
      std::string row;
      for (int x = 0; x < 64; ++x) row += (bits[y * 8 + x / 8] & (0x80 >> (x % 8))) ? '.' : '#';
      rows.push_back(row);
    }
    return rows;
  }
  static int Ink(const std::vector<std::string>& rows) {
    int n = 0;
    for (const std::string& r : rows) n += static_cast<int>(std::count(r.begin(), r.end(), '#'));
    return n;
  }
};

TEST_F(FreetypeFontsTest, ListsJapaneseFacesTwiceInByteOrderWithTheirPitch) {
  const std::vector<FontFaceEntry> faces = Faces();
  ASSERT_EQ(faces.size(), 16u);  // eight family names, all of them Japanese
  for (size_t i = 1; i < faces.size(); ++i) {
    const int c = std::strcmp(faces[i - 1].name, faces[i].name);
    EXPECT_TRUE(c < 0 || (c == 0 && faces[i - 1].script_flag < faces[i].script_flag)) << i;
  }
  auto find = [&](const std::string& name, uint8_t flag) -> const FontFaceEntry* {
    for (const FontFaceEntry& f : faces) {
      if (name == f.name && f.script_flag == flag) return &f;
    }
    return nullptr;
  };
  for (uint8_t flag : {0, 1}) {
    ASSERT_NE(find("IPAGothic", flag), nullptr);
    EXPECT_EQ(find("IPAGothic", flag)->pitch_flag, 0);
    ASSERT_NE(find("IPAPGothic", flag), nullptr);
    EXPECT_EQ(find("IPAPGothic", flag)->pitch_flag, 1);
  }
  // Japanese family names are listed in Shift-JIS.
  EXPECT_NE(find(Utf8ToCp932("IPAゴシック"), 0), nullptr);
  char preferred[kFontNameSize];
  ASSERT_TRUE(FontPreferredJapaneseFace(preferred));
  EXPECT_STREQ(preferred, "IPAGothic");
}

TEST_F(FreetypeFontsTest, DrawsOneAndTwoByteCharactersBelowTheCellTop) {
  const std::vector<std::string> a = Glyph("IPAGothic", "A", 20);
  const std::vector<std::string> kana = Glyph("IPAGothic", Utf8ToCp932("あ"), 20);
  const std::vector<std::string> half_kana = Glyph("IPAGothic", "\xB1", 20);  // ｱ
  EXPECT_GT(Ink(a), 10);
  EXPECT_GT(Ink(kana), 20);
  EXPECT_GT(Ink(half_kana), 5);
  // Everything lies inside the 20-pixel cell; 'A' stands on the baseline, above the descent.
  for (int y = 20; y < 64; ++y) EXPECT_EQ(a[y].find('#'), std::string::npos) << y;
  for (int y = 0; y < 64; ++y) EXPECT_LT(static_cast<int>(kana[y].rfind('#') + 1), 21) << y;
  EXPECT_EQ(a[18].find('#'), std::string::npos);
  // A bold glyph has more ink (IPA fonts have no bold face: the outline is made bold).
  EXPECT_GT(Ink(Glyph("IPAGothic", "A", 20, true)), Ink(a));
  // A larger cell draws a larger glyph.
  EXPECT_GT(Ink(Glyph("IPAGothic", "A", 40)), 2 * Ink(a));
}

// `right` laid over `left` from column `dx` on: the ink of both.
std::vector<std::string> Overlay(std::vector<std::string> left, const std::vector<std::string>& right, int dx) {
  for (size_t y = 0; y < left.size(); ++y) {
    for (int x = 0; x + dx < 64; ++x) {
      if (right[y][static_cast<size_t>(x)] == '#') left[y][static_cast<size_t>(x + dx)] = '#';
    }
  }
  return left;
}

TEST_F(FreetypeFontsTest, TwoBytesThatAreTwoCharactersDrawBothSideBySide) {
  // A half-width katakana byte is a lead byte to the engine, so it comes with the byte after it.
  const std::vector<std::string> ka = Glyph("IPAGothic", "\xB1", 20);  // ｱ
  struct Case {
    const char* what;
    std::string bytes;
    std::string second;  // the character after ｱ; empty: none is drawn
  } cases[] = {
      {"two half-width katakana", "\xB1\xB2", "\xB2"},
      {"katakana and a letter", "\xB1\x61", "a"},
      {"katakana and a control byte", "\xB1\x01", ""},
      {"katakana and a lone lead byte", "\xB1\x81", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> both = Glyph("IPAGothic", c.bytes, 20);
    if (c.second.empty()) {
      EXPECT_EQ(both, ka);
      continue;
    }
    // The second glyph stands one half-width advance to the right of the first.
    const std::vector<std::string> second = Glyph("IPAGothic", c.second, 20);
    ASSERT_GT(Ink(second), 5);
    EXPECT_EQ(both, Overlay(ka, second, 10));
  }
}

TEST_F(FreetypeFontsTest, ControlAndUnmappableBytesAndUnknownFacesDrawNothing) {
  EXPECT_EQ(Ink(Glyph("IPAGothic", "\x01", 20)), 0);
  EXPECT_EQ(Ink(Glyph("IPAGothic", " ", 20)), 0);
  EXPECT_EQ(Ink(Glyph("IPAGothic", "\x85\x40", 20)), 0);  // no character has this code
  EXPECT_EQ(Ink(Glyph("IPAGothic", "\xA0", 20)), 0);
  // Names are never matched by substitution.
  EXPECT_EQ(FontOpen("No Such Face", 20, false), nullptr);
  EXPECT_EQ(FontOpen("IPAGothic", 0, false), nullptr);
}

}  // namespace

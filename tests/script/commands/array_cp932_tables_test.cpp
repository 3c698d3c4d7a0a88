// The code page 932 case and width tables checked against iconv: each pair must decode to the same
// letter in its two cases, or to a character and its full-width form.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "script/commands/sjis_tables.h"

namespace {

// One character as UTF-32 through iconv, or 0 when it does not decode to exactly one.
char32_t Decode(const std::string& sjis) {
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char32_t out[4] = {};
  char* ip = const_cast<char*>(sjis.data());
  size_t il = sjis.size();
  char* op = reinterpret_cast<char*>(out);
  size_t ol = sizeof out;
  const size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || il != 0 || ol != sizeof out - 4) return 0;
  return out[0];
}

std::string Byte(uint8_t b) { return std::string(1, static_cast<char>(b)); }
std::string Pair(uint16_t c) { return std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)}; }

// The full-width form of a half-width character, by Unicode's halfwidth and fullwidth forms.
char32_t Wide(char32_t u) {
  if (u == U' ') return U'\u3000';
  if (u >= 0x21 && u <= 0x7E) return u + 0xFEE0;
  // Half-width katakana and signs, U+FF61..U+FF9F, against their wide forms (the two sound marks
  // as the spacing marks that code page 932 holds).
  static const char32_t kKana[] =
      U"\u3002\u300C\u300D\u3001\u30FB\u30F2\u30A1\u30A3\u30A5\u30A7\u30A9\u30E3\u30E5\u30E7\u30C3"
      U"\u30FC\u30A2\u30A4\u30A6\u30A8\u30AA\u30AB\u30AD\u30AF\u30B1\u30B3\u30B5\u30B7\u30B9\u30BB"
      U"\u30BD\u30BF\u30C1\u30C4\u30C6\u30C8\u30CA\u30CB\u30CC\u30CD\u30CE\u30CF\u30D2\u30D5\u30D8"
      U"\u30DB\u30DE\u30DF\u30E0\u30E1\u30E2\u30E4\u30E6\u30E8\u30E9\u30EA\u30EB\u30EC\u30ED\u30EF"
      U"\u30F3\u309B\u309C";
  if (u >= 0xFF61 && u <= 0xFF9F) return kKana[u - 0xFF61];
  return 0;
}

TEST(Cp932Tables, WidthPairsAgreeWithIconv) {
  int pairs = 0;
  for (int b = 0; b < 256; ++b) {
    const uint16_t full = Cp932FullWidthOf(static_cast<uint8_t>(b));
    const char32_t narrow = b < 0x80 || (b >= 0xA1 && b <= 0xDF) ? Decode(Byte(static_cast<uint8_t>(b))) : 0;
    const char32_t want = Wide(narrow);
    if (full == 0) {
      EXPECT_EQ(want, 0u) << "byte " << b << " has a full-width form";
      continue;
    }
    ++pairs;
    EXPECT_EQ(Decode(Pair(full)), want) << "byte " << b;
    EXPECT_EQ(Cp932HalfWidthOf(full), b) << "byte " << b;
  }
  EXPECT_EQ(pairs, 95 + 63);
  // Every double-byte character that decodes to one of those wide forms maps back to its byte,
  // including the second encodings of the quotes.
  int back = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsCp932LeadByte(static_cast<uint8_t>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
      const char32_t u = Decode(Pair(code));
      const uint8_t half = Cp932HalfWidthOf(code);
      if (half == 0) continue;
      ++back;
      EXPECT_EQ(Wide(Decode(Byte(half))), u) << std::hex << code;
    }
  }
  EXPECT_EQ(back, 160);
}

TEST(Cp932Tables, CaseAgreesWithIconv) {
  int letters = 0;
  for (int lead = 0; lead <= 0xFC; ++lead) {
    for (int trail = lead == 0 ? 0x20 : 0x40; trail <= (lead == 0 ? 0x7E : 0xFC); ++trail) {
      if (lead != 0 && !IsCp932LeadByte(static_cast<uint8_t>(lead))) break;
      const uint16_t c = static_cast<uint16_t>(lead << 8 | trail);
      const std::string text = lead == 0 ? Byte(static_cast<uint8_t>(trail)) : Pair(c);
      const char32_t u = Decode(text);
      const uint16_t up = Cp932UpperOf(c);
      const uint16_t down = Cp932LowerOf(c);
      const bool latin_lower = (u >= U'a' && u <= U'z') || (u >= U'\uFF41' && u <= U'\uFF5A');
      const bool latin_upper = (u >= U'A' && u <= U'Z') || (u >= U'\uFF21' && u <= U'\uFF3A');
      if (latin_lower) {
        ++letters;
        EXPECT_EQ(Decode(up < 0x100 ? Byte(static_cast<uint8_t>(up)) : Pair(up)), u - 0x20) << std::hex << c;
      } else {
        EXPECT_EQ(up, c) << std::hex << c;
      }
      if (latin_upper) {
        EXPECT_EQ(Decode(down < 0x100 ? Byte(static_cast<uint8_t>(down)) : Pair(down)), u + 0x20) << std::hex << c;
      } else {
        EXPECT_EQ(down, c) << std::hex << c;
      }
    }
  }
  EXPECT_EQ(letters, 52);
}

TEST(Cp932Tables, TextConversions) {
  struct Case {
    const char* in;
    const char* full;
    const char* half;
    const char* upper;
    const char* lower;
  };
  // "Ab1 ｶ" / "ＡＢａｂ" / "あ" and a lead byte at the end.
  const Case cases[] = {
      {"Ab1 \xB6", "\x82\x60\x82\x82\x82\x50\x81\x40\x83\x4A", "Ab1 \xB6", "AB1 \xB6", "ab1 \xB6"},
      {"\x82\x60\x82\x81", "\x82\x60\x82\x81", "Aa", "\x82\x60\x82\x60", "\x82\x81\x82\x81"},
      {"\x82\xA0z", "\x82\xA0\x82\x9A", "\x82\xA0z", "\x82\xA0Z", "\x82\xA0z"},
      {"a\x82", "\x82\x81\x82", "a\x82", "A\x82", "a\x82"},
  };
  for (const Case& c : cases) {
    char out[64];
    EXPECT_EQ(Cp932ToFullWidth(c.in, out), std::strlen(c.full));
    EXPECT_STREQ(out, c.full) << c.in;
    EXPECT_EQ(Cp932ToHalfWidth(c.in, out), std::strlen(c.half));
    EXPECT_STREQ(out, c.half) << c.in;
    std::strcpy(out, c.in);
    Cp932UpperText(out);
    EXPECT_STREQ(out, c.upper) << c.in;
    std::strcpy(out, c.in);
    Cp932LowerText(out);
    EXPECT_STREQ(out, c.lower) << c.in;
  }
}

}  // namespace

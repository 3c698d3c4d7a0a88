// CRC-32, the pack name-length map and script key, and the Shift-JIS-aware lower-casing of names.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "script/data/crc32.h"
#include "script/data/fixed_values.h"
#include "script/data/named_file.h"
#include "script/data/pack_keys.h"
#include "script/data/sjis_case.h"
#include "support/writer/pack_writer.h"

// Checks each helper against results worked out elsewhere: fixed values, zlib's CRC, and the pack
// writer's own coding of name lengths. The map and key tests first call InitPackNameTableAndKey,
// because it fills the global tables they then read. The CRC and case tests need no such call and
// compare plain inputs with outputs.
TEST(Crc32, KnownValues) {
  EXPECT_EQ(Crc32("abc", 3), 0x352441C2u);
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32("", 0), 0u);
}

TEST(Crc32, MatchesZlibAtEveryLengthAndAlignment) {
  std::mt19937 rng(7);
  std::vector<uint8_t> data(300);
  for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
  for (size_t start = 0; start < 8; ++start) {
    // The step is 1 up to length 16 and then grows (16, 18, 20 and on), so short lengths are all
    // tried and longer ones sampled.
    for (size_t n = 0; start + n <= data.size(); n += 1 + n / 16) {
      ASSERT_EQ(Crc32(data.data() + start, n), crc32(0, data.data() + start, n)) << start << " " << n;
    }
  }
}

TEST(PackKeys, NameLengthMapIsTheSwappedIdentity) {
  ASSERT_EQ(InitPackNameTableAndKey(), 0);
  // Counting how often each value occurs proves that no two coded lengths share a meaning.
  std::vector<int> seen(256, 0);
  for (int i = 0; i < 256; ++i) ++seen[PackNameLengthMap[i]];
  for (int i = 0; i < 256; ++i) EXPECT_EQ(seen[i], 1) << i;
  EXPECT_EQ(PackNameLengthMap[3], 200);
  EXPECT_EQ(PackNameLengthMap[200], 3);
  EXPECT_EQ(PackNameLengthMap[1], 1);
  // The writer codes every length so that the engine maps it back.
  for (int n = 0; n < 256; ++n) EXPECT_EQ(PackNameLengthMap[255 - kxw::CodedNameLength(uint8_t(n))], n);
}

TEST(PackKeys, ScriptKeyIsTheTextsCrcMostSignificantFirst) {
  ASSERT_EQ(InitPackNameTableAndKey(), 0);
  const uint32_t crc = static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(kScriptSectionKeyText), std::strlen(kScriptSectionKeyText)));
  // A CRC of 0x11223344 would give the key bytes 11, 22, 33, 44, whatever the host's byte order.
  EXPECT_EQ(ScriptSectionKey[0], crc >> 24);
  EXPECT_EQ(ScriptSectionKey[1], (crc >> 16) & 0xFF);
  EXPECT_EQ(ScriptSectionKey[2], (crc >> 8) & 0xFF);
  EXPECT_EQ(ScriptSectionKey[3], crc & 0xFF);
}

TEST(ToLowerSjis, LeavesTwoByteCharactersAlone) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"ABC\x82\x41", "abc\x82\x41"},  // second byte 0x41 is not 'A'
      {"Img\\BG\x83\x5A.PNG", "img\\bg\x83\x5a.png"},
      {"\x81\x5A"
       "Z",
       "\x81\x5A"
       "z"},
      {"AB\x82", "ab\x82"},  // a lone lead byte before the end stops the walk
      {"", ""},
  };
  for (const Case& c : cases) {
    // ToLowerSjis changes its text in place, so it gets a copy and c.in stays intact for
    // LowerSjis.
    std::string s = c.in;
    ToLowerSjis(s.data());
    EXPECT_EQ(s, c.out) << c.in;
    EXPECT_EQ(LowerSjis(c.in.data(), c.in.size()), c.out) << c.in;
  }
}

TEST(SjisEqualNoCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(SjisEqualNoCase("BG\\A.PNG", 8, "bg\\a.png", 8));
  // The second bytes differ by 0x20, just as 'A' and 'a' do, so folding byte by byte would wrongly
  // call these equal.
  EXPECT_FALSE(SjisEqualNoCase("\x82\x41", 2, "\x82\x61", 2));
  EXPECT_TRUE(SjisEqualNoCase("\x82\x41X", 3, "\x82\x41x", 3));
  EXPECT_FALSE(SjisEqualNoCase("ab", 2, "abc", 3));
}

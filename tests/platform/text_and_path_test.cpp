#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host_path.h"
#include "platform/text_sjis.h"

namespace {

TEST(TextSjis, Cp932Mapping) {
  // CP932, not plain Shift-JIS: 0x5C is a backslash, 0x8740 circled one, 0x8160 full-width tilde.
  EXPECT_EQ(Cp932ToUtf8("\x5C"), "\\");
  EXPECT_EQ(Cp932ToUtf8("\x87\x40"), "\u2460");
  EXPECT_EQ(Cp932ToUtf8("\x81\x60"), "\uFF5E");
  EXPECT_EQ(Utf8ToCp932("メモリ"), "\x83\x81\x83\x82\x83\x8A");
  EXPECT_EQ(Cp932ToUtf8(Utf8ToCp932("終了します。よろしいですか？")), "終了します。よろしいですか？");
}

TEST(TextSjis, BadInputIsReplacedOrDropped) {
  EXPECT_EQ(Cp932ToUtf8("ab\x83"), "ab");               // a lone lead byte at the end is dropped
  EXPECT_EQ(Cp932ToUtf8("a\x85\x40z"), "a?z");          // unmapped two-byte character
  EXPECT_EQ(Utf8ToCp932("a\xF0\x9F\x98\x80z"), "a?z");  // no CP932 form
  EXPECT_EQ(Utf8ToCp932("a\xFFz"), "a?z");              // not UTF-8 at all
}

TEST(HostPath, CaseInsensitiveComponentsAndBackslashes) {
  char tmpl[] = "/tmp/kx_hostpath_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string root = tmpl;
  ASSERT_EQ(mkdir((root + "/ChBin").c_str(), 0755), 0);
  FILE* f = std::fopen((root + "/ChBin/KXC.kxb").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // A Shift-JIS name whose second byte is 0x5C stays one character.
  std::string sjis_dir = Utf8ToCp932("表");  // 0x95 0x5C
  ASSERT_EQ(sjis_dir, "\x95\x5C");
  ASSERT_EQ(mkdir((root + "/表").c_str(), 0755), 0);

  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(root.c_str()), 0);
  std::string out;
  EXPECT_TRUE(HostPath("chbin\\kxc.kxb", &out));
  EXPECT_EQ(out, "ChBin/KXC.kxb");
  EXPECT_TRUE(HostPath((sjis_dir + "\\new.txt").c_str(), &out));
  EXPECT_EQ(out, "表/new.txt");
  EXPECT_TRUE(HostPath("chbin\\missing.kxb", &out));
  EXPECT_EQ(out, "ChBin/missing.kxb");
  EXPECT_TRUE(HostPath((root + "/chbin/kxc.kxb").c_str(), &out));
  EXPECT_EQ(out, root + "/ChBin/KXC.kxb");
  // A file created after the listing was cached is still found.
  f = std::fopen((root + "/ChBin/Late.KXB").c_str(), "wb");
  std::fclose(f);
  EXPECT_TRUE(HostPath("chbin\\late.kxb", &out));
  EXPECT_EQ(out, "ChBin/Late.KXB");
  EXPECT_FALSE(HostPath(nullptr, &out));
  ASSERT_EQ(chdir(old), 0);
  std::system(("rm -rf " + root).c_str());
}

}  // namespace

// The registry file's parser: sections, escapes, default values, dword and hex data, names matched
// without ASCII case (but Shift-JIS second bytes exactly), buffers too small, and the file backend.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/host_path.h"
#include "platform/registry.h"
#include "platform/registry_file.h"
#include "support/odd_files.h"
#include "support/test_folder.h"
#include "support/writer/registry_writer.h"

namespace {

const char kText[] =
    "REGEDIT4\r\n"
    "\r\n"
    "; a comment line\r\n"
    "[HKEY_CURRENT_USER\\Software\\Game]\r\n"
    "\"Name\"=\"a \\\"quoted\\\" \\\\ text\"\r\n"
    "@=\"the default\"\r\n"
    "\"Count\"=dword:0000002a\r\n"
    "\"Blob\"=hex:41,42,\\\r\n"
    "  43,44\r\n"
    "\"Bad\"=hex:4g\r\n"
    "\"Open\"=\"no closing quote\r\n"
    "\"Twice\"=\"first\"\r\n"
    "\"Twice\"=\"second\"\r\n"
    "[HKEY_CURRENT_USER\\Software\\\x83\x41]\n"
    "\"Kana\"=\"upper\"\n"
    "[HKEY_CURRENT_USER\\Software\\\x83\x61]\n"
    "\"Kana\"=\"lower\"\n"
    "[HKEY_CURRENT_USER\\Software\\Empty]\n"
    "\"\"=\"empty name\"\n"
    "[-HKEY_CURRENT_USER\\Software\\Gone]\n"
    "\"Ghost\"=\"deleted key\"\n";

struct Lookup {
  int result;
  std::string value;
};

Lookup Read(const char* key, const char* name, uint32_t size = 64) {
  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  const int r = RegistryFileLookup(kText, sizeof kText - 1, key, name, buffer, size);
  return {r, std::string(buffer, std::strlen(buffer))};
}

TEST(RegistryFileTest, ValuesByKeyAndName) {
  const char* game = "HKEY_CURRENT_USER\\Software\\Game";
  struct Case {
    const char* key;
    const char* name;
    int result;
    const char* value;
  };
  const Case cases[] = {
      {game, "Name", 0, "a \"quoted\" \\ text"},
      {"hkey_current_user\\SOFTWARE\\game", "name", 0, "a \"quoted\" \\ text"},
      {game, nullptr, 0, "the default"},
      // The default value is the value with the empty name: @= and ""= write it, both reads give it.
      {game, "", 0, "the default"},
      {"HKEY_CURRENT_USER\\Software\\Empty", nullptr, 0, "empty name"},
      {"HKEY_CURRENT_USER\\Software\\Empty", "", 0, "empty name"},
      {game, "Count", 0, "*"},  // 0x2a, then three zero bytes
      {game, "Blob", 0, "ABCD"},
      {game, "Bad", -1, ""},
      {game, "Open", -1, ""},
      {game, "Twice", 0, "second"},
      {game, "Missing", -1, ""},
      {"HKEY_CURRENT_USER\\Software", "Name", -1, ""},
      // The second byte of a two-byte character is no letter to fold.
      {"HKEY_CURRENT_USER\\Software\\\x83\x41", "Kana", 0, "upper"},
      {"HKEY_CURRENT_USER\\Software\\\x83\x61", "Kana", 0, "lower"},
      {"HKEY_CURRENT_USER\\Software\\Gone", "Ghost", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + (c.name ? c.name : "@"));
    const Lookup l = Read(c.key, c.name);
    EXPECT_EQ(l.result, c.result);
    EXPECT_EQ(l.value, c.value);
  }
}

// A game's file is outside input: whatever it holds, its parsed form holds a small multiple of its
// size, nothing for a line that holds no value, and the key of many values once.
TEST(RegistryFileTest, ParsedFormStaysWithinASmallMultipleOfTheFile) {
  constexpr size_t kLines = 1 << 16;
  auto repeat = [](const std::string& part, size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i) out += part;
    return out;
  };
  const std::string long_key = "HKEY_CURRENT_USER\\" + std::string(1 << 16, 'k');
  const std::string last = "[HKEY_CURRENT_USER\\Last]\n\"v\"=\"end\"";
  struct Case {
    const char* what;
    std::string text;
    bool holds_nothing;  // apart from the last value
  };
  const Case cases[] = {
      {"line ends", repeat("\n", kLines) + last, true},
      {"CR LF line ends", repeat("\r\n", kLines) + last, true},
      {"blank lines", repeat(" \t \r\n", kLines) + last, true},
      {"continued empty lines", repeat("\\\n", kLines) + "\n" + last, true},
      {"key headers alone", repeat("[HKEY_CURRENT_USER\\K]\n", kLines) + last, true},
      {"comments", repeat(";\n", kLines) + last, true},
      {"empty values under one long key", "[" + long_key + "]\n" + repeat("@=\"\"\n", kLines) + last, false},
      {"one key after another", repeat("[k]\n@=\"\"\n", kLines) + last, false},
      {"one hex value over many lines", "[k]\n\"h\"=hex:" + repeat("0,\\\n", kLines) + "0\n" + last, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegistryFile file;
    ParseRegistryFile(c.text.data(), c.text.size(), &file);
    EXPECT_LE(RegistryFileHeldBytes(file), 4 * c.text.size());
    if (c.holds_nothing) {
      EXPECT_EQ(file.values.size(), 1u);
      EXPECT_EQ(file.keys.size(), 1u);
      EXPECT_LE(RegistryFileHeldBytes(file), 64u);
    }
    char buffer[8];
    ASSERT_EQ(RegistryFileRead(file, "HKEY_CURRENT_USER\\Last", "V", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "end");
  }
}

TEST(RegistryFileTest, AValueThatDoesNotFitFailsAndTheBufferStaysTerminated) {
  const char* game = "HKEY_CURRENT_USER\\Software\\Game";
  // "the default" is 11 bytes: 12 with its NUL fit, 11 do not.
  EXPECT_EQ(Read(game, nullptr, 12).result, 0);
  const Lookup small = Read(game, nullptr, 11);
  EXPECT_EQ(small.result, -1);
  EXPECT_EQ(small.value, "");
  // Four data bytes and the NUL.
  EXPECT_EQ(Read(game, "Blob", 5).value, "ABCD");
  EXPECT_EQ(Read(game, "Blob", 4).result, -1);
  char one = 'x';
  EXPECT_EQ(RegistryFileLookup(kText, sizeof kText - 1, game, "Name", &one, 0), -1);
  EXPECT_EQ(one, 'x');
}

TEST(RegistryFileTest, WriterOutputReadsBack) {
  using kxw::RegistryValueSpec;
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<uint8_t>('a' + i % 26));
  const std::string text = kxw::RegistryFileText({
      {RegistryValueSpec::kText, "HKEY_LOCAL_MACHINE\\A", "q", "x\\\"y\x82\x5c", 0, {}},
      {RegistryValueSpec::kHex, "HKEY_LOCAL_MACHINE\\A", "long", "", 0, bytes},
      {RegistryValueSpec::kDword, "HKEY_LOCAL_MACHINE\\B", "", "", 0x00636261, {}},
  });
  char buffer[64];
  ASSERT_EQ(RegistryFileLookup(text.data(), uint32_t(text.size()), "HKEY_LOCAL_MACHINE\\A", "q", buffer, 64), 0);
  EXPECT_EQ(std::string(buffer), "x\\\"y\x82\x5c");
  ASSERT_EQ(RegistryFileLookup(text.data(), uint32_t(text.size()), "HKEY_LOCAL_MACHINE\\A", "long", buffer, 64), 0);
  EXPECT_EQ(std::string(buffer), std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(RegistryFileLookup(text.data(), uint32_t(text.size()), "HKEY_LOCAL_MACHINE\\B", nullptr, buffer, 64), 0);
  EXPECT_EQ(std::string(buffer), "abc");
}

TEST(RegistryFileTest, TheFileInTheGameFolderIsReadOnceAndLeftAsItIs) {
  std::string folder, old_cwd;
  ASSERT_TRUE(MakeTestFolder("kx_reg_", &folder, &old_cwd));
  std::filesystem::current_path(folder);
  {
    FILE* f = std::fopen("kxreg.reg", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(kText, 1, sizeof kText - 1, f);
    std::fclose(f);
  }
  SetRegistryBackend(nullptr);
  char buffer[64];
  ASSERT_EQ(RegistryReadValue("HKEY_CURRENT_USER\\Software\\Game", "Twice", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "second");
  // Read once: a changed file is not read again during the run.
  std::remove("kxreg.reg");
  EXPECT_EQ(RegistryReadValue("HKEY_CURRENT_USER\\Software\\Game", "Twice", buffer, sizeof buffer), 0);
  EXPECT_EQ(RegistryReadValue("HKEY_CURRENT_USER\\Software\\Game", "None", buffer, sizeof buffer), -1);
  EXPECT_STREQ(buffer, "");
  RemoveTestFolder(folder, old_cwd);
}

// kxreg.reg shipped as a link leading out, a FIFO or a device is no registry file: nothing is read
// from it and nothing waits on it. Each read runs in a child (the file is read once per process); a
// child that blocks is ended by its guard and fails the case.
TEST(RegistryFileTest, ARegistryFileThatIsNoPlainFileOfTheGameReadsAsMissing) {
  std::string folder, old_cwd;
  ASSERT_TRUE(MakeTestFolder("kx_reg_odd_", &folder, &old_cwd));
  const std::string game = folder + "/game";
  ASSERT_TRUE(std::filesystem::create_directory(game));
  {
    FILE* f = std::fopen((folder + "/outside.reg").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(kText, 1, sizeof kText - 1, f);
    std::fclose(f);
  }
  // 0: no value; 1: the value was read; 2: the read failed otherwise.
  auto read_in_game = [&] {
    if (chdir(game.c_str()) != 0) return 2;
    SetWriteRoots({game});
    SetReadRoots({});
    SetRegistryBackend(nullptr);
    char buffer[64];
    const int r = RegistryReadValue("HKEY_CURRENT_USER\\Software\\Game", "Twice", buffer, sizeof buffer);
    return r == -1 && buffer[0] == '\0' ? 0 : r == 0 ? 1 : 2;
  };
  const std::string path = game + "/kxreg.reg";
  for (const OddFileCase& c : kOddFiles) {
    std::remove(path.c_str());
    if (!MakeOddFile(c.kind, path, folder + "/outside.reg")) {
      EXPECT_EQ(c.kind, OddFile::kDevice) << c.what;  // only a device may need rights the test lacks
      continue;
    }
    EXPECT_EQ(RunGuarded(read_in_game), 0) << c.what;
  }
  // The same file shipped in the game reads.
  std::remove(path.c_str());
  std::filesystem::copy_file(folder + "/outside.reg", path);
  EXPECT_EQ(RunGuarded(read_in_game), 1);
  RemoveTestFolder(folder, old_cwd);
}

}  // namespace

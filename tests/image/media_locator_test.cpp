// The media file locator: the names it tries, in which order, and which source wins.
#include "image/media_locator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "script/data/compiler_file_table.h"
#include "script/data/pack_file.h"
#include "script/data/pack_fixture.h"
#include "script/data/runtime_file_lists.h"
#include "script/vm/compiled_files.h"

namespace {

struct Located {
  int result;
  std::string name;
  FileSource source;
};

class MediaLocatorTest : public PackFolderTest {
 protected:
  void SetUp() override {
    PackFolderTest::SetUp();
    SetOrders({1, 2, 3, 4}, {1, 2});
  }
  void TearDown() override {
    ResetEngineConfig();
    PackFolderTest::TearDown();
  }

  static void SetOrders(std::vector<uint8_t> image, std::vector<uint8_t> sound) {
    std::memset(EngineConfig.image_ext_order, 0, sizeof EngineConfig.image_ext_order);
    std::memset(EngineConfig.sound_ext_order, 0, sizeof EngineConfig.sound_ext_order);
    std::memcpy(EngineConfig.image_ext_order, image.data(), image.size());
    std::memcpy(EngineConfig.sound_ext_order, sound.data(), sound.size());
  }

  static Located Locate(const std::string& name, uint8_t kind = kMediaImage) {
    Located l{};
    char found[kMediaNameSize];
    std::memset(found, 'x', sizeof found);
    l.result = LocateMediaFile(&l.source, found, name.c_str(), kind);
    l.name = found;
    return l;
  }

  static void AddRuntimeEntry(int list, const std::string& name, uint32_t type) {
    RuntimeFileList& l = RuntimeFileLists[list];
    char* copy = static_cast<char*>(std::calloc(kRuntimeListNameSize, 1));
    std::memcpy(copy, name.data(), name.size());
    l.name[l.count] = copy;
    l.type[l.count] = type;
    l.size[l.count] = 0;
    l.data[l.count] = nullptr;
    ++l.count;
  }
};

TEST_F(MediaLocatorTest, CandidatesFollowTheConfiguredOrder) {
  struct Case {
    std::vector<uint8_t> image_order, sound_order;
    std::vector<std::string> files;  // host paths written before the look-up
    std::string name;
    uint8_t kind;
    int result;
    std::string found;  // the name found, or the last one tried
    uint8_t type;
  };
  const Case cases[] = {
      // Only .png and .jpg are tried: a .bmp of the same name is never seen.
      {{1, 3, 0, 0}, {1, 2}, {"bg/title.bmp"}, "BG/Title", kMediaImage, 1, "bg\\title.jpg", 0},
      {{1, 3, 0, 0}, {1, 2}, {"bg/title.jpg", "bg/title.bmp"}, "BG/Title", kMediaImage, 0, "bg\\title.jpg", 3},
      {{3, 1, 0, 0}, {1, 2}, {"bg/title.jpg", "bg/title.png"}, "bg/title", kMediaImage, 0, "bg\\title.jpg", 3},
      // A known extension is the only candidate, whatever the order says.
      {{1, 0, 0, 0}, {1, 2}, {"bg/title.png"}, "bg/title.PNG", kMediaImage, 0, "bg\\title.png", 2},
      {{1, 0, 0, 0}, {1, 2}, {"bg/title.bmp.png"}, "bg/title.bmp", kMediaImage, 1, "bg\\title.bmp", 0},
      // jpeg is no known extension: extensions are appended to it.
      {{1, 2, 3, 4}, {1, 2}, {"face.jpeg"}, "face.jpeg", kMediaImage, 1, "face.jpeg.gif", 0},
      {{1, 2, 3, 4}, {1, 2}, {"face.jpeg", "face.jpeg.bmp"}, "face.jpeg", kMediaImage, 0, "face.jpeg.bmp", 1},
      // Order bytes outside 1..4 are skipped; only the first four count.
      {{0, 9, 4, 0, 2}, {1, 2}, {"a.gif", "a.bmp"}, "a", kMediaImage, 0, "a.gif", 4},
      {{0, 0, 0, 0, 2}, {1, 2}, {"a.bmp"}, "a", kMediaImage, 1, "", 0},
      // Sounds: .wav and .ogg, first two order bytes.
      {{1, 2, 3, 4}, {2, 1}, {"se/01.ogg", "se/01.wav"}, "se/01", kMediaSound, 0, "se\\01.wav", 5},
      {{1, 2, 3, 4}, {2, 1}, {"se/01.ogg"}, "se/01", kMediaSound, 0, "se\\01.ogg", 6},
      {{1, 2, 3, 4}, {1, 0, 2}, {"se/01.wav"}, "se/01", kMediaSound, 1, "se\\01.ogg", 0},
      {{1, 2, 3, 4}, {1, 2}, {"se/01.png.ogg"}, "se/01.png", kMediaSound, 0, "se\\01.png.ogg", 6},
      // The name is normalised as an object path from an empty folder.
      {{1, 2, 3, 4}, {1, 2}, {"img/b.png"}, ":img/./x/../b", kMediaImage, 0, "img\\b.png", 2},
      {{1, 2, 3, 4}, {1, 2}, {"my pic.png"}, "My Pic", kMediaImage, 0, "my pic.png", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " -> " + c.found);
    std::filesystem::remove_all(dir_ + "/bg");
    for (const char* f : {"a.gif", "a.bmp", "face.jpeg", "face.jpeg.bmp"}) std::filesystem::remove(dir_ + "/" + f);
    std::filesystem::remove_all(dir_ + "/se");
    for (const std::string& f : c.files) WriteBytes(f, Bytes("x"));
    SetOrders(c.image_order, c.sound_order);
    const Located l = Locate(c.name, c.kind);
    EXPECT_EQ(l.result, c.result);
    EXPECT_EQ(l.name, c.found);
    if (c.result == 0) {
      EXPECT_EQ(l.source.kind, kSourceLoose);
      EXPECT_EQ(l.source.file_type, c.type);
    }
  }
}

TEST_F(MediaLocatorTest, SecondByteSlashOfATwoByteCharacterStays) {
  // 0x81 0x2F is one character: its second byte is no separator.
  const std::string name = std::string("Dir/A\x81/b");
  AddRuntimeEntry(0, "dir\\a\x81/b.png", 2);
  const Located l = Locate(name);
  ASSERT_EQ(l.result, 0);
  EXPECT_EQ(l.name, "dir\\a\x81/b.png");
  EXPECT_EQ(l.source.kind, kSourceRuntimeList);
  // The second byte 'B' of a two-byte character is not lower-cased.
  AddRuntimeEntry(1,
                  "\x83"
                  "B.png",
                  4);
  EXPECT_EQ(Locate("\x83"
                   "B")
                .result,
            0);
  EXPECT_EQ(Locate("\x83"
                   "B")
                .source.list_number,
            1u);
}

TEST_F(MediaLocatorTest, RuntimeListsWinThenCompilerListThenLooseFilesThenPacks) {
  WritePack("data.kxp", {{"pic.png", Bytes("pack"), false, true, 2}, {"only.png", Bytes("pack"), false, true, 2}});
  ASSERT_EQ(BuildPackDirectory(), 0);
  WriteBytes("pic.png", Bytes("loose"));
  WriteBytes("loose.png", Bytes("loose"));

  EXPECT_EQ(Locate("pic").source.kind, kSourceLoose);
  EXPECT_EQ(Locate("only").source.kind, kSourcePack);
  EXPECT_EQ(Locate("only").source.file_type, 2);
  EXPECT_EQ(Locate("loose").source.kind, kSourceLoose);

  static const char kCompilerName[] = "PIC.png";
  CompilerFileTable.files.push_back({kCompilerName, 0, nullptr});
  const Located compiler = Locate("pic");
  EXPECT_EQ(compiler.source.kind, kSourceCompiler);
  // The compiler's list carries no type: the image loader refuses such a file.
  EXPECT_EQ(compiler.source.file_type, 0);

  AddRuntimeEntry(2, "pic.png", 2);
  const Located runtime = Locate("pic");
  EXPECT_EQ(runtime.source.kind, kSourceRuntimeList);
  EXPECT_EQ(runtime.source.list_number, 2u);
  EXPECT_EQ(runtime.source.file_type, 2);
}

TEST_F(MediaLocatorTest, AppendedPackWinsOverLooseFiles) {
  const kxw::PackImage image = kxw::BuildPack({{"pic.png", Bytes("pack"), false, true, 2}});
  std::vector<uint8_t> program(64, 0xCC);
  program.insert(program.end(), image.bytes.begin(), image.bytes.end());
  WriteBytes("game.bin", program);
  WriteBytes("pic.png", Bytes("loose"));
  WriteBytes("other.png", Bytes("loose"));
  AppendedPack.appended = true;
  AppendedPack.start = 64;
  AppendedPack.program_path = "game.bin";
  ASSERT_EQ(BuildPackDirectory(), 0);
  EXPECT_EQ(Locate("pic").source.kind, kSourcePack);
  EXPECT_EQ(Locate("other").source.kind, kSourceLoose);
}

TEST_F(MediaLocatorTest, UnreadablePackEndsTheSearchWithFailure) {
  WritePack("data.kxp", {{"pic.png", Bytes("pack"), false, true, 2}});
  ASSERT_EQ(BuildPackDirectory(), 0);
  std::filesystem::remove(dir_ + "/data.kxp");
  ForgetHostPathCache();
  // .png is tried first and its index row names a pack that is gone: no later candidate is tried.
  WriteBytes("pic.bmp", Bytes("loose"));
  EXPECT_EQ(Locate("pic").result, -1);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(MediaLocatorTest, PathErrorsAreReported) {
  // A path longer than an object path may be is refused by the path rules.
  EXPECT_EQ(Locate(std::string(300, 'a') + "/b").result, -1);
  EXPECT_FALSE(Errors().empty());
}

}  // namespace

// Data appended to the program file: the trailer is found at the end of the ELF image and points
// the pack layer at the pack behind it; anything else leaves the packs in folders.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fake/fake_notice.h"
#include "script/data/pack_directory.h"
#include "script/data/pack_file.h"
#include "shell/appended_data.h"
#include "shell/engine_paths.h"
#include "shell/tiny_elf.h"
#include "support/writer/appended_writer.h"
#include "support/writer/pack_writer.h"

namespace {

// Each test builds a program file in its own temporary folder, runs `Detect` on it, and reads the
// results from the global `AppendedDataState` and `AppendedPack`. `program_` is a minimal ELF
// image with nothing behind it, and `pack_` is eight bytes to append.
class AppendedDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeNotices();
    // A writable array, because `mkdtemp` replaces the X's in place.
    char pattern[] = "/tmp/kx_appended_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    program_ = folder_ + "/bare";
    ASSERT_TRUE(kxw::WriteBytesFile(program_, TinyElf()));
    pack_ = {'K', 'X', 'P', 0, 1, 2, 3, 4};
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed removal cannot cut the rest of
    // the cleanup short.
    std::filesystem::remove_all(folder_, ignored);
    ResetAppendedData();
    ResetPackDirectory();
    ResetEnginePaths();
    TheFakeNotices.Take();
    RemoveFakeNotices();
  }
  // Clears the results of an earlier call, then sets the paths before detecting, since detection
  // takes no argument and has to learn the program's path from them. An assertion failing in here
  // ends this helper, not the test that called it.
  void Detect(const std::string& program) {
    ResetAppendedData();
    ResetPackDirectory();
    ASSERT_EQ(InitPaths(program, folder_.c_str()), 0);
    DetectAppendedData();
  }
  std::string folder_, program_;
  std::vector<uint8_t> pack_;
};

TEST_F(AppendedDataTest, ATrailerBehindTheImagePointsAtThePack) {
  const std::string out = folder_ + "/game";
  kxw::AppendedOptions o;
  // Puts 5 bytes between the 16-byte trailer and the pack, which makes a trailer block of 21
  // bytes.
  o.gap = 5;
  ASSERT_TRUE(kxw::WriteProgramWithPack(program_, out, pack_, o));
  Detect(out);
  const uint32_t bare = static_cast<uint32_t>(TinyElf().size());
  EXPECT_EQ(AppendedDataState.bare_length, bare);
  // With the 8-byte pack the file ends 29 bytes after the image.
  EXPECT_EQ(AppendedDataState.program_file_length, bare + 16 + 5 + pack_.size());
  EXPECT_EQ(AppendedDataState.trailer_block_length, 21u);
  EXPECT_EQ(AppendedDataState.packs_in_program, 1);
  EXPECT_EQ(AppendedDataState.ScreenSaverBuild, 0);
  EXPECT_EQ(ReleaseLayoutFlag, 1);
  EXPECT_TRUE(AppendedPack.appended);
  EXPECT_EQ(AppendedPack.start, bare + 21u);
  EXPECT_EQ(AppendedPack.program_path, out);
  EXPECT_EQ(AppendedPack.program_folder, folder_);
  // The pack layer now reads the pack's own bytes from the program file.
  PackFile file;
  // The name has no effect once the pack is in the program file, so a name that matches no file
  // still opens it.
  ASSERT_EQ(OpenPackFile(&file, "ignored"), 0);
  uint8_t magic[4];
  ASSERT_EQ(ReadBytes(&file, magic, 4), 0);
  // The length is given because the magic ends in a zero byte, where a plain C string would stop.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(magic), 4), std::string("KXP\0", 4));
  CloseFile(&file);
  EXPECT_TRUE(TheFakeNotices.Take().empty());
}

TEST_F(AppendedDataTest, APreviewMarksAScreenSaverBuild) {
  const std::string out = folder_ + "/saver";
  kxw::AppendedOptions o;
  o.preview = {'B', 'M', 0, 0};
  ASSERT_TRUE(kxw::WriteProgramWithPack(program_, out, pack_, o));
  Detect(out);
  EXPECT_EQ(AppendedDataState.preview_size, 4u);
  EXPECT_EQ(AppendedDataState.ScreenSaverBuild, 1);
  // The pack follows the 16-byte trailer and the 4 preview bytes, so the preview's size must be
  // counted in the start.
  EXPECT_EQ(AppendedPack.start, TinyElf().size() + 20u);
}

TEST_F(AppendedDataTest, WithoutAValidTrailerPacksStayInFolders) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // the whole program file
  };
  std::vector<uint8_t> bare = TinyElf();
  std::vector<uint8_t> wrong_magic = bare;
  // Sixteen bytes like a real trailer, but the magic ends in Q instead of R, so the magic alone
  // has to rule it out.
  const std::vector<uint8_t> trailer = {'K', 'X', 'E', 'Q', 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  wrong_magic.insert(wrong_magic.end(), trailer.begin(), trailer.end());
  std::vector<uint8_t> cut_magic = bare;
  // Two of the magic's four bytes, so the file ends in the middle of it.
  cut_magic.insert(cut_magic.end(), {'K', 'X'});
  std::vector<uint8_t> magic_only = bare;
  magic_only.insert(magic_only.end(), {'K', 'X', 'E', 'R'});
  const Case cases[] = {
      {"nothing appended", bare},
      {"another magic", wrong_magic},
      {"a cut magic", cut_magic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder_ + "/p";
    ASSERT_TRUE(kxw::WriteBytesFile(path, c.bytes));
    Detect(path);
    // The length comes from the ELF image, so it stays the same whatever bytes follow.
    EXPECT_EQ(AppendedDataState.bare_length, bare.size());
    EXPECT_EQ(AppendedDataState.packs_in_program, 0);
    EXPECT_EQ(ReleaseLayoutFlag, 0);
    EXPECT_FALSE(AppendedPack.appended);
    EXPECT_EQ(AppendedPack.program_folder, folder_);
  }
  // A magic without its words still counts as appended data; its pack simply starts at the bare
  // length and the pack layer refuses what it finds there.
  const std::string path = folder_ + "/m";
  ASSERT_TRUE(kxw::WriteBytesFile(path, magic_only));
  Detect(path);
  // No words follow the magic, so the block counts as 0 bytes long and adds nothing to the pack's
  // start.
  EXPECT_EQ(AppendedDataState.trailer_block_length, 0u);
  EXPECT_TRUE(AppendedPack.appended);
  EXPECT_TRUE(TheFakeNotices.Take().empty());
}

TEST_F(AppendedDataTest, AnUnknownOwnSizeShowsFsAndAppendsNothing) {
  const std::string path = folder_ + "/script.sh";
  ASSERT_TRUE(kxw::WriteBytesFile(path, {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'}));
  Detect(path);
  // A shell script is no ELF image, so its own size stays 0, while the file length of 10 is still
  // known.
  EXPECT_EQ(AppendedDataState.bare_length, 0u);
  EXPECT_EQ(AppendedDataState.program_file_length, 10u);
  EXPECT_FALSE(AppendedPack.appended);
  const std::vector<RecordedNotice> seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "FS");

  // A program file that cannot be read: no length, nothing appended.
  Detect(folder_ + "/missing");
  // The length goes back to 0 and does not keep the 10 of the detection before.
  EXPECT_EQ(AppendedDataState.program_file_length, 0u);
  EXPECT_FALSE(AppendedPack.appended);
}

}  // namespace

// Start-up steps that stand alone: the command line, the display sizes, the screen buffer and the
// writable-folder probe.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fake/fake_notice.h"
#include "platform/text_sjis.h"
#include "script/errors/error_report.h"
#include "script/vm/stop_flag.h"
#include "shell/process_entry.h"
#include "shell/startup.h"
#include "shell/window_records.h"

namespace {

// The tests share global state, so the fixture makes the window records anew and clears it all
// afterwards. The fake notices go in first, so that whatever a step reports is recorded.
class StartupStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeNotices();
    ResetErrorReporting();
    ASSERT_EQ(CreateWindowRecords(), 0);
  }
  void TearDown() override {
    ResetStartup();
    ResetWindowRecords();
    TheFakeNotices.Take();
    RemoveFakeNotices();
    ResetErrorReporting();
  }
};

TEST_F(StartupStepsTest, CommandLineKeepsEightArgumentsAndEmptySlots) {
  // The count leaves out the program name: of ten arguments eight are kept in slots 1 to 8, and
  // "9" and "10" are dropped.
  std::vector<std::string> many = {"prog", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  std::vector<char*> argv;
  for (std::string& s : many) argv.push_back(s.data());
  CopyCommandLineArgs(static_cast<int>(argv.size()), argv.data());
  EXPECT_EQ(CommandLineArgs.count, 8);
  EXPECT_EQ(CommandLineArgs.args[0], "prog");
  EXPECT_EQ(CommandLineArgs.args[8], "8");

  // The second call is shorter than the first on purpose: slots 3 to 8 still hold old arguments,
  // and each must be emptied.
  std::string a0 = "prog", a1 = "/KxCfg", a2 = "\xE8\xA1\xA8";  // the last in UTF-8
  char* two[] = {a0.data(), a1.data(), a2.data()};
  CopyCommandLineArgs(3, two);
  EXPECT_EQ(CommandLineArgs.count, 2);
  EXPECT_EQ(CommandLineArgs.args[1], "/KxCfg");
  EXPECT_EQ(CommandLineArgs.args[2], "\x95\x5C");  // scripts see Shift-JIS
  for (int i = 3; i < kCommandLineSlots; ++i) EXPECT_EQ(CommandLineArgs.args[i], "");

  // With no arguments at all, not even a program name, the count must be 0 and not -1, and the
  // null array must not be read.
  CopyCommandLineArgs(0, nullptr);
  EXPECT_EQ(CommandLineArgs.count, 0);
  EXPECT_EQ(CommandLineArgs.args[0], "");
}

TEST_F(StartupStepsTest, TheDrawSizeHalvesTheDesktopWhenTheWindowDoesNotFit) {
  struct Case {
    int32_t w, h, draw_w, draw_h;
  };
  // The desktop is 1280x1024, so its half is 640x512. An exact fit keeps the window's own size,
  // while 1281x10 is one pixel too wide and has both sides replaced. The output size stays that of
  // the window in every row.
  const Case cases[] = {{1920, 1080, 640, 512}, {1280, 720, 1280, 720}, {1280, 1024, 1280, 1024}, {1281, 10, 640, 512}};
  DisplayGeometry.desktop_width = 1280;
  DisplayGeometry.desktop_height = 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    MainWindowRecord()->logical_size.store({c.w, c.h});
    ComputeDisplaySizes();
    EXPECT_EQ(DisplayGeometry.output_width, c.w);
    EXPECT_EQ(DisplayGeometry.output_height, c.h);
    EXPECT_EQ(DisplayGeometry.draw_width, c.draw_w);
    EXPECT_EQ(DisplayGeometry.draw_height, c.draw_h);
  }
}

TEST_F(StartupStepsTest, TheScreenBufferRefusesWidthsAbove8192) {
  DisplayGeometry.draw_width = 8192;
  DisplayGeometry.draw_height = 2;
  AllocScreenBufferForDrawSize();
  ASSERT_NE(ScreenBuffer.pixels, nullptr);
  // The buffer holds one spare row and 4 more bytes: 65536 + 32768 + 4 = 98308 for two rows of
  // 8192 pixels.
  EXPECT_EQ(ScreenBuffer.size, 4u * 8192 * 2 + 4 * 8192 + 4);
  EXPECT_TRUE(TheFakeNotices.Take().empty());
  EXPECT_EQ(StopFlag.load(), 0);

  DisplayGeometry.draw_width = 8193;
  AllocScreenBufferForDrawSize();
  // The buffer from the first call must not survive the refusal, as its rows are too short for the
  // new width.
  EXPECT_EQ(ScreenBuffer.pixels, nullptr);
  const std::vector<RecordedNotice> seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, RecordedNotice::kNotice);
  EXPECT_EQ(Cp932ToUtf8(seen[0].text), "ＣＧサイズが大きすぎます。X=8193, Y=2");
  EXPECT_EQ(seen[1].code, 100010);
  EXPECT_EQ(StopFlag.load(), 1);  // start-up goes on; the first frame stops
}

TEST_F(StartupStepsTest, TheWritableProbeLeavesNoFileAndKeepsAnExistingOne) {
  char pattern[] = "/tmp/kx_probe_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const std::string old_cwd = std::filesystem::current_path().string();
  // The probe takes no path and tests the current folder, so the test has to move there.
  ASSERT_EQ(chdir(folder.c_str()), 0);

  // Neither outcome is 9, so a 0 afterwards shows that the probe wrote its answer.
  ReadOnlyFolder = 9;
  ProbeWritableFolder();
  EXPECT_EQ(ReadOnlyFolder, 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  // A kxcfg.ini of the player's own survives untouched.
  { std::ofstream(folder + "/kxcfg.ini") << "mine"; }
  ProbeWritableFolder();
  EXPECT_EQ(ReadOnlyFolder, 0);
  std::ifstream in(folder + "/kxcfg.ini");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "mine");
  // One entry means the probe left nothing beside the player's file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

  // A folder where nothing can be made, even by the superuser.
  ASSERT_EQ(chdir("/proc"), 0);
  ProbeWritableFolder();
  EXPECT_EQ(ReadOnlyFolder, 1);

  // Leaves before the folder is removed or a later test runs, because the current folder belongs
  // to the whole process.
  ASSERT_EQ(chdir(old_cwd.c_str()), 0);
  std::filesystem::remove_all(folder);
}

TEST(FloatingPointModeTest, DenormalResultsFlushToZero) {
  // The product is about 1e-43: below the smallest normal float, near 1.18e-38, yet above the
  // smallest denormal, so it is nonzero until the mode is set. Volatile makes both multiplications
  // happen at run time, where the mode applies.
  volatile float tiny = 1e-38f;
  volatile float scale = 1e-5f;
  EXPECT_NE(tiny * scale, 0.0f);
  SetFloatingPointMode();
  EXPECT_EQ(tiny * scale, 0.0f);
}

}  // namespace

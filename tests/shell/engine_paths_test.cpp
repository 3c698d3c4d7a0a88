// Engine paths from the program's location, and the file-name helper.
#include <gtest/gtest.h>

#include <string>

#include "shell/engine_paths.h"

namespace {

TEST(EnginePathsTest, PathsComeFromTheProgramOrTheGameFolder) {
  ASSERT_EQ(InitPaths("/opt/Games/Foo/KesTrix", nullptr), 0);
  EXPECT_EQ(HostPaths.program_file, "/opt/Games/Foo/KesTrix");
  EXPECT_EQ(HostPaths.game_folder, "/opt/Games/Foo");
  EXPECT_EQ(EnginePaths.program_path, "\\opt\\games\\foo\\kestrix");
  EXPECT_EQ(EnginePaths.InstanceName, ":opt:games:foo:kestrix");
  EXPECT_EQ(EnginePaths.program_folder, "\\opt\\games\\foo\\");
  EXPECT_TRUE(EnginePaths.project_folder.empty());

  // The game folder override names the instance, so two games of one engine run side by side.
  ASSERT_EQ(InitPaths("/opt/Games/Foo/KesTrix", "/nonexistent/Other/"), 0);
  EXPECT_EQ(HostPaths.program_file, "/opt/Games/Foo/KesTrix");
  EXPECT_EQ(HostPaths.game_folder, "/nonexistent/Other");
  EXPECT_EQ(EnginePaths.InstanceName, ":nonexistent:other:kestrix");
  EXPECT_EQ(EnginePaths.program_folder, "\\nonexistent\\other\\");

  // A program at the root of the file system.
  ASSERT_EQ(InitPaths("/kestrix", nullptr), 0);
  EXPECT_EQ(HostPaths.game_folder, "/");
  EXPECT_EQ(EnginePaths.program_folder, "\\");
  EXPECT_EQ(EnginePaths.InstanceName, ":kestrix");

  EXPECT_EQ(InitPaths("", nullptr), -1);
  ResetEnginePaths();
}

TEST(EnginePathsTest, NonAsciiFoldersBecomeShiftJisAndTheirTrailBytesAreNoSeparators) {
  // U+8868 is 0x95 0x5C in Shift-JIS: its second byte must not turn into ':'.
  ASSERT_EQ(InitPaths("/g/\xE8\xA1\xA8/kestrix", nullptr), 0);
  EXPECT_EQ(EnginePaths.program_folder, "\\g\\\x95\x5C\\");
  EXPECT_EQ(EnginePaths.InstanceName, ":g:\x95\x5C:kestrix");
  ResetEnginePaths();
}

TEST(EnginePathsTest, FileNameFromPath) {
  struct Case {
    const char* path;
    const char* name;
    int result;
  };
  const Case cases[] = {
      {"folder\\file.txt", "file.txt", 1},
      {"a/b\\c.kxt", "c.kxt", 1},
      {"file.txt", "", 0},
      {"folder\\", "", 0},
      {"", "", 0},
      {"\x95\x5C"
       "abc",
       "", 0},  // the 0x5C is a second byte
      {"d\\\x95\x5C"
       "abc",
       "\x95\x5C"
       "abc",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char out[64] = "junk";
    EXPECT_EQ(FileNameFromPath(out, sizeof out, c.path), c.result);
    EXPECT_STREQ(out, c.name);
  }
  char small[4];
  EXPECT_EQ(FileNameFromPath(small, sizeof small, "d\\longname"), 1);
  EXPECT_STREQ(small, "lon");
  EXPECT_EQ(FileNameFromPath(small, sizeof small, nullptr), 0);
}

}  // namespace

// Another user who can write the game folder swaps a folder of it with a link to a folder outside, as
// fast as the kernel lets them, while the game copies, deletes and makes folders through that folder.
// Whichever side of the swap each step meets, nothing outside is read, written or removed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/confined_open.h"
#include "platform/host_path.h"
#include "shell/file_system_ops.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every entry beneath `folder` with its kind and content, links not followed.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string rel = e.path().string().substr(folder.size());
    if (e.is_symlink()) {
      entries[rel] = "link " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      entries[rel] = "folder";
    } else {
      entries[rel] = "file " + ReadAll(e.path().string());
    }
  }
  return entries;
}

class FileCommandRace : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTestFolder("kx_race_game_", &game_, &old_cwd_));
    std::string unused;
    ASSERT_TRUE(MakeTestFolder("kx_race_home_", &home_, &unused));
    // The player's files: a key the game must never read, a file it must never change or remove.
    Write(home_ + "/secret", "PRIVATE KEY");
    Write(home_ + "/victim", "the player's own");
    fs::create_directories(home_ + "/autostart");
    // The game's own folder of the same shape, and the link its other user keeps swapping with it.
    fs::create_directories(game_ + "/d");
    Write(game_ + "/d/secret", "harmless");
    Write(game_ + "/seed", "from the game");
    ASSERT_EQ(symlink(home_.c_str(), (game_ + "/swap").c_str()), 0);
    fs::current_path(game_);
    ForgetHostPathCache();
    SetWriteRoots({game_});
    SetReadRoots({});
    ForceComponentWalkForTests(GetParam());
  }
  void TearDown() override {
    ForceComponentWalkForTests(false);
    ResetPathRoots();
    std::error_code ignored;
    fs::remove_all(home_, ignored);
    RemoveTestFolder(game_, old_cwd_);
    ForgetHostPathCache();
  }
  std::string game_, home_, old_cwd_;
};

TEST_P(FileCommandRace, ASwappedFolderLeadsNowhereOutside) {
  const auto before = Snapshot(home_);
  std::atomic<bool> stop{false};
  std::atomic<long> swaps{0};
  const std::string d = game_ + "/d";
  const std::string swap = game_ + "/swap";
  std::thread swapper([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      if (renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) {
        swaps.fetch_add(1, std::memory_order_relaxed);
      }
    }
  });

  constexpr int kTries = 1000;
  int leaks = 0, copied_in = 0, copied_out = 0, deleted = 0, made = 0;
  for (int i = 0; i < kTries; ++i) {
    if (CopyFileConfined("d\\secret", "got")) {
      ++copied_in;
      if (ReadAll(game_ + "/got") != "harmless") ++leaks;
    }
    // The sizes of the player's files are theirs too: 11 bytes is the key, 8 the game's own file.
    for (const char* name : {"d\\secret", "d\\sec*"}) leaks += DiskFileSize(name) == 11 ? 1 : 0;
    copied_out += CopyFileConfined("seed", "d\\victim") ? 1 : 0;
    copied_out += CopyFileConfined("seed", "d\\autostart\\evil.desktop") ? 1 : 0;
    deleted += DeleteFileConfined("d\\victim") ? 1 : 0;
    CreateDirectoryChain("d\\made\\");
    made += RemoveFolderConfined("d\\made") ? 1 : 0;
  }
  stop = true;
  swapper.join();

  std::printf(
      "race (%s): %d tries of 8 file commands, %ld swaps; %d copies in, %d copies out, %d deletes, %d folders made "
      "and removed; %d reads of the player's files\n",
      GetParam() ? "component walk" : "openat2", kTries, swaps.load(), copied_in, copied_out, deleted, made, leaks);
  EXPECT_EQ(leaks, 0);
  EXPECT_EQ(Snapshot(home_), before);
  // The honest side of the swap kept working.
  EXPECT_GT(copied_in, 0);
  EXPECT_GT(deleted, 0);
  EXPECT_GT(swaps.load(), 0);
}

// openat2, and the component walk used where the kernel refuses it.
INSTANTIATE_TEST_SUITE_P(BothWays, FileCommandRace, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? std::string("Walk") : std::string("Openat2");
});

}  // namespace

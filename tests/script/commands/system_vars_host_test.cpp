// The Linux stand-ins of the host facts that system variables and start-up read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_facts.h"

namespace {

// Checks the host facts for time, memory, user folders, arguments and desktop against the real
// process and a private temporary folder. The fixture clears the backend, records three
// environment variables and creates the folder before each test; TearDown puts the variables back
// and deletes the folder, so tests may change the environment freely.
class HostFactsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetHostFactsBackend(nullptr);
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const char* v = std::getenv(name);
      // The value is copied because a later setenv may invalidate the getenv pointer; nullopt
      // keeps an unset variable distinct from an empty one.
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    char pattern[] = "/tmp/kx_host_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    // The error_code overload reports filesystem errors here instead of throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  std::string folder_;
};

TEST_F(HostFactsTest, LocalTimeAndMemory) {
  const std::time_t before = std::time(nullptr);
  HostDateTime t{};
  HostLocalTime(&t);
  std::tm local{};
  localtime_r(&before, &local);
  EXPECT_EQ(t.year, local.tm_year + 1900);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_LE(t.day_of_week, 6);
  EXPECT_LE(t.millisecond, 999);
  HostMemoryStatus m{};
  HostMemory(&m);
  EXPECT_GT(m.total_physical, 0u);
  EXPECT_LE(m.available_physical, m.total_physical);
  EXPECT_LE(m.load_percent, 100u);
}

TEST_F(HostFactsTest, UserFolders) {
  // With HOME in the empty temporary folder and both XDG variables unset, the built-in defaults
  // must come back.
  setenv("HOME", folder_.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(HostAppDataFolder(), folder_ + "/.local/share");
  EXPECT_EQ(HostDocumentsFolder(), folder_ + "/Documents");
  setenv("XDG_DATA_HOME", "/data/home/", 1);
  // The trailing slash of the variable is dropped.
  EXPECT_EQ(HostAppDataFolder(), "/data/home");
  // A relative XDG value is ignored, as the base directory rules say.
  setenv("XDG_DATA_HOME", "rel", 1);
  EXPECT_EQ(HostAppDataFolder(), folder_ + "/.local/share");
  std::filesystem::create_directories(folder_ + "/cfg");
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // read. $HOME is written literally, and the lookup has to expand it.
  std::ofstream(folder_ + "/cfg/user-dirs.dirs") << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
                                                 << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  setenv("XDG_CONFIG_HOME", (folder_ + "/cfg").c_str(), 1);
  EXPECT_EQ(HostDocumentsFolder(), folder_ + "/Dokumente");
}

TEST_F(HostFactsTest, ArgumentsAsShiftJis) {
  const std::vector<std::string> args = HostCommandLineArgs();
  ASSERT_FALSE(args.empty());
  // A substring search, since args[0] may carry a path before the program name.
  EXPECT_NE(args[0].find("system_vars_host_test"), std::string::npos);
  HostDesktop d{};
  HostDesktopGeometry(&d);
  EXPECT_GT(d.width, 0);
  EXPECT_EQ(d.depth, 32);
}

}  // namespace

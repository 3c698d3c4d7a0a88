// The one gate for the programs the engine starts: children get descriptors 0 to 2 only and the
// environment the engine was started with; a program a game names starts only as an executable file
// inside its folder and never as the engine itself; the engine's helpers are the files beside its
// executable; the desktop's opener comes from absolute PATH folders only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host_path.h"
#include "platform/process.h"
#include "support/test_folder.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string RealPathOf(const std::string& path) {
  char* r = realpath(path.c_str(), nullptr);
  if (!r) return "";
  std::string s(r);
  std::free(r);
  return s;
}

// An environment variable as it was, put back at the end of a test.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) value_ = v;
  }
  ~SavedVariable() {
    if (value_) {
      setenv(name_, value_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

class ProcessGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTestFolder("kx_gate_", &folder_, &old_cwd_));
    game_ = folder_ + "/game";
    outside_ = folder_ + "/outside";
    std::filesystem::create_directories(game_);
    std::filesystem::create_directories(outside_);
    std::filesystem::current_path(game_);
  }
  void TearDown() override {
    ForgetStartEnvironment();
    ResetPathRoots();
    while (waitpid(-1, nullptr, 0) > 0) {}
    RemoveTestFolder(folder_, old_cwd_);
  }
  // A shell script that appends its name and arguments to "ran" in the test folder.
  void Tool(const std::string& path, mode_t mode = 0755) {
    std::ofstream(path) << "#!/bin/sh\necho \"$0 $*\" >> \"" << folder_ << "/ran\"\n";
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  // Starts `program` with this process's standard output going to a file, and gives what it wrote.
  std::string Capture(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& extra_env = {}) {
    std::fflush(stdout);
    const std::string out = folder_ + "/captured";
    const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int saved = fcntl(1, F_DUPFD_CLOEXEC, 10);
    EXPECT_GE(file, 0);
    EXPECT_GE(saved, 0);
    dup2(file, 1);
    const pid_t pid = StartProgram(program, args, extra_env);
    dup2(saved, 1);
    close(saved);
    close(file);
    EXPECT_GT(pid, 0);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return ReadAll(out);
  }
  std::string folder_, game_, outside_, old_cwd_;
};

TEST_F(ProcessGateTest, ChildrenGetOnlyTheStandardDescriptors) {
  // Descriptors the engine's libraries might leave open across exec: a file, a pipe, a high number.
  const int file = open((folder_ + "/held").c_str(), O_WRONLY | O_CREAT, 0644);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const int high = fcntl(file, F_DUPFD, 90);
  ASSERT_GE(file, 0);
  ASSERT_GE(high, 90);
  const std::string listing = Capture("/bin/ls", {"ls", "-l", "/proc/self/fd/"});
  close(file);
  close(high);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  // Each line "... N -> target"; besides 0 to 2 only the folder ls reads may be open.
  std::set<int> open_fds;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    const size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    const size_t number = line.rfind(' ', arrow - 1) + 1;
    const int fd = std::stoi(line.substr(number, arrow - number));
    if (fd > 2) {
      EXPECT_EQ(line.compare(arrow + 4, 6, "/proc/"), 0) << line;
    } else {
      open_fds.insert(fd);
    }
  }
  EXPECT_EQ(open_fds, (std::set<int>{0, 1, 2})) << listing;
}

TEST_F(ProcessGateTest, ChildrenGetTheEnvironmentTheEngineWasStartedWith) {
  SavedVariable platform("QT_QPA_PLATFORM"), scaling("QT_ENABLE_HIGHDPI_SCALING"), before("KX_GATE_BEFORE"),
      after("KX_GATE_AFTER"), link("KESTRIX_COMPILER_LINK");
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("QT_ENABLE_HIGHDPI_SCALING");
  unsetenv("KESTRIX_COMPILER_LINK");
  setenv("KX_GATE_BEFORE", "player", 1);
  CaptureStartEnvironment();
  // What the engine sets for itself after the capture.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  setenv("KX_GATE_AFTER", "engine", 1);
  unsetenv("KX_GATE_BEFORE");

  std::string env = Capture("/usr/bin/env", {"env"});
  EXPECT_EQ(env.find("QT_QPA_PLATFORM="), std::string::npos) << env;
  EXPECT_EQ(env.find("QT_ENABLE_HIGHDPI_SCALING="), std::string::npos) << env;
  EXPECT_EQ(env.find("KX_GATE_AFTER="), std::string::npos) << env;
  EXPECT_NE(env.find("\nKX_GATE_BEFORE=player\n"), std::string::npos) << env;

  // Added entries come on top and replace the started-with ones of the same name.
  env = "\n" + Capture("/usr/bin/env", {"env"}, {"KESTRIX_COMPILER_LINK=/kx.1", "KX_GATE_BEFORE=link"});
  EXPECT_NE(env.find("\nKESTRIX_COMPILER_LINK=/kx.1\n"), std::string::npos) << env;
  EXPECT_NE(env.find("\nKX_GATE_BEFORE=link\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("KX_GATE_BEFORE=player"), std::string::npos) << env;
}

// Programs a game names, by what lies at the name: only an executable file inside the game folder,
// also through a link inside, and never the engine's own executable.
TEST_F(ProcessGateTest, AProgramAGameNamesStartsOnlyAsAnExecutableInsideTheGame) {
  SetStartRoots({game_});
  Tool(game_ + "/tool");
  Tool(game_ + "/text.sh", 0644);
  Tool(outside_ + "/tool");
  std::filesystem::create_directories(game_ + "/folder");
  ASSERT_EQ(symlink("/bin/sh", (game_ + "/sh").c_str()), 0);
  ASSERT_EQ(symlink((outside_ + "/tool").c_str(), (game_ + "/out-tool").c_str()), 0);
  ASSERT_EQ(symlink("tool", (game_ + "/in-tool").c_str()), 0);
  ASSERT_EQ(symlink("missing", (game_ + "/dangling").c_str()), 0);
  ASSERT_EQ(symlink("/proc/self/exe", (game_ + "/self").c_str()), 0);
  // The engine itself inside the game folder, under another name (a hard link of this test program).
  const bool hard_linked = link(RealPathOf("/proc/self/exe").c_str(), (game_ + "/engine").c_str()) == 0;
  struct Case {
    std::string path;
    bool starts;
  };
  std::vector<Case> cases = {
      {game_ + "/tool", true},     {game_ + "/in-tool", true},   {"tool", true},
      {game_ + "/sh", false},      {game_ + "/text.sh", false},  {game_ + "/out-tool", false},
      {outside_ + "/tool", false}, {"../outside/tool", false},   {"/bin/sh", false},
      {game_ + "/folder", false},  {game_ + "/dangling", false}, {game_ + "/self", false},
      {"/proc/self/exe", false},
  };
  if (hard_linked) cases.push_back({game_ + "/engine", false});
  std::string expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string real = "untouched";
    EXPECT_EQ(ResolveGameProgram(c.path, &real), c.starts);
    EXPECT_EQ(real, c.starts ? game_ + "/tool" : "untouched");
    // What the shell would run given these arguments.
    const pid_t pid =
        StartGameProgram(c.path, {c.path, "-c", "echo shell >> " + folder_ + "/ran", "--gtest_list_tests"});
    EXPECT_EQ(pid > 0, c.starts);
    if (pid > 0) {
      ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
      expected += game_ + "/tool -c echo shell >> " + folder_ + "/ran --gtest_list_tests\n";
    }
  }
  EXPECT_EQ(ReadAll(folder_ + "/ran"), expected);
}

TEST_F(ProcessGateTest, OnlyAbsoluteProgramsStart) {
  Tool(game_ + "/tool");
  EXPECT_EQ(StartProgram("tool", {"tool"}), -1);
  EXPECT_EQ(StartProgram("./tool", {"./tool"}), -1);
  EXPECT_EQ(StartProgram("", {""}), -1);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/ran"));
}

// A helper is the file beside the running program, never one of the current folder or of PATH.
TEST_F(ProcessGateTest, HelpersAreTheFilesBesideTheEngine) {
  SavedVariable path("PATH");
  Tool(game_ + "/kxcfg-tool");
  setenv("PATH", (game_ + ":.").c_str(), 1);
  EXPECT_EQ(EngineHelperPath("kxcfg-tool"), "");
  EXPECT_EQ(EngineHelperPath("../game/kxcfg-tool"), "");
  EXPECT_EQ(EngineHelperPath(""), "");
  const std::string self = RealPathOf("/proc/self/exe");
  EXPECT_EQ(EngineHelperPath(std::filesystem::path(self).filename().c_str()), self);
}

TEST_F(ProcessGateTest, TheOpenerIsFoundInAbsolutePathFoldersOnly) {
  SavedVariable path("PATH");
  const std::string bin = folder_ + "/bin", plain = folder_ + "/plain";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(plain);
  std::filesystem::create_directories(game_ + "/rel");
  Tool(game_ + "/xdg-open");
  Tool(game_ + "/rel/xdg-open");
  Tool(bin + "/xdg-open");
  Tool(plain + "/xdg-open", 0644);
  struct Case {
    std::string path;
    std::string found;
  };
  const std::vector<Case> cases = {
      {":.:rel:" + plain + ":" + bin, bin + "/xdg-open"},
      {"::./:rel", ""},
      {"", ""},
      {plain, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(FindOnPlayersPath("xdg-open"), c.found);
  }
  // The player's PATH is the one the engine was started with.
  setenv("PATH", bin.c_str(), 1);
  CaptureStartEnvironment();
  setenv("PATH", ".", 1);
  EXPECT_EQ(FindOnPlayersPath("xdg-open"), bin + "/xdg-open");
  EXPECT_EQ(FindOnPlayersPath("../bin/xdg-open"), "");
}

}  // namespace

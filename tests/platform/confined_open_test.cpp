// Opening beneath the roots, with openat2 and with the component walk used where the kernel refuses
// it: what lies inside opens (links inside leading inside too, for reads); "..", links leading out,
// final links for writes, FIFOs and devices do not, and nothing hangs; writes never reach a
// version-control folder, however its name is spelt.
#include "platform/confined_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host_path.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadFd(int fd) {
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  return text;
}

// Every entry beneath `folder`, with its kind and content, links not followed.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    std::string& v = entries[e.path().string()];
    if (e.is_symlink()) {
      v = "link";
    } else if (e.is_directory()) {
      v = "folder";
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      v = s.str();
    }
  }
  return entries;
}

enum class Mode { kOpenat2, kWalk };

class ConfinedOpenTest : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTestFolder("kx_confined_", &game_, &old_cwd_));
    std::string unused;
    ASSERT_TRUE(MakeTestFolder("kx_outside_", &outside_, &unused));
    out_name_ = outside_.substr(outside_.rfind('/') + 1);
    Write(outside_ + "/secret", "outside");
    fs::create_directories(game_ + "/sub");
    Write(game_ + "/file.txt", "inside");
    Write(game_ + "/sub/inner.txt", "inner");
    Write(game_ + "/del.txt", "x");
    for (const char* vcs : {".git", ".hg", ".svn", ".bzr"}) {
      fs::create_directories(game_ + "/" + vcs);
      Write(game_ + "/" + vcs + "/config", "vcs");
    }
    const std::vector<std::pair<std::string, std::string>> links = {
        {"abs", outside_},                        // absolute link out
        {"rel", "../" + out_name_},               // relative link out
        {"in", game_ + "/sub"},                   // absolute link inside to inside
        {"relin", "sub"},                         // relative link inside to inside
        {"linkfile", "file.txt"},                 // final link to a file inside
        {"dangling", outside_ + "/new.txt"},      // link to an outside file not yet there
        {"gitlink", ".git"},                      // a name that leads into a version-control folder
    };
    for (const auto& [name, target] : links) ASSERT_EQ(symlink(target.c_str(), (game_ + "/" + name).c_str()), 0);
    ASSERT_EQ(mkfifo((game_ + "/fifo").c_str(), 0644), 0);
    // A device node (root only); opening it through the game would be an escape of its own.
    has_device_ = mknod((game_ + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    fs::current_path(game_);
    ForgetHostPathCache();
    SetWriteRoots({game_});
    SetReadRoots({});
    ForceComponentWalkForTests(GetParam() == Mode::kWalk);
    outside_before_ = Snapshot(outside_);
  }
  void TearDown() override {
    EXPECT_EQ(Snapshot(outside_), outside_before_);
    ForceComponentWalkForTests(false);
    ResetPathRoots();
    std::error_code ignored;
    fs::remove_all(outside_, ignored);
    RemoveTestFolder(game_, old_cwd_);
    ForgetHostPathCache();
  }
  std::string game_, outside_, out_name_, old_cwd_;
  std::map<std::string, std::string> outside_before_;
  bool has_device_ = false;
};

struct Case {
  std::string path;
  bool allowed;
};

TEST_P(ConfinedOpenTest, Reads) {
  const std::vector<Case> cases = {
      {"file.txt", true},
      {"sub/inner.txt", true},
      {"sub/../file.txt", true},
      {"in/inner.txt", true},
      {"relin/inner.txt", true},
      {"linkfile", true},
      {".git/config", true},
      {"../" + out_name_ + "/secret", false},
      {outside_ + "/secret", false},
      {"abs/secret", false},
      {"rel/secret", false},
      {"dangling", false},
      {"fifo", false},
      {"null", false},
      {"sub", false},
      {"missing", false},
      {"/etc/passwd", false},
  };
  for (const Case& c : cases) {
    if (c.path == "null" && !has_device_) continue;
    SCOPED_TRACE(c.path);
    const int fd = OpenRegularForRead(c.path);
    EXPECT_EQ(fd >= 0, c.allowed);
    if (fd >= 0) {
      EXPECT_NE(ReadFd(fd), "outside");
      EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
      EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
      close(fd);
    } else if (c.path == "fifo" || c.path == "sub") {
      EXPECT_EQ(errno, ENOENT);
    }
  }
  // Queries and listings look without opening: the FIFO is seen as what it is.
  struct stat st;
  EXPECT_TRUE(StatConfined("fifo", RootAccess::kRead, &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(StatConfined("in/inner.txt", RootAccess::kRead, &st));
  EXPECT_FALSE(StatConfined("abs/secret", RootAccess::kRead, &st));
  EXPECT_FALSE(StatConfined("rel", RootAccess::kRead, &st));
  const int dir = OpenFolderConfined("relin", RootAccess::kRead);
  EXPECT_GE(dir, 0);
  EXPECT_EQ(RealPathOfDescriptor(dir), game_ + "/sub");
  close(dir);
  EXPECT_LT(OpenFolderConfined("abs", RootAccess::kRead), 0);
  EXPECT_LT(OpenFolderConfined("..", RootAccess::kRead), 0);
}

TEST_P(ConfinedOpenTest, Writes) {
  const std::vector<Case> cases = {
      {"new.txt", true},
      {"sub/new.txt", true},
      {"relin/new2.txt", true},
      {"file.txt", true},
      {"linkfile", false},
      {"dangling", false},
      {"abs/new", false},
      {"rel/new", false},
      {"../" + out_name_ + "/new", false},
      {outside_ + "/new", false},
      {"fifo", false},
      {"null", false},
      {"sub", false},
      {".git/config", false},
      {".Git/config", false},
      {"gitlink/config", false},
      {"sub/.GIT", false},
      {".hg/hgrc", false},
      {".SVN/x", false},
      {".bzr/y", false},
  };
  for (const Case& c : cases) {
    if (c.path == "null" && !has_device_) continue;
    SCOPED_TRACE(c.path);
    const int fd = OpenForWrite(c.path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(fd >= 0, c.allowed);
    if (fd >= 0) {
      EXPECT_EQ(write(fd, "w", 1), 1);
      close(fd);
    }
  }
  EXPECT_EQ(Snapshot(game_ + "/.git").at(game_ + "/.git/config"), "vcs");
  EXPECT_FALSE(fs::exists(game_ + "/sub/.GIT"));
  EXPECT_EQ(fs::read_symlink(game_ + "/linkfile"), "file.txt");
  // No roots at all: nothing is written.
  SetWriteRoots({});
  EXPECT_LT(OpenForWrite("new3.txt", O_WRONLY | O_CREAT, 0644), 0);
  EXPECT_FALSE(fs::exists(game_ + "/new3.txt"));
}

TEST_P(ConfinedOpenTest, FolderMakesAndDeletes) {
  const std::vector<Case> made = {
      {"newdir", true},  {"sub/newdir", true}, {".hg", false},  {"sub/.Hg", false},
      {".git/hooks", false}, {"abs/d", false}, {"rel/d", false}, {"../d", false},
  };
  for (const Case& c : made) {
    SCOPED_TRACE("make " + c.path);
    EXPECT_EQ(MakeFolderConfined(c.path, 0755) == 0, c.allowed);
  }
  EXPECT_FALSE(fs::exists(game_ + "/sub/.Hg"));
  const std::vector<Case> deleted = {
      {"del.txt", true}, {"linkfile", true}, {".bzr/config", false}, {".BZR/config", false},
      {"gitlink/config", false}, {"abs/secret", false}, {"rel/secret", false}, {".git", false},
  };
  for (const Case& c : deleted) {
    SCOPED_TRACE("delete " + c.path);
    std::string last;
    const int dir = OpenParentConfined(c.path, RootAccess::kWrite, &last);
    EXPECT_EQ(dir >= 0 && unlinkat(dir, last.c_str(), 0) == 0, c.allowed);
    if (dir >= 0) close(dir);
  }
  EXPECT_TRUE(fs::exists(game_ + "/.bzr/config"));
  EXPECT_TRUE(fs::exists(game_ + "/file.txt"));
  // The root itself has no folder beneath a root to act in.
  std::string last;
  EXPECT_LT(OpenParentConfined(game_, RootAccess::kWrite, &last), 0);
  EXPECT_EQ(errno, EACCES);
}

INSTANTIATE_TEST_SUITE_P(BothWays, ConfinedOpenTest, ::testing::Values(Mode::kOpenat2, Mode::kWalk),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return info.param == Mode::kOpenat2 ? std::string("Openat2") : std::string("Walk");
                         });

// A write root that does not exist yet (the engine's documents folder) is made when named, held from
// then on, and reached in the spelling scripts give it.
TEST(ConfinedRoots, ARootMadeLaterIsHeld) {
  std::string base, old_cwd;
  ASSERT_TRUE(MakeTestFolder("kx_later_", &base, &old_cwd));
  SetWriteRoots({base + "/Docs/Kestrix"});
  fs::create_directories(base + "/Docs");
  EXPECT_LT(OpenForWrite(base + "/Docs/kestrix/x", O_WRONLY | O_CREAT, 0644), 0);
  EXPECT_LT(MakeFolderConfined(base + "/Docs", 0755), 0);
  EXPECT_EQ(MakeFolderConfined(base + "/Docs/kestrix", 0755), 0);
  EXPECT_TRUE(fs::is_directory(base + "/Docs/Kestrix"));
  EXPECT_EQ(MakeFolderConfined(base + "/Docs/Kestrix/Game", 0755), 0);
  const int fd = OpenForWrite(base + "/Docs/Kestrix/Game/x", O_WRONLY | O_CREAT, 0644);
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
  ResetPathRoots();
  RemoveTestFolder(base, old_cwd);
}

}  // namespace

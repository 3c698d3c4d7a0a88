// Instance locks: one holder per name, later takers are refused and can ask the holder forward;
// the lock lives in a folder only the user can enter (never one another user could make first) and
// hears only the user's own processes.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/instance_lock.h"

namespace {

namespace fs = std::filesystem;

std::string Unique(const char* stem) { return std::string(stem) + "." + std::to_string(getpid()); }

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kx-lock-test." + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "tmp");
    runtime_ = (root_ / "run").string();
    ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    SaveEnv("HOME", &home_);
    SaveEnv("XDG_STATE_HOME", &state_home_);
    setenv("HOME", (root_ / "home").c_str(), 1);
    unsetenv("XDG_STATE_HOME");
  }
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("TMPDIR");
    RestoreEnv("HOME", home_);
    RestoreEnv("XDG_STATE_HOME", state_home_);
    fs::remove_all(root_);
  }
  static void SaveEnv(const char* name, std::pair<bool, std::string>* saved) {
    const char* value = std::getenv(name);
    *saved = {value != nullptr, value != nullptr ? value : ""};
  }
  static void RestoreEnv(const char* name, const std::pair<bool, std::string>& saved) {
    if (saved.first) {
      setenv(name, saved.second.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // The one socket file in the lock folder.
  static std::string SocketFile() {
    for (const auto& e : fs::directory_iterator(InstanceLockFolder())) {
      if (e.path().extension() == ".sock") return e.path().string();
    }
    return {};
  }
  fs::path root_;
  std::string runtime_;
  std::pair<bool, std::string> home_, state_home_;
};

// A raw client connection to a socket file; -1 when it cannot connect.
int Connect(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST_F(InstanceLockTest, OneHolderPerNameAndComeForwardRequestsReachIt) {
  const std::string name = Unique("kx-test-lock");
  InstanceLock first;
  ASSERT_EQ(AcquireInstanceLock(&first, name.c_str(), true), kLockHeld);
  InstanceLock second;
  EXPECT_EQ(AcquireInstanceLock(&second, name.c_str(), true), kLockExists);
  EXPECT_EQ(second.lock_fd, -1);
  EXPECT_EQ(second.socket_fd, -1);

  EXPECT_EQ(TakeComeForwardRequests(&first), 0);
  EXPECT_EQ(AskLockHolderToComeForward(name.c_str()), 0);
  EXPECT_EQ(AskLockHolderToComeForward(name.c_str()), 0);
  EXPECT_EQ(TakeComeForwardRequests(&first), 2);
  EXPECT_EQ(TakeComeForwardRequests(&first), 0);

  // Another name is another lock.
  InstanceLock other;
  EXPECT_EQ(AcquireInstanceLock(&other, (name + "x").c_str(), false), kLockHeld);
  ReleaseInstanceLock(&other);

  ReleaseInstanceLock(&first);
  EXPECT_EQ(AskLockHolderToComeForward(name.c_str()), -1);
  ASSERT_EQ(AcquireInstanceLock(&second, name.c_str(), false), kLockHeld);
  // A lock taken without listening refuses come-forward requests.
  EXPECT_EQ(AskLockHolderToComeForward(name.c_str()), -1);
  ReleaseInstanceLock(&second);
  ReleaseInstanceLock(&second);  // twice is harmless
}

TEST_F(InstanceLockTest, LongNamesStayDistinct) {
  // Names longer than a socket address: they differ only at their start.
  const std::string tail(300, 'p');
  const std::string a = Unique("a") + tail;
  const std::string b = Unique("b") + tail;
  InstanceLock la, lb, again;
  ASSERT_EQ(AcquireInstanceLock(&la, a.c_str(), true), kLockHeld);
  EXPECT_EQ(AcquireInstanceLock(&lb, b.c_str(), true), kLockHeld);
  EXPECT_EQ(AcquireInstanceLock(&again, a.c_str(), true), kLockExists);
  EXPECT_EQ(AskLockHolderToComeForward(b.c_str()), 0);
  EXPECT_EQ(TakeComeForwardRequests(&la), 0);
  EXPECT_EQ(TakeComeForwardRequests(&lb), 1);
  ReleaseInstanceLock(&la);
  ReleaseInstanceLock(&lb);
}

TEST_F(InstanceLockTest, TheFolderIsPrivateToTheUser) {
  // The runtime folder is used when it is private; otherwise the engine's folder among the user's
  // state in the home, which must itself be the user's own. The shared temporary folder is never used,
  // whatever waits there.
  const std::string state_home = (root_ / "state").string();
  const std::string state = state_home + "/kestrix";
  const std::string home_state = (root_ / "home/.local/state/kestrix").string();
  const std::string old_place = (root_ / "tmp" / ("kestrix-" + std::to_string(geteuid()))).string();
  ASSERT_EQ(mkdir(old_place.c_str(), 0700), 0);
  const std::string elsewhere = (root_ / "elsewhere").string();
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);

  enum Runtime { kPrivate, kOpen, kSymlink, kUnset };
  enum StateVar { kStateSet, kStateUnset, kStateRelative };
  enum Planted { kNothing, kLinkToElsewhere, kOwnOpenFolder, kOtherUsersFolder };
  enum Expect { kRuntime, kState, kHomeState, kNone };
  struct Case {
    const char* what;
    Runtime runtime;
    StateVar state_var;
    Planted planted;  // what waits at the state folder's place
    Expect expect;
  };
  const Case cases[] = {
      {"private runtime folder", kPrivate, kStateSet, kNothing, kRuntime},
      {"runtime folder others can enter", kOpen, kStateSet, kNothing, kState},
      {"runtime folder through a symlink", kSymlink, kStateSet, kNothing, kState},
      {"no runtime folder", kUnset, kStateSet, kNothing, kState},
      {"no runtime folder, no state variable", kUnset, kStateUnset, kNothing, kHomeState},
      {"no runtime folder, a relative state variable", kUnset, kStateRelative, kNothing, kHomeState},
      {"the user's own folder others can enter is closed", kUnset, kStateSet, kOwnOpenFolder, kState},
      {"a symlink in the state folder's place", kUnset, kStateSet, kLinkToElsewhere, kNone},
      {"another user's folder in the state folder's place", kUnset, kStateSet, kOtherUsersFolder, kNone},
      {"another user's folder in the home's state folder", kUnset, kStateUnset, kOtherUsersFolder, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.planted == kOtherUsersFolder && geteuid() != 0) continue;  // needs to give a folder away
    fs::remove_all(state_home);
    fs::remove_all(root_ / "home");
    chmod(runtime_.c_str(), c.runtime == kOpen ? 0755 : 0700);
    const std::string link = (root_ / "link").string();
    fs::remove(link);
    if (c.runtime == kSymlink) fs::create_directory_symlink(runtime_, link);
    if (c.runtime == kUnset) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", c.runtime == kSymlink ? link.c_str() : runtime_.c_str(), 1);
    }
    if (c.state_var == kStateSet) setenv("XDG_STATE_HOME", state_home.c_str(), 1);
    if (c.state_var == kStateUnset) unsetenv("XDG_STATE_HOME");
    if (c.state_var == kStateRelative) setenv("XDG_STATE_HOME", "state", 1);
    const std::string place = c.state_var == kStateSet ? state : home_state;
    fs::create_directories(fs::path(place).parent_path());
    if (c.planted == kLinkToElsewhere) fs::create_directory_symlink(elsewhere, place);
    if (c.planted == kOwnOpenFolder || c.planted == kOtherUsersFolder) {
      ASSERT_EQ(mkdir(place.c_str(), 0700), 0);
      ASSERT_EQ(chmod(place.c_str(), c.planted == kOwnOpenFolder ? 0755 : 0777), 0);
    }
    if (c.planted == kOtherUsersFolder) {
      ASSERT_EQ(chown(place.c_str(), 65534, 65534), 0);
    }

    const std::string folder = InstanceLockFolder();
    const std::string expected = c.expect == kRuntime     ? runtime_
                                 : c.expect == kState     ? state
                                 : c.expect == kHomeState ? home_state
                                                          : "";
    EXPECT_EQ(folder, expected);
    InstanceLock lock;
    EXPECT_EQ(AcquireInstanceLock(&lock, "kx-folder-test", true), expected.empty() ? kLockFailed : kLockHeld);
    ReleaseInstanceLock(&lock);
    // Nothing was written through a planted link, into another user's folder or the old place.
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_TRUE(fs::is_empty(old_place));
    if (c.planted == kOtherUsersFolder) {
      EXPECT_TRUE(fs::is_empty(place));
    }
    if (c.expect == kState || c.expect == kHomeState) {
      struct stat st;
      ASSERT_EQ(lstat(expected.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
      EXPECT_EQ(st.st_uid, geteuid());
    }
  }
  chmod(runtime_.c_str(), 0700);
}

TEST_F(InstanceLockTest, AStaleSocketOfACrashedHolderDoesNotBlockTheNextStart) {
  const std::string name = Unique("kx-crash");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock lock;
    _exit(AcquireInstanceLock(&lock, name.c_str(), true) == kLockHeld ? 0 : 1);  // ends without releasing
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string stale = SocketFile();
  ASSERT_FALSE(stale.empty());  // the crashed holder's socket file is still there
  EXPECT_EQ(AskLockHolderToComeForward(name.c_str()), -1);

  InstanceLock lock;
  ASSERT_EQ(AcquireInstanceLock(&lock, name.c_str(), true), kLockHeld);
  EXPECT_EQ(AskLockHolderToComeForward(name.c_str()), 0);
  EXPECT_EQ(TakeComeForwardRequests(&lock), 1);
  ReleaseInstanceLock(&lock);
  EXPECT_FALSE(fs::exists(stale));
}

TEST_F(InstanceLockTest, StartsAtTheSameMomentLeaveExactlyOneHolder) {
  const std::string name = Unique("kx-race");
  constexpr int kStarts = 6;
  int go[2], results[2], hold[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(results), 0);
  ASSERT_EQ(pipe(hold), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < kStarts; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(go[1]);
      close(hold[1]);
      char c;
      (void)!read(go[0], &c, 1);  // all start together when the parent closes the pipe
      InstanceLock lock;
      const char result = AcquireInstanceLock(&lock, name.c_str(), true) == kLockHeld ? 'H' : 'x';
      (void)!write(results[1], &result, 1);
      (void)!read(hold[0], &c, 1);  // holds until the parent has counted
      _exit(0);
    }
    children.push_back(child);
  }
  close(go[0]);
  close(hold[0]);
  close(results[1]);
  close(go[1]);
  int held = 0;
  char c;
  for (int i = 0; i < kStarts; ++i) {
    ASSERT_EQ(read(results[0], &c, 1), 1);
    if (c == 'H') ++held;
  }
  EXPECT_EQ(held, 1);
  close(hold[1]);
  close(results[0]);
  for (pid_t child : children) waitpid(child, nullptr, 0);
}

TEST_F(InstanceLockTest, ASilentPeerNeitherStallsTheHolderNorHidesOtherRequests) {
  const std::string name = Unique("kx-silent");
  InstanceLock lock;
  ASSERT_EQ(AcquireInstanceLock(&lock, name.c_str(), true), kLockHeld);
  const int silent = Connect(lock.socket_path);
  ASSERT_GE(silent, 0);
  EXPECT_EQ(TakeComeForwardRequests(&lock), 0);  // returns although the peer has sent nothing
  EXPECT_EQ(AskLockHolderToComeForward(name.c_str()), 0);
  EXPECT_EQ(TakeComeForwardRequests(&lock), 1);
  // The late byte of the once silent peer is still heard.
  ASSERT_EQ(send(silent, "F", 1, MSG_NOSIGNAL), 1);
  EXPECT_EQ(TakeComeForwardRequests(&lock), 1);
  close(silent);
  // A peer that hangs up without a byte counts nothing.
  const int quiet = Connect(lock.socket_path);
  close(quiet);
  EXPECT_EQ(TakeComeForwardRequests(&lock), 0);
  ReleaseInstanceLock(&lock);
}

TEST_F(InstanceLockTest, RequestsOfAnotherUserAreIgnored) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to change the user id of a child";
  const std::string name = Unique("kx-other-user");
  InstanceLock lock;
  ASSERT_EQ(AcquireInstanceLock(&lock, name.c_str(), true), kLockHeld);
  // Opened up only so that the other user can reach the socket at all.
  ASSERT_EQ(chmod(runtime_.c_str(), 0711), 0);
  ASSERT_EQ(chmod(lock.socket_path.c_str(), 0777), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const int fd = Connect(lock.socket_path);
    if (fd < 0) _exit(3);
    // The holder may already have hung up on it, so the send's result tells nothing.
    (void)!send(fd, "F", 1, MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, 5000);  // until the holder closes the connection
    _exit(0);
  }
  int count = 0;
  int status = -1;
  while (waitpid(child, &status, WNOHANG) == 0) {
    count += TakeComeForwardRequests(&lock);
    poll(nullptr, 0, 5);
  }
  count += TakeComeForwardRequests(&lock);
  chmod(runtime_.c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(count, 0);
  ReleaseInstanceLock(&lock);
}

}  // namespace

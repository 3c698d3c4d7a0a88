// Game files that are no plain files of the game: a link leading out of it, a FIFO, a device. Each must
// read as a missing file; a FIFO opened the blocking way would hang its reader for good, so readers
// that might open one are run in a child process with a guard.
#pragma once
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

enum class OddFile { kLinkOut, kFifo, kDevice };

struct OddFileCase {
  OddFile kind;
  const char* what;
};

inline constexpr OddFileCase kOddFiles[] = {
    {OddFile::kLinkOut, "a link leading out"},
    {OddFile::kFifo, "a FIFO"},
    {OddFile::kDevice, "a device"},
};

// Makes `path` as `kind`: a link to `outside` (a file outside the game), a FIFO, or a character device
// that reads zeros without end (as /dev/zero). False when it cannot be made (a device needs the right
// to make one).
inline bool MakeOddFile(OddFile kind, const std::string& path, const std::string& outside) {
  switch (kind) {
    case OddFile::kLinkOut: return symlink(outside.c_str(), path.c_str()) == 0;
    case OddFile::kFifo: return mkfifo(path.c_str(), 0644) == 0;
    case OddFile::kDevice: return mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;
  }
  return false;
}

// Runs `body` in a child process and gives its exit status (what body returned), or 128 + the signal
// that ended it. The child's alarm ends it after `guard_seconds`, so a reader that blocks shows as
// 128 + SIGALRM instead of hanging the test.
inline int RunGuarded(const std::function<int()>& body, unsigned guard_seconds = 60) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    alarm(guard_seconds);
    _exit(body());
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

#include "platform/confined_open.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/host_path.h"
#include "platform/posix/confined_roots.h"

namespace {

std::atomic<bool> g_force_walk{false};

// Closes a descriptor and keeps the errno that explains the failure.
void CloseKeepingErrno(int fd) {
  const int e = errno;
  close(fd);
  errno = e;
}

// One step of the walk: a link, whichever way it points, is refused as openat2 refuses it.
int WalkStep(int dir, const std::string& name, int flags, mode_t mode) {
  const int fd = openat(dir, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0 && errno == ENOTDIR) {
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;
  }
  return fd;
}

// Opens `rel` beneath `root` one component at a time, every folder opened without following a link;
// ".." is refused outright.
int WalkBeneath(int root, const std::string& rel, int flags, mode_t mode) {
  int dir = root;
  size_t pos = 0;
  std::string name = ".";
  for (;;) {
    size_t slash = rel.find('/', pos);
    const bool last = slash == std::string::npos;
    if (last) slash = rel.size();
    std::string comp = rel.substr(pos, slash - pos);
    pos = slash + 1;
    if (comp == "..") {
      if (dir != root) close(dir);
      errno = EXDEV;
      return -1;
    }
    if (!comp.empty() && comp != ".") {
      if (last) {
        name = std::move(comp);
        break;
      }
      const int next = WalkStep(dir, comp, O_PATH | O_DIRECTORY, 0);
      if (dir != root) CloseKeepingErrno(dir);
      if (next < 0) return -1;
      dir = next;
    }
    if (last) break;
  }
  const int fd = WalkStep(dir, name, flags, mode);
  if (dir != root) CloseKeepingErrno(dir);
  return fd;
}

// Opens `rel` beneath the folder `root`: no "..", no link and no mount crossing of /proc leads out,
// whatever changes between the caller's look-up and this call.
int OpenBeneath(int root, const std::string& rel, int flags, mode_t mode) {
  if (!g_force_walk.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_SYMLINKS;
    const char* path = rel.empty() ? "." : rel.c_str();
    const long fd = syscall(SYS_openat2, root, path, &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
  }
  return WalkBeneath(root, rel, flags, mode);
}

// Finds the root of the resolved path `real` and opens what lies beneath it. Writes never reach a
// version-control folder.
int OpenUnderRoot(const std::string& real, RootAccess access, int flags, mode_t mode) {
  RootMatch match;
  if (!FindRoot(real, access, &match)) return -1;
  if (access == RootAccess::kWrite && InVersionControl(match.rel)) {
    errno = EACCES;
    return -1;
  }
  if (match.fd < 0) {
    errno = ENOENT;
    return -1;
  }
  return OpenBeneath(match.fd, match.rel, flags, mode);
}

bool Unconfined(RootAccess access) { return access == RootAccess::kRead && !ReadsConfined(); }

// Opens `host_path` (links inside a root followed) beneath the roots of `access`.
int OpenExisting(const std::string& host_path, RootAccess access, int flags) {
  if (Unconfined(access)) return open(host_path.c_str(), flags | O_CLOEXEC);
  std::string real;
  if (!ResolveHostPath(host_path, true, &real)) {
    errno = ENOENT;
    return -1;
  }
  return OpenUnderRoot(real, access, flags, 0);
}

// Keeps `fd` only when it is a regular file, and makes it blocking again.
int KeepRegular(int fd, int refused_errno) {
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = refused_errno;
    return -1;
  }
  const int fl = fcntl(fd, F_GETFL);
  if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    CloseKeepingErrno(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int OpenRegularForRead(const std::string& host_path) {
  // Without blocking: a FIFO would wait for a writer before the type could be checked.
  return KeepRegular(OpenExisting(host_path, RootAccess::kRead, O_RDONLY | O_NONBLOCK | O_NOCTTY), ENOENT);
}

int OpenEngineFileForRead(const char* engine_path) {
  std::string host;
  if (!HostPath(engine_path, &host)) {
    errno = ENOENT;
    return -1;
  }
  return OpenRegularForRead(host);
}

int OpenFolderConfined(const std::string& host_path, RootAccess access) {
  return OpenExisting(host_path, access, O_RDONLY | O_DIRECTORY);
}

int OpenParentConfined(const std::string& host_path, RootAccess access, std::string* last) {
  std::string real;
  if (!ResolveHostPath(host_path, false, &real)) {
    errno = ENOENT;
    return -1;
  }
  const size_t slash = real.rfind('/');
  if (Unconfined(access)) {
    if (real == "/") {
      errno = EACCES;
      return -1;
    }
    *last = real.substr(slash + 1);
    const std::string parent = slash == 0 ? "/" : real.substr(0, slash);
    return open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  RootMatch match;
  if (!FindRoot(real, access, &match)) return -1;
  if (match.rel.empty() || (access == RootAccess::kWrite && InVersionControl(match.rel))) {
    errno = EACCES;
    return -1;
  }
  if (match.fd < 0) {
    errno = ENOENT;
    return -1;
  }
  const size_t cut = match.rel.rfind('/');
  const std::string parent = cut == std::string::npos ? std::string() : match.rel.substr(0, cut);
  const int fd = OpenBeneath(match.fd, parent, O_RDONLY | O_DIRECTORY, 0);
  if (fd >= 0) *last = cut == std::string::npos ? match.rel : match.rel.substr(cut + 1);
  return fd;
}

int OpenForWrite(const std::string& host_path, int flags, mode_t mode) {
  if ((flags & O_ACCMODE) == O_RDONLY) {
    errno = EINVAL;
    return -1;
  }
  std::string real;
  if (!ResolveHostPath(host_path, false, &real)) {
    errno = ENOENT;
    return -1;
  }
  // Without blocking: a FIFO would wait for a reader; anything but a regular file is then refused.
  return KeepRegular(OpenUnderRoot(real, RootAccess::kWrite, flags | O_NONBLOCK | O_NOCTTY, mode), EACCES);
}

int MakeFolderConfined(const std::string& host_path, mode_t mode) {
  std::string real;
  if (!ResolveHostPath(host_path, false, &real)) {
    errno = ENOENT;
    return -1;
  }
  RootMatch match;
  if (!FindRoot(real, RootAccess::kWrite, &match)) return -1;
  if (match.rel.empty()) {
    if (match.fd >= 0) {
      errno = EEXIST;
      return -1;
    }
    // The engine's own folder, named by the engine: its parent is the player's and no root.
    if (mkdir(match.root->path.c_str(), mode) != 0) return -1;
    if (OpenRootNow(match.root) < 0) {
      errno = EACCES;
      return -1;
    }
    return 0;
  }
  std::string last;
  const int dir = OpenParentConfined(host_path, RootAccess::kWrite, &last);
  if (dir < 0) return -1;
  const int r = mkdirat(dir, last.c_str(), mode);
  CloseKeepingErrno(dir);
  return r;
}

bool StatConfined(const std::string& host_path, RootAccess access, struct stat* st) {
  if (Unconfined(access)) return stat(host_path.c_str(), st) == 0;
  // O_PATH opens nothing: a FIFO or a device is looked at, not opened.
  const int fd = OpenExisting(host_path, access, O_PATH);
  if (fd < 0) return false;
  const bool ok = fstat(fd, st) == 0;
  close(fd);
  return ok;
}

std::string RealPathOfDescriptor(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string path(4096, '\0');
  const ssize_t n = readlink(link.c_str(), path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size() || path[0] != '/') return std::string();
  path.resize(static_cast<size_t>(n));
  return path;
}

void ForceComponentWalkForTests(bool on) { g_force_walk.store(on, std::memory_order_relaxed); }

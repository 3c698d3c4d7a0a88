#include "platform/instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kComeForward = 'F';
constexpr int64_t kPeerPatienceMs = 1000;  // how long an accepted peer may take to send its byte
constexpr int kConnectWaitMs = 500;        // how long a later start tries to reach the holder
constexpr int kAcceptsPerCall = 64;        // a flood of connections cannot keep the caller here
// Room the folder leaves in a socket address for "/kx-<16 hex>.sock".
constexpr size_t kFolderRoom = sizeof(sockaddr_un{}.sun_path) - 1 - 25;

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A folder only this user can enter: a real directory (not a symlink), owned by the user, mode 0700.
bool IsPrivateFolder(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == geteuid() && (st.st_mode & 0777) == 0700;
}

// The engine's folder among the user's state: $XDG_STATE_HOME/kestrix, else ~/.local/state/kestrix;
// empty without an absolute home.
std::string StateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/kestrix";
  const char* home = std::getenv("HOME");
  std::string base = home != nullptr ? home : "";
  if (base.empty() || base[0] != '/') {
    const passwd* entry = getpwuid(geteuid());
    base = entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
  }
  if (base.empty() || base[0] != '/') return {};
  return base + "/.local/state/kestrix";
}

// Makes the folders of `path` that are missing, each 0700 as the user's state folders are made.
void MakeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0700);
  }
  mkdir(path.c_str(), 0700);
}

// A folder of the user (a real directory, not a symlink) is made 0700 if it is not; anything else,
// such as a folder another user made in its place, is refused.
bool MakePrivate(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  const bool mine = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
                    ((st.st_mode & 07777) == 0700 || fchmod(fd, 0700) == 0);
  close(fd);
  return mine && IsPrivateFolder(path);
}

bool IsUsableFolder(const char* path) {
  return path != nullptr && path[0] == '/' && std::strlen(path) <= kFolderRoom && IsPrivateFolder(path);
}

// "<folder>/kx-<hash of the name>" without the ending; empty when there is no private folder.
std::string LockStem(const char* name) {
  const std::string folder = InstanceLockFolder();
  if (folder.empty()) return {};
  uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) h = (h ^ *p) * 0x100000001b3ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return folder + "/kx-" + hex;
}

bool SocketAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool PeerIsThisUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

void DropPeer(InstanceLock* lock, int i) {
  close(lock->peer_fd[i]);
  lock->peer_fd[i] = -1;
}

void AcceptPeers(InstanceLock* lock, int64_t now) {
  // accept() makes and drops a whole socket when nobody waits, and this runs at every pump: ask first.
  pollfd waiting{lock->socket_fd, POLLIN, 0};
  if (poll(&waiting, 1, 0) != 1 || (waiting.revents & POLLIN) == 0) return;
  int slot = 0;
  for (int tries = 0; tries < kAcceptsPerCall; ++tries) {
    while (slot < kComeForwardPeers && lock->peer_fd[slot] >= 0) ++slot;
    if (slot == kComeForwardPeers) return;  // the rest wait in the backlog
    const int peer = accept4(lock->socket_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0) return;
    if (!PeerIsThisUser(peer)) {
      close(peer);
      continue;
    }
    lock->peer_fd[slot] = peer;
    lock->peer_deadline[slot] = now + kPeerPatienceMs;
  }
}

}  // namespace

std::string InstanceLockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsUsableFolder(runtime)) return runtime;
  // Not a shared temporary folder, where another user could make the folder first: a folder in the
  // user's own home.
  const std::string folder = StateFolder();
  if (folder.empty() || folder.size() > kFolderRoom) return {};
  MakeFolders(folder);
  return MakePrivate(folder) ? folder : std::string();
}

InstanceLockResult AcquireInstanceLock(InstanceLock* lock, const char* name, bool listen_for_requests) {
  *lock = InstanceLock{};
  const std::string stem = LockStem(name);
  if (stem.empty()) return kLockFailed;
  const int lock_fd = open((stem + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock_fd < 0) return kLockFailed;
  if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(lock_fd);
    return err == EWOULDBLOCK ? kLockExists : kLockFailed;
  }
  lock->lock_fd = lock_fd;
  if (!listen_for_requests) return kLockHeld;

  // Holding the flock proves no one else serves the socket: a file left there by a crashed run is
  // stale and goes.
  const std::string path = stem + ".sock";
  sockaddr_un addr;
  if (SocketAddress(path, &addr)) {
    unlink(path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 8) == 0) {
      lock->socket_fd = fd;
      lock->socket_path = path;
      return kLockHeld;
    }
    if (fd >= 0) close(fd);
  }
  ReleaseInstanceLock(lock);
  return kLockFailed;
}

void ReleaseInstanceLock(InstanceLock* lock) {
  for (int i = 0; i < kComeForwardPeers; ++i) {
    if (lock->peer_fd[i] >= 0) DropPeer(lock, i);
  }
  if (lock->socket_fd >= 0) {
    // Unlinked while the flock is still held, so it never removes a successor's socket.
    unlink(lock->socket_path.c_str());
    close(lock->socket_fd);
  }
  if (lock->lock_fd >= 0) close(lock->lock_fd);
  *lock = InstanceLock{};
}

int AskLockHolderToComeForward(const char* name) {
  const std::string stem = LockStem(name);
  sockaddr_un addr;
  if (stem.empty() || !SocketAddress(stem + ".sock", &addr)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // A full backlog answers EAGAIN: try again for a short while, sleeping between tries.
  const int64_t deadline = NowMs() + kConnectWaitMs;
  int rc;
  while ((rc = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr)) != 0 &&
         (errno == EAGAIN || errno == EINTR) && NowMs() < deadline) {
    poll(nullptr, 0, 10);
  }
  int result = -1;
  if (rc == 0 && PeerIsThisUser(fd)) {
    const char c = kComeForward;
    if (send(fd, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) result = 0;
  }
  close(fd);
  return result;
}

int TakeComeForwardRequests(InstanceLock* lock) {
  if (lock->socket_fd < 0) return 0;
  const int64_t now = NowMs();
  AcceptPeers(lock, now);
  int count = 0;
  for (int i = 0; i < kComeForwardPeers; ++i) {
    if (lock->peer_fd[i] < 0) continue;
    char c = 0;
    const ssize_t n = recv(lock->peer_fd[i], &c, 1, MSG_DONTWAIT);
    if (n == 1) {
      if (c == kComeForward) ++count;
      DropPeer(lock, i);
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) || now >= lock->peer_deadline[i]) {
      DropPeer(lock, i);  // hung up, failed, or silent for too long
    }
  }
  return count;
}

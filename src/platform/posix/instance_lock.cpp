#include "platform/instance_lock.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kComeForward = 'F';

// "\0kestrix.<uid>.<name>"; a name that does not fit keeps its tail and gains a hash of the whole.
socklen_t LockAddress(const char* name, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  std::string text = "kestrix." + std::to_string(getuid()) + ".";
  const std::string full = name;
  const size_t room = sizeof addr->sun_path - 1;
  if (text.size() + full.size() <= room) {
    text += full;
  } else {
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (unsigned char c : full) h = (h ^ c) * 0x100000001b3ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    const size_t keep = room - text.size() - 17;
    text += hex;
    text += '.';
    text += full.substr(full.size() - keep);
  }
  std::memcpy(addr->sun_path + 1, text.data(), text.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + text.size());
}

}  // namespace

InstanceLockResult AcquireInstanceLock(InstanceLock* lock, const char* name, bool listen_for_requests) {
  lock->fd = -1;
  sockaddr_un addr;
  const socklen_t len = LockAddress(name, &addr);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return kLockFailed;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
    const int err = errno;
    close(fd);
    return err == EADDRINUSE ? kLockExists : kLockFailed;
  }
  if (listen_for_requests && listen(fd, 8) != 0) {
    close(fd);
    return kLockFailed;
  }
  lock->fd = fd;
  return kLockHeld;
}

void ReleaseInstanceLock(InstanceLock* lock) {
  if (lock->fd >= 0) close(lock->fd);
  lock->fd = -1;
}

int AskLockHolderToComeForward(const char* name) {
  sockaddr_un addr;
  const socklen_t len = LockAddress(name, &addr);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int result = -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
    const char c = kComeForward;
    if (send(fd, &c, 1, MSG_NOSIGNAL) == 1) result = 0;
  }
  close(fd);
  return result;
}

int TakeComeForwardRequests(InstanceLock* lock) {
  if (lock->fd < 0) return 0;
  int count = 0;
  // A bounded number per call: a flood of connections cannot keep the caller here.
  for (int i = 0; i < 64; ++i) {
    const int peer = accept4(lock->fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) break;
    // The sender writes its one byte before it closes; a peer that sends nothing is not counted.
    char c = 0;
    timeval tv{0, 20000};
    setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (recv(peer, &c, 1, 0) == 1 && c == kComeForward) ++count;
    close(peer);
  }
  return count;
}

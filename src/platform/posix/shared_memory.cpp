/*
 * Manages POSIX shared memory objects and moves bytes in and out of them through their
 * descriptors, without mapping them. A link id becomes part of an object name, under which one
 * process creates the block and another of the same user opens it; the link can be recovered from
 * the name. A SharedBlock carries descriptor, size and name between the calls until
 * CloseSharedBlock ends its use.
 */
#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

// Sixteen hex digits and the terminator fill the 17 bytes. User 1000, process 42 and bits 255 give
// "1000.42.00000000000000ff".
std::string NewSharedLinkId(uint64_t bits) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
  return std::to_string(static_cast<unsigned long>(getuid())) + "." + std::to_string(static_cast<long>(getpid())) +
         "." + hex;
}

std::string SharedBlockName(const char* base, const std::string& link) {
  return "/" + std::string(base ? base : "") + "." + link;
}

bool SharedBlockLink(const char* base, const std::string& object, std::string* link) {
  const std::string prefix = SharedBlockName(base, "");
  // With base "app" the prefix is "/app.", so "/app.1000.42.ff" yields "1000.42.ff"; a bare
  // "/app." is refused because its link would be empty.
  if (object.size() <= prefix.size() || object.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = object.substr(prefix.size());
  for (const char c : rest) {
    const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
    if (!allowed) return false;
  }
  *link = rest;
  return true;
}

bool CreateSharedBlock(const std::string& object, size_t size, SharedBlock* block) {
  // O_EXCL makes the call fail when the name exists, so a block created here never takes over an
  // object that someone else made.
  const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    // close and shm_unlink can overwrite errno, so the ftruncate error is kept and put back for
    // the caller.
    const int err = errno;
    close(fd);
    shm_unlink(object.c_str());
    errno = err;
    return false;
  }
  block->fd = fd;
  block->size = size;
  block->name = object;
  return true;
}

bool ResizeSharedBlock(SharedBlock* block, size_t size) {
  if (block->fd < 0 || ftruncate(block->fd, static_cast<off_t>(size)) != 0) return false;
  block->size = size;
  return true;
}

bool OpenSharedBlock(const std::string& object, SharedBlock* block) {
  const int fd = shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat st;
  // Only this user's objects are used.
  if (fstat(fd, &st) != 0 || st.st_uid != getuid()) {
    close(fd);
    return false;
  }
  block->fd = fd;
  // This is the size at the time of opening; a later resize through another SharedBlock does not
  // update it.
  block->size = static_cast<size_t>(st.st_size);
  block->name = object;
  return true;
}

bool ReadShared(const SharedBlock& block, size_t offset, void* out, size_t length) {
  auto* p = static_cast<uint8_t*>(out);
  while (length > 0) {
    const ssize_t n = pread(block.fd, p, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // 0 means the object ended before `length` bytes were read; `out` may then be partly filled.
    if (n <= 0) return false;
    p += n;
    offset += static_cast<size_t>(n);
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteShared(const SharedBlock& block, size_t offset, const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (length > 0) {
    const ssize_t n = pwrite(block.fd, p, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    offset += static_cast<size_t>(n);
    length -= static_cast<size_t>(n);
  }
  return true;
}

void CloseSharedBlock(SharedBlock* block, bool unlink) {
  if (block->fd >= 0) close(block->fd);
  // Unlinking removes just the name: a process that already has the object open keeps its
  // contents.
  if (unlink && !block->name.empty()) shm_unlink(block->name.c_str());
  *block = SharedBlock{};
}

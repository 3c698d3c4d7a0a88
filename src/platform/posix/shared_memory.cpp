#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::string SharedBlockName(const char* name, const std::string& link) {
  return "/" + std::string(name ? name : "") + "." + std::to_string(static_cast<unsigned long>(getuid())) + "." + link;
}

bool CreateSharedBlock(const char* name, const std::string& link, size_t size, SharedBlock* block) {
  const std::string object = SharedBlockName(name, link);
  int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    // Left by a run that ended without cleaning up: taken away once.
    shm_unlink(object.c_str());
    fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  if (fd < 0) return false;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    shm_unlink(object.c_str());
    return false;
  }
  block->fd = fd;
  block->size = size;
  block->name = object;
  return true;
}

bool OpenSharedBlock(const char* name, const std::string& link, SharedBlock* block) {
  const std::string object = SharedBlockName(name, link);
  const int fd = shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat st;
  // Only this user's objects are used.
  if (fstat(fd, &st) != 0 || st.st_uid != getuid()) {
    close(fd);
    return false;
  }
  block->fd = fd;
  block->size = static_cast<size_t>(st.st_size);
  block->name = object;
  return true;
}

bool ReadShared(const SharedBlock& block, size_t offset, void* out, size_t length) {
  auto* p = static_cast<uint8_t*>(out);
  while (length > 0) {
    const ssize_t n = pread(block.fd, p, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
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
  if (unlink && !block->name.empty()) shm_unlink(block->name.c_str());
  *block = SharedBlock{};
}

#include "platform/registry.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/confined_open.h"
#include "platform/registry_file.h"

namespace {

// The default backend: kxreg.reg in the current folder (the game folder), read at the first look-up.
// It is a game file like any other: only a regular file beneath the game's roots; a link leading out,
// a FIFO or a device reads as no registry file at all.
std::mutex g_file_lock;
bool g_file_read = false;
RegistryFile g_file;

void LoadRegistryFile(RegistryFile* file) {
  const int fd = OpenRegularForRead("kxreg.reg");
  FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
  if (!f) {
    if (fd >= 0) close(fd);
    return;
  }
  std::string text;
  char chunk[4096];
  size_t n;
  // A registry file is small; anything past 16 MB is not read.
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() < (16u << 20)) text.append(chunk, n);
  std::fclose(f);
  ParseRegistryFile(text.data(), text.size(), file);
}

int FileRead(void*, const char* key, const char* name, char* buffer, uint32_t size) {
  std::lock_guard<std::mutex> g(g_file_lock);
  if (!g_file_read) {
    g_file_read = true;
    g_file = RegistryFile{};
    LoadRegistryFile(&g_file);
  }
  return RegistryFileRead(g_file, key, name, buffer, size);
}

const RegistryBackend kFileRegistry = {FileRead, nullptr};
std::atomic<const RegistryBackend*> g_backend{&kFileRegistry};

}  // namespace

int RegistryReadValue(const char* key, const char* name, char* buffer, uint32_t size) {
  if (buffer && size > 0) buffer[0] = '\0';
  const RegistryBackend* b = g_backend.load(std::memory_order_acquire);
  const int result = b->read(b->ctx, key, name, buffer, size);
  if (result != 0 && buffer && size > 0) buffer[0] = '\0';
  return result;
}

void SetRegistryBackend(const RegistryBackend* backend) {
  if (!backend) {
    std::lock_guard<std::mutex> g(g_file_lock);
    g_file_read = false;
  }
  g_backend.store(backend ? backend : &kFileRegistry, std::memory_order_release);
}

#include "platform/registry.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/registry_file.h"

namespace {

// The default backend: kxreg.reg in the current folder (the game folder), read at the first look-up.
std::once_flag g_file_once;
RegistryFile g_file;

int FileRead(void*, const char* key, const char* name, char* buffer, uint32_t size) {
  std::call_once(g_file_once, [] {
    FILE* f = std::fopen("kxreg.reg", "rb");
    if (!f) return;
    std::string text;
    char chunk[4096];
    size_t n;
    // A registry file is small; anything past 16 MB is not read.
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() < (16u << 20)) text.append(chunk, n);
    std::fclose(f);
    ParseRegistryFile(text.data(), text.size(), &g_file);
  });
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
  g_backend.store(backend ? backend : &kFileRegistry, std::memory_order_release);
}

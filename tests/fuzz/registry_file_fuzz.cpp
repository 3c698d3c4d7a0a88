// Fuzzes the registry file's parser: the input is the file's text. Its parsed form must hold no more
// than a small multiple of the text; a few keys and names are looked up into buffers of several sizes,
// each of which must come back terminated within its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegistryFile file;
  ParseRegistryFile(reinterpret_cast<const char*>(data), size, &file);
  if (RegistryFileHeldBytes(file) > 4 * size + 64) std::abort();
  const char* keys[] = {"HKEY_CURRENT_USER\\Software\\Game", "hkey_local_machine\\a", "", "\x83\x41"};
  const char* names[] = {nullptr, "Name", "", "\x82"};
  for (const char* key : keys) {
    for (const char* name : names) {
      for (uint32_t cap : {1u, 5u, 64u}) {
        char buffer[64];
        std::memset(buffer, 0x55, sizeof buffer);
        const int r = RegistryFileRead(file, key, name, buffer, cap);
        if (r != 0 && buffer[0] != '\0') std::abort();
        if (std::memchr(buffer, '\0', cap) == nullptr) std::abort();
      }
    }
  }
  return 0;
}

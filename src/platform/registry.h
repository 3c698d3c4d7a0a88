// Registry reads. On Linux the registry a game reads is a read-only REGEDIT4 text file, "kxreg.reg" in
// the game folder (its form: registry_file.h), a regular file beneath the game's roots. The file is read
// once, at the first read.
#pragma once
#include <cstdint>

// Reads value `name` (null or "": the key's default value) of key `key` ("HKEY_CURRENT_USER\Software\X")
// into `buffer` of `size` bytes: a text with its NUL, a dword as four bytes low first, hex as its
// bytes. 0, or -1 when there is no such value or it does not fit (a NUL always follows what was
// read). The buffer's first byte is 0 on every failure.
int RegistryReadValue(const char* key, const char* name, char* buffer, uint32_t size);

struct RegistryBackend {
  int (*read)(void* ctx, const char* key, const char* name, char* buffer, uint32_t size);
  void* ctx;
};
// Installs a backend (null restores the file in the current folder, the game folder, read anew at the
// next look-up).
void SetRegistryBackend(const RegistryBackend* backend);

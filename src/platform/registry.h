// Registry reads. On Linux the registry a game reads is a read-only REGEDIT4 text file, "kxreg.reg" in
// the game folder (Shift-JIS): "[HKEY_...\key]" sections with "name"="text" (\\ and \" escaped), @= for
// a key's default value, dword:xxxxxxxx and hex:xx,xx,... values. Key paths and value names match
// without regard to ASCII case. The file is read once, at the first read.
#pragma once
#include <cstdint>

// Reads value `name` (null: the key's default value) of key `key` ("HKEY_CURRENT_USER\Software\X")
// into `buffer` of `size` bytes: a text with its NUL, a dword as four bytes low first, hex as its
// bytes. 0, or -1 when there is no such value or it does not fit (a NUL always follows what was
// read). The buffer's first byte is 0 on every failure.
int RegistryReadValue(const char* key, const char* name, char* buffer, uint32_t size);

struct RegistryBackend {
  int (*read)(void* ctx, const char* key, const char* name, char* buffer, uint32_t size);
  void* ctx;
};
// Installs a backend (null restores the file in the current folder, the game folder).
void SetRegistryBackend(const RegistryBackend* backend);

// The parser of the file's text, for the backends and tests: looks `key` and `name` up in `text`.
int RegistryFileLookup(const char* text, uint32_t length, const char* key, const char* name, char* buffer,
                       uint32_t size);

// The registry file's parser: a REGEDIT4 text (Shift-JIS) with "[HKEY_...\key]" sections, "name"="text"
// values (\\ and \" escaped), @= for a key's default value, dword:xxxxxxxx and hex:xx,xx,... values whose
// lines may go on after a '\'. The default value is the value with the empty name, so @= and ""= name
// the same value. Key paths and value names match without regard to ASCII case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A parsed file. A game's file is outside input: every text lives once in one byte store and the
// records point into it, so whatever the file holds (line ends, long keys over many values) its parsed
// form holds a small multiple of its size.
struct RegistryFile {
  struct Key {
    uint32_t at, length;  // the key path in `bytes`
  };
  struct Value {
    uint32_t key;          // index into `keys`
    uint32_t at;           // the name in `bytes`, its data right after it
    uint32_t name_length;  // 0 for the default value
    uint32_t data_length;  // the bytes a read gives (a text without its NUL)
  };
  std::string bytes;
  std::vector<Key> keys;
  std::vector<Value> values;  // in file order
};

// Parses `text` in one pass into `file` (what it held before is dropped).
void ParseRegistryFile(const char* text, size_t length, RegistryFile* file);
// The memory the parsed form holds, in bytes.
size_t RegistryFileHeldBytes(const RegistryFile& file);

// Reads value `name` (null or "": the key's default value) of key `key` into `buffer` of `size` bytes: a
// text with its NUL, a dword as four bytes low first, hex as its bytes. A later line overrides an earlier
// one. 0, or -1 when there is no such value or it does not fit (a NUL always follows what was read); the
// buffer's first byte is 0 on every failure.
int RegistryFileRead(const RegistryFile& file, const char* key, const char* name, char* buffer, uint32_t size);

// Parses `text` and reads one value from it (tests and fakes).
int RegistryFileLookup(const char* text, uint32_t length, const char* key, const char* name, char* buffer,
                       uint32_t size);

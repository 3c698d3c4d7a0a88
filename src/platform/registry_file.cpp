#include "platform/registry_file.h"

#include <cstring>
#include <string_view>

namespace {

bool IsLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
uint8_t FoldAscii(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// Equal without regard to ASCII case; the second byte of a two-byte character compares exactly.
bool SameName(std::string_view a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
    if (IsLead(x) && i + 1 < n) {
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (FoldAscii(x) != FoldAscii(y)) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted text starting at s[*i] (the opening quote), with \\ and \" escapes, appended to `out`.
// false when it does not close on the line.
bool ReadQuoted(std::string_view s, size_t* i, std::string* out) {
  if (*i >= s.size() || s[*i] != '"') return false;
  for (size_t p = *i + 1; p < s.size(); ++p) {
    const char c = s[p];
    if (IsLead(static_cast<uint8_t>(c)) && p + 1 < s.size()) {
      out->push_back(c);
      out->push_back(s[++p]);
    } else if (c == '\\' && p + 1 < s.size()) {
      out->push_back(s[++p]);
    } else if (c == '"') {
      *i = p + 1;
      return true;
    } else {
      out->push_back(c);
    }
  }
  return false;
}

// The data after '=', appended to `out`; false when it is none of the known forms.
bool ReadData(std::string_view v, std::string* out) {
  if (!v.empty() && v[0] == '"') {
    size_t i = 0;
    return ReadQuoted(v, &i, out);
  }
  if (v.substr(0, 6) == "dword:") {
    if (v.size() != 14) return false;
    uint32_t value = 0;
    for (size_t i = 6; i < 14; ++i) {
      const int d = HexDigit(v[i]);
      if (d < 0) return false;
      value = value << 4 | static_cast<uint32_t>(d);
    }
    for (int b = 0; b < 4; ++b) out->push_back(static_cast<char>(value >> (8 * b) & 0xFF));
    return true;
  }
  size_t colon = std::string_view::npos;
  if (v.substr(0, 4) == "hex:") colon = 3;
  if (v.substr(0, 4) == "hex(") {
    const size_t close = v.find("):");
    if (close != std::string_view::npos) colon = close + 1;
  }
  if (colon == std::string_view::npos) return false;
  int high = -1;
  for (size_t i = colon + 1; i < v.size(); ++i) {
    const char c = v[i];
    if (c == ',' || c == ' ' || c == '\t') {
      if (high >= 0) out->push_back(static_cast<char>(high));
      high = -1;
      continue;
    }
    const int d = HexDigit(c);
    if (d < 0) return false;
    high = high < 0 ? d : (high << 4 | d);
    if (high > 0xFF) return false;
  }
  if (high >= 0) out->push_back(static_cast<char>(high));
  return true;
}

// Takes one logical line into the file. `in_key` tells whether values go to the last key;
// `key_used` whether that key holds a value yet (a key without values is dropped again, so that
// headers alone cost nothing).
void TakeLine(std::string_view line, bool* in_key, bool* key_used, RegistryFile* file) {
  if (line.empty() || line[0] == ';') return;
  if (line[0] == '[') {
    if (*in_key && !*key_used) {
      file->bytes.resize(file->keys.back().at);
      file->keys.pop_back();
    }
    const size_t close = line.rfind(']');
    *in_key = close != std::string_view::npos && close > 1 && line[1] != '-';
    *key_used = false;
    if (*in_key) {
      file->keys.push_back({static_cast<uint32_t>(file->bytes.size()), static_cast<uint32_t>(close - 1)});
      file->bytes.append(line.substr(1, close - 1));
    }
    return;
  }
  if (!*in_key) return;
  const size_t at = file->bytes.size();
  size_t i = 0;
  bool taken = false;
  if (line[0] == '@') {
    i = 1;
    taken = true;
  } else {
    taken = ReadQuoted(line, &i, &file->bytes);
  }
  const size_t name_length = file->bytes.size() - at;
  taken = taken && i < line.size() && line[i] == '=' && ReadData(line.substr(i + 1), &file->bytes);
  if (!taken) {
    file->bytes.resize(at);
    return;
  }
  *key_used = true;
  file->values.push_back({static_cast<uint32_t>(file->keys.size() - 1), static_cast<uint32_t>(at),
                          static_cast<uint32_t>(name_length),
                          static_cast<uint32_t>(file->bytes.size() - at - name_length)});
}

}  // namespace

void ParseRegistryFile(const char* text, size_t length, RegistryFile* file) {
  *file = RegistryFile{};
  // The records count in 32 bits.
  if (length > UINT32_MAX) length = UINT32_MAX;
  bool in_key = false, key_used = false;
  // The logical line being joined: physical lines go on where one ends in a '\' (the continuation of
  // hex values), each without its line end and leading blanks. One buffer serves every line.
  std::string line;
  size_t i = 0;
  while (i < length) {
    const void* found = std::memchr(text + i, '\n', length - i);
    const size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - text) : length;
    size_t stop = end;
    if (stop > i && text[stop - 1] == '\r') --stop;
    size_t from = i;
    while (from < stop && (text[from] == ' ' || text[from] == '\t')) ++from;
    line.append(text + from, stop - from);
    i = end + 1;
    // A quoted text ends in '"', so a line that ends in '\' is a hex value going on.
    if (!line.empty() && line.back() == '\\') {
      line.pop_back();
      continue;
    }
    TakeLine(line, &in_key, &key_used, file);
    line.clear();
  }
  if (!line.empty()) TakeLine(line, &in_key, &key_used, file);
  if (in_key && !key_used) {
    file->bytes.resize(file->keys.back().at);
    file->keys.pop_back();
  }
  file->bytes.shrink_to_fit();
  file->keys.shrink_to_fit();
  file->values.shrink_to_fit();
}

size_t RegistryFileHeldBytes(const RegistryFile& file) {
  return file.bytes.capacity() + file.keys.capacity() * sizeof(RegistryFile::Key) +
         file.values.capacity() * sizeof(RegistryFile::Value);
}

int RegistryFileRead(const RegistryFile& file, const char* key, const char* name, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return -1;
  buffer[0] = '\0';
  if (!key) return -1;
  // A read without a name and a read of the empty name both give the default value.
  const bool want_default = name == nullptr || name[0] == '\0';
  const std::string_view bytes = file.bytes;
  // The values of one key follow each other: its path is compared once per run of them.
  uint32_t compared_key = UINT32_MAX;
  bool key_matches = false;
  for (auto it = file.values.rbegin(); it != file.values.rend(); ++it) {
    const RegistryFile::Value& v = *it;
    if (v.key != compared_key) {
      compared_key = v.key;
      const RegistryFile::Key& k = file.keys[v.key];
      key_matches = SameName(bytes.substr(k.at, k.length), key);
    }
    if (!key_matches) continue;
    if (want_default ? v.name_length != 0 : !SameName(bytes.substr(v.at, v.name_length), name)) continue;
    // Room for the bytes and the NUL that always follows them.
    if (v.data_length + uint64_t{1} > size) return -1;
    std::memcpy(buffer, bytes.data() + v.at + v.name_length, v.data_length);
    buffer[v.data_length] = '\0';
    return 0;
  }
  return -1;
}

int RegistryFileLookup(const char* text, uint32_t length, const char* key, const char* name, char* buffer,
                       uint32_t size) {
  RegistryFile file;
  ParseRegistryFile(text ? text : "", text ? length : 0, &file);
  return RegistryFileRead(file, key, name, buffer, size);
}

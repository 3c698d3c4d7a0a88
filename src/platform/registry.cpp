#include "platform/registry.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct RegistryValue {
  std::string key;   // as written in the section header
  std::string name;  // empty with is_default
  bool is_default;
  std::string data;  // the bytes a read gives (a text without its NUL)
};

bool IsLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
uint8_t FoldAscii(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// Equal without regard to ASCII case; the second byte of a two-byte character compares exactly.
bool SameName(const std::string& a, const char* b) {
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

// A quoted text starting at s[*i] (the opening quote), with \\ and \" escapes. false when it does not
// close on the line.
bool ReadQuoted(const std::string& s, size_t* i, std::string* out) {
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

bool ReadData(const std::string& v, std::string* out) {
  if (!v.empty() && v[0] == '"') {
    size_t i = 0;
    return ReadQuoted(v, &i, out);
  }
  if (v.rfind("dword:", 0) == 0) {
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
  size_t colon = std::string::npos;
  if (v.rfind("hex:", 0) == 0) colon = 3;
  if (v.rfind("hex(", 0) == 0) colon = v.find("):") == std::string::npos ? std::string::npos : v.find("):") + 1;
  if (colon == std::string::npos) return false;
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

// The file's logical lines: physical lines joined where one ends in a '\' (the continuation of hex
// values), each without its line end and leading blanks.
std::vector<std::string> LogicalLines(const char* text, uint32_t length) {
  std::vector<std::string> lines;
  std::string line;
  uint32_t i = 0;
  while (i < length) {
    uint32_t end = i;
    while (end < length && text[end] != '\n') ++end;
    std::string part(text + i, end - i);
    if (!part.empty() && part.back() == '\r') part.pop_back();
    const size_t first = part.find_first_not_of(" \t");
    part = first == std::string::npos ? std::string() : part.substr(first);
    line += part;
    // A quoted text ends in '"', so a line that ends in '\' is a hex value going on.
    const bool continued = !line.empty() && line.back() == '\\';
    if (continued) {
      line.pop_back();
    } else {
      lines.push_back(std::move(line));
      line.clear();
    }
    i = end + 1;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::vector<RegistryValue> ParseRegistryFile(const char* text, uint32_t length) {
  std::vector<RegistryValue> values;
  std::string key;
  bool in_key = false;
  for (const std::string& line : LogicalLines(text, length)) {
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.rfind(']');
      in_key = close != std::string::npos && close > 1 && line[1] != '-';
      if (in_key) key = line.substr(1, close - 1);
      continue;
    }
    if (!in_key) continue;
    RegistryValue value{key, {}, false, {}};
    size_t i = 0;
    if (line[0] == '@') {
      value.is_default = true;
      i = 1;
    } else if (!ReadQuoted(line, &i, &value.name)) {
      continue;
    }
    if (i >= line.size() || line[i] != '=') continue;
    if (!ReadData(line.substr(i + 1), &value.data)) continue;
    values.push_back(std::move(value));
  }
  return values;
}

int Lookup(const std::vector<RegistryValue>& values, const char* key, const char* name, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return -1;
  buffer[0] = '\0';
  if (!key) return -1;
  // A later line overrides an earlier one, as importing the file would.
  for (auto it = values.rbegin(); it != values.rend(); ++it) {
    const RegistryValue& v = *it;
    if (!SameName(v.key, key)) continue;
    if (name ? (v.is_default || !SameName(v.name, name)) : !v.is_default) continue;
    // Room for the bytes and the NUL that always follows them.
    if (v.data.size() + 1 > size) return -1;
    std::memcpy(buffer, v.data.data(), v.data.size());
    buffer[v.data.size()] = '\0';
    return 0;
  }
  return -1;
}

// The default backend: kxreg.reg in the current folder (the game folder), read at the first look-up.
std::once_flag g_file_once;
std::vector<RegistryValue> g_file_values;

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
    g_file_values = ParseRegistryFile(text.data(), static_cast<uint32_t>(text.size()));
  });
  return Lookup(g_file_values, key, name, buffer, size);
}

const RegistryBackend kFileRegistry = {FileRead, nullptr};
std::atomic<const RegistryBackend*> g_backend{&kFileRegistry};

}  // namespace

int RegistryFileLookup(const char* text, uint32_t length, const char* key, const char* name, char* buffer,
                       uint32_t size) {
  return Lookup(ParseRegistryFile(text ? text : "", text ? length : 0), key, name, buffer, size);
}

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

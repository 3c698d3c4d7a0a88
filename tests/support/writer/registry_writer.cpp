/*
 * Turns a flat list of values into registry text. RegistryFileText first collects the distinct
 * keys, then scans the whole list again for each key, so values of one key may be scattered in the
 * input and still share a section.
 */
#include "support/writer/registry_writer.h"

#include <cstdio>

namespace kxw {

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    // The second byte of a two-byte character is written as it stands.
    if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < text.size()) {
      // The second byte can equal a backslash, as in 95 5C; escaping it would break the character.
      out += text[i];
      out += text[++i];
      continue;
    }
    if (c == '\\' || c == '"') out += '\\';
    out += text[i];
  }
  return out + "\"";
}

std::string Data(const RegistryValueSpec& v) {
  char buffer[16];
  switch (v.kind) {
    case RegistryValueSpec::kDword: std::snprintf(buffer, sizeof buffer, "dword:%08x", v.dword); return buffer;
    case RegistryValueSpec::kHex: {
      std::string out = "hex:";
      for (size_t i = 0; i < v.bytes.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", v.bytes[i]);
        out += buffer;
        // No comma follows the last byte, so 16 bytes stay on one line and 17 wrap after the 16th.
        if (i + 1 < v.bytes.size()) out += (i % 16 == 15) ? ",\\\r\n  " : ",";
      }
      return out;
    }
    default: return Quoted(v.text);
  }
}

}  // namespace

std::string RegistryFileText(const std::vector<RegistryValueSpec>& values) {
  std::string out = "REGEDIT4\r\n";
  std::vector<std::string> keys;
  for (const RegistryValueSpec& v : values) {
    bool seen = false;
    // Keys are compared byte for byte: a different case opens another section.
    for (const std::string& k : keys) seen = seen || k == v.key;
    if (!seen) keys.push_back(v.key);
  }
  for (const std::string& key : keys) {
    out += "\r\n[" + key + "]\r\n";
    for (const RegistryValueSpec& v : values) {
      if (v.key != key) continue;
      out += (v.name.empty() ? std::string("@") : Quoted(v.name)) + "=" + Data(v) + "\r\n";
    }
  }
  return out;
}

}  // namespace kxw

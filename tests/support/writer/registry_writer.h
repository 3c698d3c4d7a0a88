// Writes the registry file a game folder may hold (kxreg.reg, REGEDIT4 text in Shift-JIS).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kxw {

struct RegistryValueSpec {
  enum Kind : uint8_t { kText, kDword, kHex } kind = kText;
  std::string key;   // "HKEY_CURRENT_USER\Software\Game"
  std::string name;  // empty: the key's default value (@)
  std::string text;  // kText
  uint32_t dword = 0;
  std::vector<uint8_t> bytes;  // kHex
};

// The file's text: one section per key in order of first appearance, "\\" and "\"" escaped, hex
// values wrapped with a trailing '\' after every 16 bytes.
std::string RegistryFileText(const std::vector<RegistryValueSpec>& values);

}  // namespace kxw

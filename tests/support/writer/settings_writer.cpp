/*
 * Turns settings words into bytes by shifting, so the result does not depend on the host's byte
 * order, and leaves folder creation and error reporting to WriteBytesFile.
 */
#include "support/writer/settings_writer.h"

#include <utility>

#include "support/writer/pack_writer.h"

namespace kxw {

std::vector<uint8_t> UserSettingsFile(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> out;
  out.reserve(words.size() * 4);
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  return out;
}

std::vector<uint32_t> UserSettingsWords(const std::vector<std::pair<int, uint32_t>>& set) {
  std::vector<uint32_t> words(32, 0);
  for (const auto& [index, value] : set) {
    // An index outside 0..31 is ignored; a repeated one keeps its last value.
    if (index >= 0 && index < 32) words[index] = value;
  }
  return words;
}

bool WriteUserSettings(const std::string& folder, const std::vector<uint32_t>& words) {
  return WriteBytesFile(folder + "/kxcfg.dat", UserSettingsFile(words));
}

}  // namespace kxw

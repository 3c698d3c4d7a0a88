// Writes the user settings file kxcfg.dat: little-endian u32 words, normally 32 of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kxw {

// The file image of `words` (any count: tests write short files too).
std::vector<uint8_t> UserSettingsFile(const std::vector<uint32_t>& words);
// 32 words, all 0 except the ones given as (index, value).
std::vector<uint32_t> UserSettingsWords(const std::vector<std::pair<int, uint32_t>>& set);
// Writes kxcfg.dat into `folder`. False on failure.
bool WriteUserSettings(const std::string& folder, const std::vector<uint32_t>& words);

}  // namespace kxw

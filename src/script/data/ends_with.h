// The suffix test used for file names across the engine.
#pragma once
#include <cstdint>

// 1 when `text` ends with `suffix`, compared without regard to ASCII case; 0 otherwise (also when
// the text is shorter than the suffix, or either is null).
uint8_t EndsWith(const char* text, const char* suffix);

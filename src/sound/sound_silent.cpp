#include "sound/sound_silent.h"

#include <cstring>

namespace {

// RIFF 1922, WAVE, "fmt " 18: PCM, 2 channels, 44100 Hz, 176400 bytes/s, block 4, 16 bits, extra 0;
// "fact" 4: 468 frames; "data" 1872 (its upper two bytes follow as zeros).
// clang-format off
constexpr uint8_t SilentWavHeader[56] = {
    'R', 'I', 'F', 'F', 0x82, 0x07, 0, 0,    'W', 'A', 'V', 'E',
    'f', 'm', 't', ' ', 18, 0, 0, 0,
    1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0, 4, 0, 16, 0, 0, 0,
    'f', 'a', 'c', 't', 4, 0, 0, 0, 0xD4, 0x01, 0, 0,
    'd', 'a', 't', 'a', 0x50, 0x07};
// clang-format on

}  // namespace

void WriteSilentWav(uint8_t* out) {
  std::memset(out, 0, kSilentWavSize);
  std::memcpy(out, SilentWavHeader, sizeof(SilentWavHeader));
}

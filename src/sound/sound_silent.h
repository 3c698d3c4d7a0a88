// The built-in silent sound of the keep-alive node: 10 ms of 16-bit stereo zeros at 44100 Hz as a
// 1930-byte WAV image.
#pragma once
#include <cstdint>

constexpr uint32_t kSilentWavSize = 1930;

// Copies the image into `out` (kSilentWavSize bytes).
void WriteSilentWav(uint8_t* out);

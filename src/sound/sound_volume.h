// How the scripts' sound values become device values: a volume 0..256 as a level in hundredths of a
// decibel, a pan 0..512 as a signed pan level, a speed 0..512 as a playback frequency. Sounds and
// movies share these rules.
#pragma once
#include <cstdint>

// -10000 for 0 or below, trunc(4000 * log10(v / 256)) clamped to -10000..0 otherwise.
int32_t SoundVolumeLevel(int32_t volume);
// Pan 0 is -10000 (left), 256 is 0, 512 is +10000 (right); values outside 0..512 count as 256.
int32_t SoundPanLevel(int32_t pan);
// rate + ((speed - 256) * (rate / 2)) / 256 with truncating division; speeds outside 0..512 count
// as 256.
uint32_t SoundSpeedFrequency(uint32_t rate, int32_t speed);

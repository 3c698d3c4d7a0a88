/*
 * Turns script values into device values by plain arithmetic, without state.
 */
#include "sound/sound_volume.h"

#include <cmath>

int32_t SoundVolumeLevel(int32_t volume) {
  // No logarithm of zero or of a negative volume.
  if (volume <= 0) return -10000;
  // Volume 128 gives 4000 * log10(0.5) = -1204.1, so -1204.
  const double level = std::trunc(4000.0 * std::log10(volume / 256.0));
  if (level > 0) return 0;
  if (level < -10000) return -10000;
  return static_cast<int32_t>(level);
}

int32_t SoundPanLevel(int32_t pan) {
  if (pan < 0 || pan > 512) pan = 256;
  const bool right = pan > 256;
  const int32_t level = SoundVolumeLevel(right ? 512 - pan : pan);
  return right ? -level : level;
}

uint32_t SoundSpeedFrequency(uint32_t rate, int32_t speed) {
  if (speed < 0 || speed > 512) speed = 256;
  const int64_t r = rate;
  // At 44100 Hz, speed 0 gives 22050, 384 gives 55125 and 512 gives 66150.
  return static_cast<uint32_t>(r + ((speed - 256) * (r / 2)) / 256);
}

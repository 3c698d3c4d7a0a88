/*
 * Converts a script volume for each back end, then to the library's cubic scale: 128 becomes -1204
 * and then about 63, or 500 and then about 79.4.
 */
#include "sound/movie_volume.h"

#include <algorithm>
#include <cmath>

int32_t MovieVolumeHundredthsDb(int32_t v) {
  if (v <= 0) return -10000;
  const double level = std::trunc(4000.0 * std::log10(static_cast<double>(v) / 256.0));
  return static_cast<int32_t>(std::clamp(level, -10000.0, 0.0));
}

int32_t MciMovieVolume(int32_t v) { return static_cast<int32_t>(static_cast<int64_t>(v) * 1000 / 256); }

double LibraryVolumeFromHundredthsDb(int32_t level) {
  if (level <= -10000) return 0.0;
  return 100.0 * std::pow(10.0, std::min(level, 0) / 6000.0);
}

double LibraryVolumeFromMci(int32_t volume) { return 100.0 * std::cbrt(std::clamp(volume, 0, 1000) / 1000.0); }

// A movie's volume (0..256 as the scripts give it) as each back end takes it, and as the media
// library plays it.
#pragma once
#include <cstdint>

// The second back end's volume in 1/100 dB: -10000 for 0, else trunc(4000 * log10(v / 256)) within
// -10000..0 (the sound volume rule).
int32_t MovieVolumeHundredthsDb(int32_t v);
// The first back end's volume, 0..1000: v * 1000 / 256, truncated.
int32_t MciMovieVolume(int32_t v);

// The library's volume is cubic in amplitude (50 plays at 1/8): 100 * 10^(L / 6000) gives the
// amplitude of L hundredths of a dB; 0 at -10000 and below.
double LibraryVolumeFromHundredthsDb(int32_t level);
// The first back end's 0..1000 taken as a linear amplitude.
double LibraryVolumeFromMci(int32_t volume);

// Fuzz target: opening an Ogg Vorbis image through the memory reader and two fills with the loop
// points of the input's first bytes.
#include "sound_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_sound::Run(kSoundSourceOgg, data, size);
}

// Fuzz target: the WAV walk and two fills with the loop points of the input's first bytes.
#include "sound_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_sound::Run(kSoundSourceWav, data, size);
}

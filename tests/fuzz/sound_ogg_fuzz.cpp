// Fuzz target: opening an Ogg Vorbis image through the memory reader and two fills with the loop
// points of the input's first bytes.
#include "sound_fuzz_common.h"

// libvorbisfile keeps the serial numbers of a file's first page in a list that it never frees when
// the headers after that page turn out broken (its open then fails and clears everything else). The
// engine opens such a file once before sound stops; here the fuzzer would stop at every one. The
// library's frames carry no frame pointers, so only its name identifies the allocation; the engine's
// own use of the decoder is checked for leaks by the sound tests, which have no such exception.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_sound::Run(kSoundSourceOgg, data, size);
}

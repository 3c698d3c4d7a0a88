// Fuzz target: DecodeGif over arbitrary file images.
#include "image/gif_decoder.h"
#include "image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_image::RunDecoder(DecodeGif, data, size);
}

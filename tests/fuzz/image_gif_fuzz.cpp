// Fuzz target: DecodeGif over arbitrary file images. A decoded file keeps no more than its picture:
// every frame record lies on the logical screen.
#include <cstdlib>

#include "image/gif_decoder.h"
#include "image/gif_frame.h"
#include "image_fuzz_common.h"

namespace {

int DecodeAndCheck(const uint8_t* data, size_t size, CgRecord* record, const char* name) {
  const int result = DecodeGif(data, size, record, name);
  if (result != 0 || !record->frame_table) return result;
  for (int i = 0; i < kCgFrameTableSize && record->frame_table[i]; ++i) {
    const GifFrameRecord* h = GifFrameRecordOf(record->frame_table[i]);
    if (h->width == 0 && h->height == 0) continue;
    if (h->width < 0 || h->height < 0 || h->left + h->width > record->width || h->top + h->height > record->height) {
      std::abort();
    }
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_image::RunDecoder(DecodeAndCheck, data, size);
}

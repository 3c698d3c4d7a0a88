// Fuzz target: frame-set loading over arbitrary file images, then decoding of every frame (colour and
// alpha) into a CG.
#include <cstdlib>
#include <cstring>

#include "image/frame_set.h"
#include "image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = (SetNoticeBackend(&fuzz_quiet::kQuietNotice), true);
  (void)installed;
  ResetErrorReporting();
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(size + 1));
  if (!copy) return 0;
  if (size > 0) std::memcpy(copy, data, size);
  if (InstallFrameSetImage(copy, static_cast<uint32_t>(size), "fuzz") == 0) {
    CgRecord record{};
    record.width = record.height = 1;
    ObjectTreeNode node{};
    node.payload = &record;
    // Every frame, and the clamped numbers on either side.
    for (int32_t n = -1; n <= FrameSetState.frame_count && n < 16; ++n) DecodeFrameSetFrame(&node, n);
    fuzz_image::FreeRecord(&record);
  }
  FreeFrameSet();
  return 0;
}

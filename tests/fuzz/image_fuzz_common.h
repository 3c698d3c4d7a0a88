// Shared body of the image decoder fuzz targets: every input must end in success or a refusal,
// never in a crash, an over-read, a leak or a hang.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/quiet_notice.h"
#include "graphics/cg_record.h"
#include "platform/charged_block.h"
#include "platform/notice.h"
#include "script/errors/error_report.h"

namespace fuzz_image {

inline void FreeRecord(CgRecord* record) {
  FreeCgPixels(record->pixels);
  if (record->frame_table) {
    for (int i = 0; i < kCgFrameTableSize; ++i) FreeChargedBlock(record->frame_table[i]);
    std::free(record->frame_table);
  }
}

template <class Decoder>
int RunDecoder(Decoder decode, const uint8_t* data, size_t size) {
  static const bool installed = (SetNoticeBackend(&fuzz_quiet::kQuietNotice), true);
  (void)installed;
  ResetErrorReporting();
  CgRecord record{};
  record.width = record.height = 1;
  decode(data, size, &record, "fuzz");
  FreeRecord(&record);
  return 0;
}

}  // namespace fuzz_image

// Shared body of the image decoder fuzz targets: every input must end in success or a refusal,
// never in a crash, an over-read, a leak or a hang.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/cg_record.h"
#include "platform/notice.h"
#include "script/errors/error_report.h"

namespace fuzz_image {

inline void Quiet(const char*, const char*) {}
inline bool QuietYesNo(const char*, const char*, bool default_yes) { return default_yes; }
inline void QuietDialog(const ErrorDialogRequest*) {}
inline const NoticeBackend kQuietBackend = {Quiet, QuietYesNo, QuietDialog, nullptr, nullptr};

inline void FreeRecord(CgRecord* record) {
  std::free(record->pixels);
  if (record->frame_table) {
    for (int i = 0; i < kCgFrameTableSize; ++i) std::free(record->frame_table[i]);
    std::free(record->frame_table);
  }
}

template <class Decoder>
int RunDecoder(Decoder decode, const uint8_t* data, size_t size) {
  static const bool installed = (SetNoticeBackend(&kQuietBackend), true);
  (void)installed;
  ResetErrorReporting();
  CgRecord record{};
  record.width = record.height = 1;
  decode(data, size, &record, "fuzz");
  FreeRecord(&record);
  return 0;
}

}  // namespace fuzz_image

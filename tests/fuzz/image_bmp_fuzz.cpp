// Fuzz target: DecodeBmp over arbitrary file images. Every input must end in success or a refusal,
// never in a crash, an over-read, a leak or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/cg_record.h"
#include "image/bmp_decoder.h"
#include "platform/notice.h"
#include "script/error_report.h"

namespace {

void Quiet(const char*, const char*) {}
bool QuietYesNo(const char*, const char*, bool default_yes) { return default_yes; }
void QuietDialog(const ErrorDialogRequest*) {}
const NoticeBackend kQuietBackend = {Quiet, QuietYesNo, QuietDialog};

void FreeRecord(CgRecord* record) {
  std::free(record->pixels);
  if (record->frame_table) {
    for (int i = 0; i < kCgFrameTableSize; ++i) std::free(record->frame_table[i]);
    std::free(record->frame_table);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = (SetNoticeBackend(&kQuietBackend), true);
  (void)installed;
  ResetErrorReporting();
  CgRecord record{};
  record.width = record.height = 1;
  DecodeBmp(data, size, &record, "fuzz");
  FreeRecord(&record);
  return 0;
}

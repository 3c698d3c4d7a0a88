// A notice service that shows nothing: fuzz targets raise errors by the thousand.
#pragma once
#include "platform/notice.h"

namespace fuzz_quiet {

inline void Quiet(const char*, const char*) {}
inline bool QuietYesNo(const char*, const char*, bool default_yes) { return default_yes; }
inline void QuietDialog(const ErrorDialogRequest*) {}
inline const NoticeBackend kQuietNotice = {Quiet, QuietYesNo, QuietDialog, nullptr, nullptr};

}  // namespace fuzz_quiet

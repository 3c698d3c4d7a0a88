// The errors a test's steps raised, as the recording notice backend saw them.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/fake/fake_notice.h"
#include "script/errors/error_report.h"

// The first numbered error raised since the last call, 0 for none; clears the recorded notices and
// the error state (StopFlag with it).
inline int32_t TakeError() {
  const std::vector<int32_t> codes = TheFakeNotices.ErrorCodes();
  TheFakeNotices.Take();
  ResetErrorReporting();
  return codes.empty() ? 0 : codes[0];
}

// Shared set-up of the pack fuzz targets: the reader works relative to the current folder, so each
// target runs in a scratch folder of its own, with the pack tables built and notices recorded.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fake/fake_notice.h"
#include "script/data/pack_keys.h"

namespace fuzz_pack {

inline void EnterScratchFolder(const char* prefix) {
  static bool done = false;
  if (done) return;
  done = true;
  std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  std::filesystem::current_path(pattern);
  InitPackNameTableAndKey();
  InstallFakeNotices();
}

}  // namespace fuzz_pack

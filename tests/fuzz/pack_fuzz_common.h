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
  static std::string folder;
  folder = std::string("/tmp/") + prefix + "_XXXXXX";
  if (!mkdtemp(folder.data())) std::abort();
  std::filesystem::current_path(folder);
  // Replays end normally; the folder goes with them.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
  InitPackNameTableAndKey();
  InstallFakeNotices();
}

}  // namespace fuzz_pack

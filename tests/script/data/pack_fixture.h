// A test fixture that runs in a fresh temporary folder (the reader works relative to the current
// folder) with the pack layer, the file lists and error reporting reset, and errors recorded.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fake/fake_notice.h"
#include "platform/host_path.h"
#include "script/data/compiler_file_table.h"
#include "script/data/named_file.h"
#include "script/data/pack_directory.h"
#include "script/data/pack_keys.h"
#include "script/data/runtime_file_lists.h"
#include "script/errors/error_report.h"
#include "script/vm/stop_flag.h"
#include "support/writer/pack_writer.h"

class PackFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = std::filesystem::current_path();
    char pattern[] = "/tmp/kx_packs_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
    ForgetHostPathCache();
    InitPackNameTableAndKey();
    ResetPackDirectory();
    AppendedPack = AppendedPackInfo{};
    ResetRuntimeFileLists();
    ResetCompilerFileTable();
    ResetErrorReporting();
    InstallFakeNotices();
    StopFlag.store(0);
  }

  void TearDown() override {
    ResetRuntimeFileLists();
    ResetCompilerFileTable();
    ResetPackDirectory();
    AppendedPack = AppendedPackInfo{};
    RemoveFakeNotices();
    ResetErrorReporting();
    StopFlag.store(0);
    std::filesystem::current_path(old_dir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    ForgetHostPathCache();
  }

  // Writes a pack relative to the temporary folder and forgets cached listings.
  static void WritePack(const std::string& path, const std::vector<kxw::PackEntrySpec>& entries,
                        const kxw::PackOptions& options = {}) {
    ASSERT_TRUE(kxw::WritePackFile(path, kxw::BuildPack(entries, options)));
    ForgetHostPathCache();
  }
  static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(kxw::WriteBytesFile(path, bytes));
    ForgetHostPathCache();
  }
  static std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

  // The error codes shown since the last reset (only the first error of a run is shown).
  static std::vector<int32_t> Errors() { return TheFakeNotices.ErrorCodes(); }
  static void ClearErrors() {
    TheFakeNotices.Take();
    ResetErrorReporting();
    StopFlag.store(0);
  }

  std::filesystem::path old_dir_;
  std::string dir_;
};

// Reads `name` with look-up and error reports; the buffer becomes a vector.
struct ReadResult {
  int32_t result;
  FileSource source;
  std::vector<uint8_t> data;
};
inline ReadResult ReadNamed(const char* name, uint8_t report_errors = 1) {
  ReadResult r{};
  r.result = ReadNamedFile(&r.source, name, report_errors, 1);
  if (r.result == 0) {
    r.data.assign(r.source.data, r.source.data + r.source.size);
    std::free(r.source.data);
  }
  return r;
}

// Bytes that deflate compresses only moderately, like image data.
inline std::vector<uint8_t> SampleData(size_t size, uint32_t seed = 1) {
  std::vector<uint8_t> out(size);
  uint32_t x = seed;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    out[i] = static_cast<uint8_t>((x >> 16) % 24 + (i / 97) % 7);
  }
  return out;
}

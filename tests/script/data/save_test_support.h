// Shared fixture of the save-data tests: a variable table, a small CG tree, a recording notice
// backend and a fresh working folder for the save files.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graphics/cg_record.h"
#include "image/cg_save_entry.h"
#include "platform/fake/fake_notice.h"
#include "platform/host_path.h"
#include "script/data/save_data.h"
#include "script/data/save_load.h"
#include "script/errors/error_report.h"
#include "script/vars/variables.h"
#include "support/test_folder.h"
#include "support/test_vars.h"
#include "support/writer/cg_tree_fixture.h"

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeNotices();
    ResetErrorReporting();
    ResetSaveData();
    InstallCgSaveService();
    ASSERT_EQ(CreateVarRecordTable(1100), 0);
    ResetTestCgTree(640, 480);
    AddTestCgFolder("W0", 0, 640, 480);
    ASSERT_TRUE(MakeTestFolder("kx_save_", &folder_, &old_cwd_));
    std::filesystem::current_path(folder_);
    ForgetHostPathCache();
    // The working folder is the game's: saves are written and read there only.
    SetWriteRoots({folder_});
    SetReadRoots({});
  }
  void TearDown() override {
    ResetPathRoots();
    SetSaveCgService(nullptr);
    RemoveTestFolder(folder_, old_cwd_);
    ForgetHostPathCache();
    ResetSaveData();
    ClearTestCgTree();
    ResetObjectTrees();
    ResetVariables();
    TheFakeNotices.Take();
    RemoveFakeNotices();
    ResetErrorReporting();
  }

  // What a step reported: the first numbered error (0 none) and the notice texts; both cleared.
  struct Reports {
    int32_t error;
    std::vector<std::string> notices;
  };
  static Reports Take() {
    Reports r{0, {}};
    for (const RecordedNotice& n : TheFakeNotices.Take()) {
      if (n.kind == RecordedNotice::kErrorDialog && r.error == 0) r.error = n.code;
      if (n.kind == RecordedNotice::kNotice) r.notices.push_back(n.text);
    }
    ResetErrorReporting();
    return r;
  }

  // Every element of a variable as text, to compare whole variables.
  static std::vector<std::string> Dump(uint32_t id) {
    std::vector<std::string> out;
    const VarRecord* rec = GetVarRecord(id);
    for (int64_t i = 0; rec != nullptr && i < rec->element_count; ++i) {
      if (rec->type == kVarTypeInt) out.push_back(std::to_string(rec->ints[i]));
      if (rec->type == kVarTypeFloat) out.push_back(std::to_string(rec->floats[i]));
      if (rec->type == kVarTypeString) out.push_back(rec->strings[i]);
    }
    return out;
  }

  // Loads entry k of a file image into a variable: the result of the read (or of the restore).
  static int LoadVar(const std::vector<uint8_t>& file, uint32_t k, uint32_t var, int64_t element, bool whole) {
    SaveEntryData entry{};
    const int r = ReadSaveEntry(SaveInputFromMemory(file.data(), file.size()), k, "load", "no", &entry);
    if (r != 0) return r;
    const int restored = RestoreVariableEntry(entry, var, element, whole ? 1 : 0);
    std::free(entry.payload);
    return restored;
  }
  static int LoadCg(const std::vector<uint8_t>& file, uint32_t k, ObjectTreeNode* node) {
    SaveEntryData entry{};
    const int r = ReadSaveEntry(SaveInputFromMemory(file.data(), file.size()), k, "load", "no", &entry);
    if (r != 0) return r;
    const int restored = RestoreCgEntry(entry, node);
    std::free(entry.payload);
    return restored;
  }

  std::string folder_;
  std::string old_cwd_;
};

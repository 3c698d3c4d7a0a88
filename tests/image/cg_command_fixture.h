// Runs writer-made scripts that use the CG commands: a CG tree with the main window's root folder
// "W0" as start-up makes it, the CG commands in their command slots and in the writer's schema,
// and image files written beside the game.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/vm_game_fixture.h"
#include "graphics/cg_record.h"
#include "image/cg_delete_command.h"
#include "image/cg_folder.h"
#include "image/cg_info_command.h"
#include "image/cg_set_command.h"
#include "script/vm/command_table.h"
#include "script/vm/script_loader.h"
#include "support/writer/cg_tree_fixture.h"
#include "support/writer/command_schema_cg.h"

class CgGameTest : public VmGameTest {
 protected:
  static constexpr int32_t kWidth = 64;
  static constexpr int32_t kHeight = 48;

  void SetUp() override {
    VmGameTest::SetUp();
    ResetTestCgTree(kWidth, kHeight);
    ASSERT_NE(CreateCgFolder("W0", kWidth, kHeight, 1), nullptr);
  }
  void TearDown() override {
    ClearTestCgTree();
    ResetCgRecordHooks();
    VmGameTest::TearDown();
  }

  static kxw::GameSpec CgGame() {
    kxw::GameSpec game;
    game.config.width = kWidth * 4;
    game.config.height = kHeight * 4;
    return game;
  }

  void StartGame(const kxw::GameSpec& game, bool as_pack = false) {
    ASSERT_EQ(Start(game, as_pack), 0);
    ASSERT_EQ(TakeError(), 0) << "start-up";
  }

  // Runs one script (declarations, the body, then the end command) for a few frames. The first
  // numbered error raised (0 for none); notices stay recorded.
  int32_t Run(std::vector<kxw::VarDecl> decls, const std::function<void(kxw::ScriptWriter&)>& body) {
    kxw::GameSpec game = CgGame();
    game.decls = std::move(decls);
    return RunScript(std::move(game), "cg.kxs", body);
  }

  // Runs one more script on the CG tree the earlier ones left (the script system starts afresh).
  int32_t RunMore(const std::function<void(kxw::ScriptWriter&)>& body) {
    ResetScriptRuntime();
    ResetErrorReporting();
    return Run({}, body);
  }

  // Writes a loose file into the game folder (engine name with '\' separators).
  void AddFile(const std::string& engine_name, const std::vector<uint8_t>& bytes) {
    std::string host = folder_ + "/" + engine_name;
    for (char& c : host) {
      if (c == '\\') c = '/';
    }
    ASSERT_TRUE(kxw::WriteBytesFile(host, bytes));
  }

  static CgRecord* Cg(const char* path) { return CgRecordOf(FindTreeNode(&CgTreeRoot, path, 0)); }
  static ObjectTreeNode* Node(const char* path, uint8_t kind = 0) { return FindTreeNode(&CgTreeRoot, path, kind); }
};

inline kxw::ArgSpec CgOp(uint8_t keyword, int64_t value, uint8_t op) {
  return kxw::Arg(keyword, N(value), kxw::expr_type::kInt, op);
}

// Runs one writer-made script with the runtime commands and the real system variables.
#pragma once
#include <functional>
#include <utility>

#include "e2e/vm_game_fixture.h"
#include "script/commands/system_vars.h"
#include "script/commands/system_vars_iface.h"
#include "shell/system_var_feeds.h"
#include "support/writer/command_schema_runtime.h"

class RuntimeGameTest : public VmGameTest {
 protected:
  void SetUp() override {
    VmGameTest::SetUp();
    InstallSystemVariables();
    InstallShellSystemVarSources();
  }
  void TearDown() override {
    ResetSystemVarAccess();
    VmGameTest::TearDown();
  }

  // Runs one script (declarations `decls`, body written by `body`, then the end command) and
  // returns the first error raised (0 for none). Notices stay in TheFakeNotices.
  int32_t Run(std::vector<kxw::VarDecl> decls, const std::function<void(kxw::ScriptWriter&)>& body) {
    kxw::GameSpec game;
    game.decls = std::move(decls);
    game.error_texts = error_texts_;
    return RunScript(std::move(game), "runtime.kxs", body);
  }

  // The notice texts shown since the last call.
  static std::vector<std::string> Notices() {
    std::vector<std::string> out;
    for (const RecordedNotice& n : TheFakeNotices.Take()) {
      if (n.kind == RecordedNotice::kNotice) out.push_back(n.text);
    }
    return out;
  }

  // The error texts of the games Run makes (none by default: the engine's own).
  std::vector<kxw::ErrorTextEntry> error_texts_;

  static kxw::VarDecl Decl(uint16_t id, uint8_t type, std::vector<uint32_t> dims, int64_t i = 0,
                           const std::string& text = "") {
    kxw::VarDecl d;
    d.var = id;
    d.type = type;
    d.dims = std::move(dims);
    d.int_value = i;
    d.float_value = static_cast<double>(i);
    if (type == 3) d.text = kxw::Bytecode().Str(text);
    return d;
  }
};

inline kxw::Bytecode E(uint16_t id, std::initializer_list<int64_t> idx) {
  kxw::Bytecode b;
  b.ArrayBegin(id);
  for (int64_t i : idx) b.Int(i);
  return b.SubscriptEnd();
}
inline kxw::ArgSpec Flag(uint8_t keyword) { return kxw::IntArg(keyword, 1); }

// Runs a writer-made game on the virtual machine without windows: the game's compiled files are
// written into a fresh folder, the script system starts from them as at start-up, and the test runs
// script passes frame by frame.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/cg_commands.h"
#include "image/cg_save_entry.h"
#include "platform/event_pump.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_notice.h"
#include "platform/host_path.h"
#include "script/data/pack_directory.h"
#include "script/data/pack_keys.h"
#include "script/errors/error_report.h"
#include "script/object_tree.h"
#include "script/vars/variables.h"
#include "script/vm/compiled_files.h"
#include "script/vm/script_thread.h"
#include "script/vm/stop_flag.h"
#include "script/vm/system_script.h"
#include "support/test_errors.h"
#include "support/test_folder.h"
#include "support/writer/game_writer.h"
#include "support/writer/pack_writer.h"

class VmGameTest : public ::testing::Test {
 public:
  using Replacement = std::pair<std::string, std::optional<std::vector<uint8_t>>>;

 protected:
  void SetUp() override {
    InstallFakeNotices();
    TheFakeNotices.answer_yes = false;
    InstallFakeClock(1000);
    ResetErrorReporting();
    ResetScriptRuntime();
    RegisterCgCommands();
    InstallCgSaveService();
    ResetObjectTrees();
    ResetPackDirectory();
    InitPackNameTableAndKey();
    ASSERT_TRUE(MakeTestFolder("kx_vm_", &folder_, &old_cwd_));
    // The game folder is where its commands may write, as start-up makes it.
    SetWriteRoots({folder_});
  }

  void TearDown() override {
    ResetPathRoots();
    RemoveTestFolder(folder_, old_cwd_);
    ForgetHostPathCache();
    ResetScriptRuntime();
    ResetObjectTrees();
    ResetPackDirectory();
    SetEventPumpBackend(nullptr);
    RemoveFakeClock();
    TheFakeNotices.Take();
    RemoveFakeNotices();
    ResetErrorReporting();
  }

  // Writes the game as loose files, enters its folder and starts the script system. The result of
  // StartSystemScript.
  // `replace` swaps single loose files afterwards: an image, or none to delete the file.
  int Start(const kxw::GameSpec& game, bool as_pack = false, const std::vector<Replacement>& replace = {}) {
    if (as_pack) {
      EXPECT_TRUE(kxw::WriteGamePack(folder_ + "/data.kxp", game));
    } else {
      EXPECT_TRUE(kxw::WriteGameFolder(folder_, game));
    }
    for (const Replacement& r : replace) {
      std::string host = folder_ + "/" + r.first;
      for (char& c : host) {
        if (c == '\\') c = '/';
      }
      if (r.second) {
        EXPECT_TRUE(kxw::WriteBytesFile(host, *r.second));
      } else {
        std::filesystem::remove(host);
      }
    }
    std::filesystem::current_path(folder_);
    ForgetHostPathCache();
    if (as_pack) { EXPECT_EQ(BuildPackDirectory(), 0); }
    // Start-up reads the configuration before the script system; a game with its own error texts
    // has them read too.
    if (LoadEngineConfig() != 0) return -1;
    if (!game.error_texts.empty()) { EXPECT_EQ(LoadErrorTextFile(), 0); }
    EXPECT_EQ(CreateThreadTree(), 0);
    return StartSystemScript();
  }

  // Runs frames of script passes until the stop flag is raised or `max_frames` have run. The number
  // of frames run.
  int RunFrames(int max_frames) {
    int frames = 0;
    while (frames < max_frames && StopFlag.load() == 0) {
      ++frames;
      RunScriptPasses();
    }
    return frames;
  }

  // Adds one script named `file` (the start label, the body, then the end command) to `game`, starts
  // it and runs three frames. The first numbered error raised (0 for none); start-up must raise
  // none. Notices stay in TheFakeNotices.
  int32_t RunScript(kxw::GameSpec game, const char* file, const std::function<void(kxw::ScriptWriter&)>& body) {
    kxw::ScriptWriter s(0, file);
    s.Label("SYSTEM_START");
    body(s);
    s.End();
    game.scripts.push_back(std::move(s));
    EXPECT_EQ(Start(game), 0);
    // Checked without a reset, which would drop the game's error texts.
    EXPECT_TRUE(TheFakeNotices.ErrorCodes().empty()) << "start-up";
    RunFrames(3);
    const std::vector<int32_t> codes = TheFakeNotices.ErrorCodes();
    ResetErrorReporting();
    return codes.empty() ? 0 : codes[0];
  }

 public:
  // The first error's code and its text without the header ("code: text"; "" for none); clears as
  // TakeError does. Games that check arguments give error texts that print every argument.
  static std::string TakeErrorText() {
    const std::vector<RecordedNotice> seen = TheFakeNotices.Take();
    ResetErrorReporting();
    for (const RecordedNotice& n : seen) {
      if (n.kind == RecordedNotice::kErrorDialog) return std::to_string(n.code) + ": " + n.body;
    }
    return "";
  }

  static int64_t Int(uint32_t var, int64_t element = 0) { return GetIntegerElement(var, element); }
  static double Float(uint32_t var, int64_t element = 0) { return GetFloatElement(var, element); }
  static std::string Str(uint32_t var, int64_t element = 0) {
    const char* s = GetStringElement(var, element);
    return s ? s : "<null>";
  }

  // A global integer, double or string scalar declaration.
  static kxw::VarDecl IntVar(uint16_t id, int64_t value = 0, std::vector<uint32_t> dims = {}) {
    kxw::VarDecl d;
    d.var = id;
    d.type = 1;
    d.int_value = value;
    d.dims = std::move(dims);
    return d;
  }
  static kxw::VarDecl FloatVar(uint16_t id, double value = 0.0) {
    kxw::VarDecl d;
    d.var = id;
    d.type = 2;
    d.float_value = value;
    return d;
  }
  static kxw::VarDecl StrVar(uint16_t id, const std::string& text = "") {
    kxw::VarDecl d;
    d.var = id;
    d.type = 3;
    d.text = kxw::Bytecode().Str(text);
    return d;
  }

 protected:
  std::string folder_;
  std::string old_cwd_;
};

using kxw::Arg;
using kxw::IntArg;
using kxw::StrArg;

// Bytecode shorthands for the tests.
inline kxw::Bytecode N(int64_t v) { return kxw::Bytecode().Int(v); }
inline kxw::Bytecode V(uint16_t id) { return kxw::Bytecode().Var(id); }
inline kxw::Bytecode Ref(uint16_t id) { return kxw::Bytecode().VarRef(id); }
inline kxw::Bytecode T(const std::string& s) { return kxw::Bytecode().Str(s); }

// Runs writer-made scripts that use the shell's host-service commands, on a CG tree as start-up makes
// it, with the recording notices, the fake clipboard and file writes, reads and program starts allowed
// only inside the game folder.
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "image/cg_command_fixture.h"
#include "platform/fake/fake_clipboard.h"
#include "platform/host_path.h"
#include "script/data/runtime_file_lists.h"
#include "shell/host_service_commands.h"
#include "support/writer/command_schema_host.h"
#include "support/writer/image_bmp_builder.h"

class HostCommandTest : public CgGameTest {
 protected:
  void SetUp() override {
    CgGameTest::SetUp();
    RegisterHostCommands();
    InstallFakeClipboard();
    SetWriteRoots({folder_});
    SetReadRoots({});
    SetStartRoots({folder_});
  }
  void TearDown() override {
    ResetPathRoots();
    ResetRuntimeFileLists();
    RemoveFakeClipboard();
    CgGameTest::TearDown();
  }

  // Runs one script and gives the first numbered error (0 for none); the notices of this run stay
  // recorded. With `as_pack` the game's files lie in a pack (besides any packs the test wrote).
  int32_t RunGame(std::vector<kxw::VarDecl> decls, const std::function<void(kxw::ScriptWriter&)>& body,
                  bool as_pack = false) {
    // Each run starts the script system afresh; the CG tree and the files stay.
    ResetScriptRuntime();
    kxw::GameSpec game = CgGame();
    game.decls = std::move(decls);
    kxw::ScriptWriter s(0, "host.kxs");
    s.Label("SYSTEM_START");
    body(s);
    s.End();
    game.scripts.push_back(std::move(s));
    TheFakeNotices.Take();
    EXPECT_EQ(Start(game, as_pack), 0);
    EXPECT_TRUE(TheFakeNotices.ErrorCodes().empty()) << "start-up";
    RunFrames(3);
    const std::vector<int32_t> codes = TheFakeNotices.ErrorCodes();
    ResetErrorReporting();
    return codes.empty() ? 0 : codes[0];
  }

  std::string HostOf(const std::string& engine_name) const {
    std::string host = folder_ + "/" + engine_name;
    for (char& c : host) {
      if (c == '\\') c = '/';
    }
    return host;
  }
  void AddText(const std::string& engine_name, const std::string& text) {
    AddFile(engine_name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  static std::string ReadAll(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static bool IsFolder(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  static bool Exists(const std::string& host) {
    struct stat st;
    return lstat(host.c_str(), &st) == 0;
  }

  // A string array of `n` elements, each "-".
  static kxw::VarDecl StrArray(uint16_t id, uint32_t n) {
    kxw::VarDecl d = StrVar(id, "-");
    d.dims = {n};
    return d;
  }

  // A small opaque BMP: `w` x `h` pixels of colour 0xRRGGBB + x.
  static std::vector<uint8_t> Bmp(int32_t w, int32_t h, uint32_t colour) {
    kxw::BmpFixture f;
    f.width = w;
    f.height = h;
    for (int32_t i = 0; i < w * h; ++i) f.pixels.push_back(colour + static_cast<uint32_t>(i % w));
    return kxw::BuildBmp(f);
  }
};

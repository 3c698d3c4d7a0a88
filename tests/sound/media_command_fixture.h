// Runs writer-made scripts that use the movie and Flash commands over a fake media library and fake
// child windows, with a main window of 640 x 480 logical pixels shown at its own size until a test
// changes the display geometry.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/vm_game_fixture.h"
#include "graphics/display_geometry.h"
#include "platform/fake/fake_child_windows.h"
#include "platform/fake/fake_movie.h"
#include "script/commands/system_vars_sources.h"
#include "sound/flash_commands.h"
#include "sound/flash_state.h"
#include "sound/media_commands.h"
#include "sound/movie_state.h"
#include "support/writer/command_schema_media.h"
#include "support/writer/movie_media_builder.h"

class MediaGameTest : public VmGameTest {
 protected:
  static constexpr int32_t kLogicalWidth = 640;
  static constexpr int32_t kLogicalHeight = 480;

  void SetUp() override {
    VmGameTest::SetUp();
    RegisterMediaCommands();
    InstallFakeMovies();
    InstallFakeChildWindows();
    ResetMovieState();
    ResetFlashState();
    MovieBackend = 1;
    SystemVarSourceTable t = {};
    t.window_view = [](int32_t window, int32_t*, int32_t*, int32_t* width, int32_t* height) {
      if (window != 0) return false;
      *width = kLogicalWidth;
      *height = kLogicalHeight;
      return true;
    };
    InstallSystemVarSources(t);
    SetDisplay(kLogicalWidth, kLogicalHeight, kLogicalWidth, kLogicalHeight);
  }

  void TearDown() override {
    ReleaseMoviesAtShutdown();
    ReleaseFlashAtShutdown();
    ResetMovieState();
    ResetFlashState();
    SetMovieEndSink(nullptr);
    RemoveFakeChildWindows();
    RemoveFakeMovies();
    ResetSystemVarSources();
    ResetDisplayGeometry();
    MovieBackend = 1;
    VmGameTest::TearDown();
  }

  static void SetDisplay(int32_t output_width, int32_t output_height, int32_t draw_width, int32_t draw_height) {
    DisplayGeometry.output_width = output_width;
    DisplayGeometry.output_height = output_height;
    DisplayGeometry.draw_width = draw_width;
    DisplayGeometry.draw_height = draw_height;
  }

  // Runs one script (declarations, the body, then the end command). The first numbered error raised
  // (0 for none).
  int32_t Run(std::vector<kxw::VarDecl> decls, const std::function<void(kxw::ScriptWriter&)>& body) {
    kxw::GameSpec game;
    game.config.width = kLogicalWidth;
    game.config.height = kLogicalHeight;
    game.decls = std::move(decls);
    return RunScript(std::move(game), "media.kxs", body);
  }

  // Runs one more script on the state the earlier ones left (the script system starts afresh).
  int32_t RunMore(std::vector<kxw::VarDecl> decls, const std::function<void(kxw::ScriptWriter&)>& body) {
    ResetScriptRuntime();
    ResetErrorReporting();
    TheFakeNotices.Take();
    return Run(std::move(decls), body);
  }

  // Writes a loose file into the game folder before the game starts (a name with '/' separators).
  void AddFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(kxw::WriteBytesFile(folder_ + "/" + name, bytes));
  }
  std::string RealPath(const std::string& name) const { return folder_ + "/" + name; }
};

inline kxw::ArgSpec OpArg(uint8_t keyword, int64_t value, uint8_t op) {
  return kxw::Arg(keyword, N(value), kxw::expr_type::kInt, op);
}

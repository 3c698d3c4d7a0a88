// Runs the kestrix program with the player's home and XDG folders in a test folder and a recording
// stand-in for the desktop's opener (xdg-open first on PATH), so a test can tell what a game reached:
// what changed in the home folder, what was read into the game, what was started or opened.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/shell_process.h"
#include "support/writer/bytecode.h"
#include "support/writer/game_writer.h"
#include "support/writer/image_bmp_builder.h"
#include "support/writer/script_writer.h"

namespace kxe2e {

inline constexpr uint16_t kDocumentsVar = 0x4B;  // the engine's documents folder, as the scripts see it
inline constexpr uint16_t kNumberVar = 1000, kTextsVar = 1001;
inline constexpr char kSecret[] = "TOPSECRET-kx";

inline kxw::VarDecl Decl(uint16_t id, uint8_t type, std::vector<uint32_t> dims = {}) {
  kxw::VarDecl d;
  d.var = id;
  d.type = type;
  d.dims = std::move(dims);
  if (type == 3) d.text = kxw::Bytecode().Str("");
  return d;
}

// Engine form of a host path, as a script would write it.
inline std::string Engine(const std::string& host) {
  std::string s = host;
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  return s;
}

inline std::vector<uint8_t> Picture(int32_t width, int32_t height) {
  kxw::BmpFixture f;
  f.width = width;
  f.height = height;
  for (int32_t i = 0; i < width * height; ++i) f.pixels.push_back(0x102030u + static_cast<uint32_t>(i) * 0x010101u);
  return kxw::BuildBmp(f);
}

// Every regular file under `root` with its content, in path order.
inline std::vector<std::pair<std::string, std::string>> FilesUnder(const std::string& root) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file() && !e.is_symlink()) files.push_back({e.path().string(), ReadText(e.path().string())});
  }
  std::sort(files.begin(), files.end());
  return files;
}

class ScratchHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kx_reach_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    home_ = folder_ + "/home";
    game_ = folder_ + "/game";
    for (const std::string& d : {home_ + "/Documents", home_ + "/.local/share/applications", home_ + "/.config",
                                 game_ + "/tools", folder_ + "/bin", folder_ + "/none", folder_ + "/share"}) {
      std::filesystem::create_directories(d);
    }
    // The system's MIME database, and nothing else of the system's data folders.
    std::filesystem::create_directory_symlink("/usr/share/mime", folder_ + "/share/mime");
    std::ofstream(home_ + "/secret.txt") << kSecret << ",a,b\r\n";
    std::ofstream(home_ + "/Documents/thesis.odt") << "thesis";
    std::ofstream(home_ + "/victim.sd") << "victim";
    std::ofstream(home_ + "/movie.mpg") << kSecret;
    std::ofstream(home_ + "/anim.swf") << kSecret;
    Tool(home_ + "/tool.sh", "#!/bin/sh\ntouch \"" + folder_ + "/pwned-home-tool\"\n");
    // The desktop's opener: records what it is given, one line each.
    Tool(folder_ + "/bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + folder_ + "/opened.txt\"\n");
    // The game's own tool: records its arguments beside itself.
    Tool(game_ + "/tools/helper.sh",
         "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> \"$(dirname \"$0\")/helper.out\"\n");
    saved_.Keep({"HOME", "PATH", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "XDG_STATE_HOME",
                 "KESTRIX_PROJECT_DIR", "KESTRIX_MEMORY_MB"});
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ + "/.config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (folder_ + "/share").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (folder_ + "/none").c_str(), 1);
    setenv("PATH", (folder_ + "/bin:/usr/bin:/bin").c_str(), 1);
    // The engine's own state (its lock) is no business of this test's home folder.
    setenv("XDG_STATE_HOME", (folder_ + "/state").c_str(), 1);
    // Whatever the engine starts stays this process's to wait for, after the engine has ended.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
  }
  void TearDown() override {
    saved_.Restore();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  static void Tool(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    chmod(path.c_str(), 0755);
  }
  // Runs `program` (the built engine unless given) on the game, then waits for every program it
  // started to end.
  RunResult Run(const std::vector<std::string>& args = {}, const std::string& program = KestrixBin()) {
    const RunResult r = kxe2e::Run(program, args, game_, folder_ + "/run");
    while (waitpid(-1, nullptr, 0) > 0) {}
    return r;
  }
  static kxw::GameSpec Game(const std::function<void(kxw::ScriptWriter&)>& body) {
    kxw::GameSpec g;
    g.config.width = 160;
    g.config.height = 120;
    g.decls = {Decl(kDocumentsVar, 3), Decl(kNumberVar, 1), Decl(kTextsVar, 3, {4})};
    kxw::ScriptWriter s(0, "main.txt");
    s.Label("SYSTEM_START");
    body(s);
    s.End();
    g.scripts.push_back(s);
    return g;
  }
  static std::vector<std::pair<std::string, std::string>> Tree(const std::string& root) { return FilesUnder(root); }
  std::string folder_, home_, game_;
  SavedEnvironment saved_;
};

}  // namespace kxe2e

// Dependencies between the subsystems point one way: shell -> sound -> image -> graphics -> script ->
// platform. A lower subsystem that needs a higher one to act is given a hook instead of including its
// header; this test reads every source file and fails on an include against the direction.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What each subsystem may include besides itself; the shell and main.cpp may include anything.
struct Rule {
  const char* subsystem;
  std::vector<std::string> may_use;
};
const Rule kRules[] = {
    {"platform", {}},
    {"script", {"platform"}},
    {"graphics", {"script", "platform"}},
    {"image", {"graphics", "script", "platform"}},
    {"sound", {"image", "graphics", "script", "platform"}},
};

const Rule* RuleOf(const std::string& subsystem) {
  for (const Rule& r : kRules) {
    if (subsystem == r.subsystem) return &r;
  }
  return nullptr;
}

// The engine header an include line names ("graphics/x.h"), with any leading "../" removed; "" for
// system headers and includes of a file beside the includer.
std::string IncludedPath(const std::string& line) {
  const size_t hash = line.find_first_not_of(" \t");
  if (hash == std::string::npos || line.compare(hash, 1, "#") != 0) return "";
  const size_t word = line.find_first_not_of(" \t", hash + 1);
  if (word == std::string::npos || line.compare(word, 7, "include") != 0) return "";
  const size_t open = line.find('"', word);
  if (open == std::string::npos) return "";
  const size_t close = line.find('"', open + 1);
  if (close == std::string::npos) return "";
  std::string path = line.substr(open + 1, close - open - 1);
  while (path.rfind("../", 0) == 0) path.erase(0, 3);
  return path.find('/') == std::string::npos ? "" : path;
}

bool Allowed(const Rule& rule, const std::string& path) {
  const std::string target = path.substr(0, path.find('/'));
  if (target == rule.subsystem) return true;
  for (const std::string& use : rule.may_use) {
    if (use == target || use == path) return true;
  }
  return false;
}

TEST(IncludeDirection, LowerSubsystemsIncludeNoHigherHeader) {
  const fs::path src = fs::path(KX_SOURCE_DIR) / "src";
  std::vector<std::string> wrong;
  std::map<std::string, int> scanned;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(src)) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const fs::path rel = fs::relative(e.path(), src);
    const Rule* rule = RuleOf(rel.begin()->string());
    if (rule == nullptr) continue;
    std::ifstream in(e.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      const std::string path = IncludedPath(line);
      if (path.empty()) continue;
      ++scanned[rule->subsystem];
      if (!Allowed(*rule, path)) wrong.push_back(rel.string() + ":" + std::to_string(n) + " includes " + path);
    }
  }
  // Sound has no sources yet; every other subsystem must have been read.
  for (const Rule& r : kRules) {
    if (std::string(r.subsystem) == "sound") continue;
    EXPECT_GT(scanned[r.subsystem], 0) << r.subsystem << " was not read";
  }
  for (const std::string& w : wrong) ADD_FAILURE() << w;
}

// The reader of include lines sees through the forms a header can be named in.
TEST(IncludeDirection, IncludeLinesAreRead) {
  struct Case {
    const char* line;
    const char* path;
  };
  const Case cases[] = {
      {"#include \"shell/startup.h\"", "shell/startup.h"},
      {"  #  include \"../shell/startup.h\"  // comment", "shell/startup.h"},
      {"#include \"../../image/cg_record.h\"", "image/cg_record.h"},
      {"#include <shell/startup.h>", ""},
      {"#include \"beside.h\"", ""},
      {"// #include \"shell/startup.h\"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(IncludedPath(c.line), c.path) << c.line;
  const Rule* graphics = RuleOf("graphics");
  ASSERT_NE(graphics, nullptr);
  EXPECT_FALSE(Allowed(*graphics, "image/cg_record.h"));
  EXPECT_TRUE(Allowed(*RuleOf("image"), "graphics/cg_record.h"));
  EXPECT_FALSE(Allowed(*graphics, "image/cg_set_command.h"));
  EXPECT_FALSE(Allowed(*RuleOf("script"), "shell/input_state.h"));
}

}  // namespace

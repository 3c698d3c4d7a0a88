// The desktop's default application for a file, from a desktop of the test's own making.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/default_app.h"
#include "platform/gui_pump.h"

namespace {

void Write(const std::string& path, const std::string& text, bool executable = false) {
  std::ofstream(path) << text;
  if (executable) chmod(path.c_str(), 0755);
}

class DefaultApp : public ::testing::Test {
 protected:
  // The MIME database is found through the data folders too: one folder that holds only the
  // system's database stays the same for the whole suite, beside each test's own desktop.
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/kx_default_app_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    suite_root_ = tmpl;
    mkdir((suite_root_ + "/mime-only").c_str(), 0755);
    ASSERT_EQ(symlink("/usr/share/mime", (suite_root_ + "/mime-only/mime").c_str()), 0);
    // The backend GuiStart installs; the MIME database needs no running window system.
    SetDefaultAppBackend(GuiDefaultAppBackend());
  }
  static void TearDownTestSuite() {
    SetDefaultAppBackend(nullptr);
    std::filesystem::remove_all(suite_root_);
  }

  void SetUp() override {
    root_ = suite_root_ + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(root_.c_str(), 0755);
    for (const char* d : {"/config", "/data", "/data/applications", "/sys", "/sys/applications", "/bin"}) {
      mkdir((root_ + d).c_str(), 0755);
    }
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root_ + "/config-none").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root_ + "/sys:" + suite_root_ + "/mime-only").c_str(), 1);
    setenv("PATH", (root_ + "/bin").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    Write(root_ + "/bin/myedit", "#!/bin/sh\n", true);
    Write(root_ + "/bin/other", "#!/bin/sh\n", true);
    Write(root_ + "/script.txt", "a script\n");
  }

  static std::string suite_root_;
  std::string root_;
};

std::string DefaultApp::suite_root_;

TEST_F(DefaultApp, MimeAppsListChoosesTheProgram) {
  Write(root_ + "/data/applications/myedit.desktop",
        "[Desktop Entry]\nType=Application\nName=My Editor\nExec=myedit --line %f\n");
  Write(root_ + "/config/mimeapps.list", "[Default Applications]\ntext/plain=missing.desktop;myedit.desktop;\n");
  EXPECT_EQ(FindDefaultApplication(root_ + "/script.txt"), root_ + "/bin/myedit");
}

TEST_F(DefaultApp, ParentTypesAndInstalledAssociations) {
  // A C source is a kind of text: the text editor serves it. Only the installed cache names it.
  Write(root_ + "/sys/applications/other.desktop", "[Desktop Entry]\nExec=\"" + root_ + "/bin/other\" %U\n");
  Write(root_ + "/sys/applications/mimeinfo.cache", "[MIME Cache]\ntext/plain=other.desktop;\n");
  Write(root_ + "/main.c", "int main(void) { return 0; }\n");
  EXPECT_EQ(FindDefaultApplication(root_ + "/main.c"), root_ + "/bin/other");
}

TEST_F(DefaultApp, NothingUsable) {
  EXPECT_EQ(FindDefaultApplication(root_ + "/script.txt"), "");
  // A hidden entry or a program that does not exist is no choice.
  Write(root_ + "/data/applications/gone.desktop", "[Desktop Entry]\nExec=not-installed %f\n");
  Write(root_ + "/data/applications/hidden.desktop", "[Desktop Entry]\nHidden=true\nExec=myedit\n");
  Write(root_ + "/config/mimeapps.list", "[Default Applications]\ntext/plain=gone.desktop;hidden.desktop\n");
  EXPECT_EQ(FindDefaultApplication(root_ + "/script.txt"), "");
}

TEST(ArgumentText, SplitsLikeACommandLine) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitArgumentText(" /jl=12 /g/s/a.txt"), (V{"/jl=12", "/g/s/a.txt"}));
  EXPECT_EQ(SplitArgumentText(" \"/my games/a.txt\" -Y=3"), (V{"/my games/a.txt", "-Y=3"}));
  EXPECT_EQ(SplitArgumentText(" \"/g/a.txt+12\""), (V{"/g/a.txt+12"}));
  EXPECT_EQ(SplitArgumentText(" \"\"  x\t"), (V{"", "x"}));
  EXPECT_EQ(SplitArgumentText("   "), V{});
}

}  // namespace

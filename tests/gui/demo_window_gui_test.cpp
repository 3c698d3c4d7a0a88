// The demo game on an X display (run under Xvfb): a capture of its window shows the composed
// picture (background, translucent panel), a key typed with xdotool reaches the key table and makes
// the script write its save file, H hands the demo's manual to the desktop's opener, and Esc ends the
// run with status 0.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../tools/demo_game.h"
#include "../tools/demo_pictures.h"
#include "../tools/demo_text.h"
#include "e2e/shell_process.h"

namespace {

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Within `tolerance` on each channel.
bool Near(QRgb got, demo::Rgb want, int tolerance) {
  return std::abs(qRed(got) - want.r) <= tolerance && std::abs(qGreen(got) - want.g) <= tolerance &&
         std::abs(qBlue(got) - want.b) <= tolerance;
}

demo::Rgb PanelOverBackground(int32_t x, int32_t y) {
  const demo::Rgb p = demo::PanelAt(x, y - demo::kPanelY), b = demo::BackgroundAt(x, y);
  auto mix = [](int top, int under) { return static_cast<uint8_t>(under + (top - under) * demo::kPanelOpacity / 256); };
  return {mix(p.r, b.r), mix(p.g, b.g), mix(p.b, b.b)};
}

// The parameter: the frame steps run on the frame thread.
class DemoWindowGuiTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    if (Output("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
    char pattern[] = "/tmp/kx_demo_gui_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The demo as its builder writes it.
    const std::string builder = KX_BINARY_DIR "/tools/kestrix_demo_builder";
    ASSERT_TRUE(std::filesystem::exists(builder)) << "build kestrix_demo_builder first";
    std::vector<std::string> args = {folder_};
    if (GetParam()) args.push_back("--frame-thread");
    kxe2e::Child b = kxe2e::Start(builder, args, "", folder_ + "/builder");
    ASSERT_EQ(kxe2e::Wait(&b, 60).status, 0);
    // The desktop's opener: records what it is given.
    std::filesystem::create_directories(folder_ + "/bin");
    const std::string opener = folder_ + "/bin/xdg-open";
    if (FILE* f = std::fopen(opener.c_str(), "w")) {
      std::fprintf(f, "#!/bin/sh\nprintf '%%s\\n' \"$@\" >> \"%s/opened.txt\"\n", folder_.c_str());
      std::fclose(f);
    }
    chmod(opener.c_str(), 0755);
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "/usr/bin:/bin";
    setenv("PATH", (folder_ + "/bin:" + saved_path_).c_str(), 1);
  }
  void TearDown() override {
    if (!saved_path_.empty()) setenv("PATH", saved_path_.c_str(), 1);
    if (child_.pid > 0) kxe2e::Wait(&child_, 1);
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  std::string folder_, saved_path_;
  kxe2e::Child child_;
};

TEST_P(DemoWindowGuiTest, ShowsTheComposedPictureAndTakesKeys) {
  // The real window system, with sound on a device that needs none.
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  child_ = kxe2e::Start(kxe2e::KestrixBin(), {"60"}, folder_, folder_ + "/run");
  ASSERT_GT(child_.pid, 0);
  std::string window;
  ASSERT_TRUE(WaitFor(
      [&] {
        window = Output(std::string("xdotool search --name '^") + demo::kTitle + "$' 2>/dev/null");
        if (const size_t nl = window.find('\n'); nl != std::string::npos) window.resize(nl);
        return !window.empty();
      },
      30))
      << kxe2e::ReadText(child_.err_path);

  int argc = 1;
  char name[] = "demo_window_gui_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QImage shot;
  // The game menu's bar lies above the picture.
  int top = 0;
  auto capture = [&] {
    shot = QGuiApplication::primaryScreen()
               ->grabWindow(std::stoull(window))
               .toImage()
               .convertToFormat(QImage::Format_RGB32);
    top = shot.height() - demo::kScreenH;
    return shot.width() == demo::kScreenW && top >= 0 &&
           Near(shot.pixel(600, 100 + top), demo::BackgroundAt(600, 100), 0);
  };
  ASSERT_TRUE(WaitFor(capture, 30)) << "window " << shot.width() << "x" << shot.height() << "\n"
                                    << kxe2e::ReadText(child_.err_path);
  // The right of the picture, where the light never goes, is the background itself; the panel lies
  // over it at its opacity.
  for (int32_t y : {0, 50, 200, 415}) {
    for (int32_t x : {500, 577, 639}) {
      EXPECT_TRUE(Near(shot.pixel(x, y + top), demo::BackgroundAt(x, y), 0)) << x << "," << y;
    }
  }
  for (int32_t y : {demo::kPanelY, demo::kPanelY + 1, demo::kPanelY + 2, 479}) {
    for (int32_t x : {0, 320, 639}) {
      EXPECT_TRUE(Near(shot.pixel(x, y + top), PanelOverBackground(x, y), 2)) << x << "," << y;
    }
  }
  // The message window types its first line of Japanese text in white over the panel: light pixels
  // appear in the first line of the text layer, and none below the text layer.
  auto typed = [&](int32_t y0, int32_t y1) {
    int light = 0;
    for (int32_t y = y0; y < y1; ++y) {
      for (int32_t x = demo::kTextX; x < demo::kTextX + demo::kTextW; ++x) {
        const QRgb p = shot.pixel(x, y);
        light += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
      }
    }
    return light;
  };
  ASSERT_TRUE(WaitFor(
      [&] {
        capture();
        return typed(demo::kTextY, demo::kTextY + 22) > 300;
      },
      30))
      << typed(demo::kTextY, demo::kTextY + 22);
  EXPECT_EQ(typed(demo::kTextY + demo::kTextH, demo::kScreenH), 0);

  // S saves through the key table; the save file appears in the game's save folder. The key table
  // samples the keyboard once a frame, so each key is held for a while.
  const std::string save = folder_ + "/savech/demo.sd";
  auto press = [&](const char* key) {
    Output("xdotool windowfocus --sync " + window + " keydown " + key + " sleep 0.2 keyup " + key);
  };
  press("s");
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(save); }, 20)) << kxe2e::ReadText(child_.err_path);
  // H opens the manual page beside the game through the desktop's opener.
  press("h");
  const std::string opened = folder_ + "/opened.txt";
  EXPECT_TRUE(WaitFor([&] { return kxe2e::ReadText(opened) == folder_ + "/" + demo::kManualPage + "\n"; }, 20))
      << kxe2e::ReadText(opened) << kxe2e::ReadText(child_.err_path);
  // Esc ends the demo.
  press("Escape");
  const kxe2e::RunResult r = kxe2e::Wait(&child_, 30);
  EXPECT_EQ(r.status, 0) << r.err;
}

INSTANTIATE_TEST_SUITE_P(FrameSteps, DemoWindowGuiTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "OnTheFrameThread" : "OnTheGuiThread";
                         });

}  // namespace

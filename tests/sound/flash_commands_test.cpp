// The Flash window commands: with no Flash player the window and every setting work and the control's
// answers are 0; with the test player the control's answers come through.
#include <gtest/gtest.h>

#include "platform/fake/fake_flash.h"
#include "platform/fake/fake_notice.h"
#include "sound/clip_to_client_cases.h"
#include "sound/media_command_fixture.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;

constexpr uint16_t kResult = 1000;
constexpr uint16_t kFloatResult = 1001;

// The main window's logical size while a test shows the picture at its own size.
int32_t g_logical_width = 0, g_logical_height = 0;

std::vector<int32_t> Rect(const HostChildRect& r) { return {r.x, r.y, r.width, r.height}; }
std::vector<int32_t> Rect(const MoviePixelRect& r) { return {r.x, r.y, r.width, r.height}; }

class FlashCommandsTest : public MediaGameTest {
 protected:
  void SetUp() override {
    MediaGameTest::SetUp();
    AddFile("intro.swf", {'F', 'W', 'S', 9});
  }
  void TearDown() override {
    RemoveFakeFlash();
    MediaGameTest::TearDown();
  }

  int64_t Info(uint8_t keyword) {
    EXPECT_EQ(RunMore({IntVar(kResult)},
                      [&](kxw::ScriptWriter& s) {
                        s.Cmd(cmd::kFlashGetInfo, {IntArg(keyword, 1), Arg(kw::kFlashInfoResult, Ref(kResult))});
                      }),
              0);
    return Int(kResult);
  }

  static void OpenAt(kxw::ScriptWriter& s, int64_t x, int64_t value) {
    s.Cmd(cmd::kFlashOpen, {StrArg(kw::kFlashPath, "INTRO.swf"), IntArg(kw::kFlashX, x), IntArg(kw::kFlashWidth, 320),
                            IntArg(kw::kFlashValue, value)});
    s.Cmd(cmd::kFlashOpen, {IntArg(kw::kFlashOpenNow, 1), IntArg(kw::kFlashValue, value)});
  }

  // A main window whose logical, picture and client sizes are all width x height: a rectangle in
  // logical units is the same rectangle in client pixels.
  static void ShowAtOwnSize(int32_t width, int32_t height) {
    g_logical_width = width;
    g_logical_height = height;
    SystemVarSourceTable t = {};
    t.window_view = [](int32_t window, int32_t*, int32_t*, int32_t* w, int32_t* h) {
      if (window != 0) return false;
      *w = g_logical_width;
      *h = g_logical_height;
      return true;
    };
    InstallSystemVarSources(t);
    SetDisplay(width, height, width, height);
  }
};

TEST_F(FlashCommandsTest, WithoutAPlayerTheWindowOpensAndTheControlAnswersZero) {
  SetDisplay(1280, 960, 1280, 960);
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kFlashOpen,
                        {StrArg(kw::kFlashPath, "INTRO.swf"), IntArg(kw::kFlashX, 10), IntArg(kw::kFlashWidth, 320)});
                }),
            0);
  EXPECT_STREQ(FlashState.path, "intro.swf");
  EXPECT_TRUE(TheFakeChildWindows.Existing().empty());
  EXPECT_EQ(RunMore({},
                    [](kxw::ScriptWriter& s) {
                      s.Cmd(cmd::kFlashOpen, {IntArg(kw::kFlashOpenNow, 1), IntArg(kw::kFlashValue, 5)});
                    }),
            0);
  const std::vector<FakeChildWindow> children = TheFakeChildWindows.Existing();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0].parent, 0);
  EXPECT_EQ(children[0].rect.x, 20);
  EXPECT_EQ(children[0].rect.y, 0);
  EXPECT_EQ(children[0].rect.width, 640);
  EXPECT_EQ(children[0].rect.height, 960);
  EXPECT_EQ(FlashState.active, 1);
  EXPECT_EQ(Info(kw::kFlashInfoTotal), 0);
  EXPECT_EQ(Info(kw::kFlashInfoValue), 5);
  EXPECT_EQ(Info(kw::kFlashInfoPlaying), 0);
  EXPECT_EQ(Info(kw::kFlashInfoFrame), 0);
  EXPECT_EQ(Info(kw::kFlashInfoVariable), 0);
  EXPECT_EQ(Info(kw::kFlashInfoX), 10);
  EXPECT_EQ(Info(kw::kFlashInfoWidth), 320);
  // Nothing was shown or written for the missing player.
  EXPECT_TRUE(TheFakeNotices.Take().empty());

  // The window follows the main window's picture.
  SetDisplay(1920, 1080, 1440, 1080);
  FitMediaWindows();
  const FakeChildWindow moved = TheFakeChildWindows.Child(children[0].id);
  EXPECT_EQ(moved.rect.x, 240 + 22);
  EXPECT_EQ(moved.rect.width, 720);
  EXPECT_EQ(moved.rect.height, 1080);
}

// However large or far off the rectangle, the window stays within the client, as a movie's video
// window does, when it is made and when the main window's size changes.
TEST_F(FlashCommandsTest, TheWindowIsItsRectangleCutToTheClientArea) {
  for (const ClipToClientCase& c : kClipToClientCases) {
    SCOPED_TRACE(c.what);
    ShowAtOwnSize(c.client_width, c.client_height);
    EXPECT_EQ(RunMore({},
                      [&](kxw::ScriptWriter& s) {
                        s.Cmd(cmd::kFlashOpen,
                              {StrArg(kw::kFlashPath, "intro.swf"), IntArg(kw::kFlashX, c.movie.x),
                               IntArg(kw::kFlashY, c.movie.y), IntArg(kw::kFlashWidth, c.movie.width),
                               IntArg(kw::kFlashHeight, c.movie.height), IntArg(kw::kFlashOpenNow, 1)});
                      }),
              0);
    const std::vector<FakeChildWindow> children = TheFakeChildWindows.Existing();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(Rect(children[0].rect), Rect(c.child));
    // In a client of no size nothing is visible; back at the case's size the window is cut again.
    ShowAtOwnSize(0, 0);
    FitMediaWindows();
    EXPECT_EQ(Rect(TheFakeChildWindows.Child(children[0].id).rect), (std::vector<int32_t>{-1, -1, 1, 1}));
    ShowAtOwnSize(c.client_width, c.client_height);
    FitMediaWindows();
    EXPECT_EQ(Rect(TheFakeChildWindows.Child(children[0].id).rect), Rect(c.child));
  }
}

TEST_F(FlashCommandsTest, ASecondOpenReplacesTheFirstAndCloseClearsEverything) {
  InstallFakeFlash();
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  OpenAt(s, 0, 3);
                  OpenAt(s, 8, 4);
                }),
            0);
  ASSERT_EQ(TheFakeChildWindows.Existing().size(), 1u);
  const std::vector<FakeFlashControl> controls = TheFakeFlash.Controls();
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_TRUE(controls[0].released);
  EXPECT_FALSE(controls[1].released);
  EXPECT_EQ(controls[1].child, TheFakeChildWindows.Existing()[0].id);
  EXPECT_EQ(FlashState.control_count, 1);
  EXPECT_EQ(Info(kw::kFlashInfoTotal), 120);
  EXPECT_EQ(Info(kw::kFlashInfoFrame), 7);
  EXPECT_EQ(Info(kw::kFlashInfoValue), 4);
  EXPECT_EQ(Info(kw::kFlashInfoPlaying), 1);

  EXPECT_EQ(RunMore({}, [](kxw::ScriptWriter& s) { s.Cmd(cmd::kFlashClose, {}); }), 0);
  EXPECT_TRUE(TheFakeChildWindows.Existing().empty());
  EXPECT_TRUE(TheFakeFlash.Controls()[1].released);
  EXPECT_EQ(FlashState.control_count, 0);
  for (uint8_t k : {kw::kFlashInfoFrame, kw::kFlashInfoValue, kw::kFlashInfoTotal, kw::kFlashInfoPlaying}) {
    EXPECT_EQ(Info(k), 0) << int(k);
  }
  // Closed, a double gets 0.0 of its own type.
  EXPECT_EQ(
      RunMore(
          {FloatVar(kFloatResult, 2.5)},
          [](kxw::ScriptWriter& s) {
            s.Cmd(cmd::kFlashGetInfo, {IntArg(kw::kFlashInfoTotal, 1), Arg(kw::kFlashInfoResult, Ref(kFloatResult))});
          }),
      0);
  EXPECT_EQ(Float(kFloatResult), 0.0);
}

TEST_F(FlashCommandsTest, RootVariableReadsAnIntegerOrSaysItIsMissing) {
  InstallFakeFlash();
  EXPECT_EQ(Run({}, [](kxw::ScriptWriter& s) { OpenAt(s, 0, 0); }), 0);
  TheFakeFlash.variables["kestris"] = "-42";
  EXPECT_EQ(Info(kw::kFlashInfoVariable), -42);
  TheFakeNotices.Take();
  TheFakeFlash.variables["kestris"] = "4x";
  EXPECT_EQ(Info(kw::kFlashInfoVariable), 0);
  const std::vector<RecordedNotice> seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, RecordedNotice::kNotice);
  EXPECT_NE(seen[0].text.find("kestris"), std::string::npos);
}

TEST_F(FlashCommandsTest, MissingFileIsRefused) {
  EXPECT_EQ(Run({}, [](kxw::ScriptWriter& s) { s.Cmd(cmd::kFlashOpen, {StrArg(kw::kFlashPath, "none.swf")}); }),
            104060);
  EXPECT_EQ(FlashState.path[0], '\0');
}

}  // namespace

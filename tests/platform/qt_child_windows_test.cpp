// Child windows on the headless (offscreen) window system: made inside a game window, placed, gone
// with a destroy or with their parent; no native id to hand to another library.
#include <gtest/gtest.h>

#include <QWidget>
#include <cstdlib>

#include "platform/gui_pump.h"
#include "platform/window_host.h"

namespace {

class QtChildWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(GuiStart("qt_child_windows_test"));
  }
  static void TearDownTestSuite() { GuiStop(); }

  void SetUp() override {
    const HostWindowSpec spec = {"main", 320, 240, 0, 0, 0, 0, nullptr};
    ASSERT_EQ(HostWindowCreate(0, &spec), 1);
    HostWindowShow(0, true);
    GuiPumpOnce();
  }
  void TearDown() override {
    HostWindowDestroy(0);
    GuiPumpOnce();
  }

  static QWidget* ChildWidget() {
    auto* main = static_cast<QWidget*>(HostWindowHandle(0));
    const QList<QWidget*> kids = main->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* w : kids) {
      if (w->testAttribute(Qt::WA_NativeWindow)) return w;
    }
    return nullptr;
  }
};

TEST_F(QtChildWindows, PlacedInsideTheGameWindowAndGoneWhenDestroyed) {
  const int32_t id = HostChildCreate(0, {10, 20, 100, 50});
  ASSERT_GT(id, 0);
  EXPECT_TRUE(HostChildExists(id));
  QWidget* w = ChildWidget();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->geometry(), QRect(10, 20, 100, 50));
  EXPECT_TRUE(w->isVisible());
  // Mouse input goes to the game window beneath.
  EXPECT_TRUE(w->testAttribute(Qt::WA_TransparentForMouseEvents));
  HostChildPlace(id, {5, 6, 0, 7});
  EXPECT_EQ(w->geometry(), QRect(5, 6, 1, 7));
  // Headless there is no window another library could draw into.
  EXPECT_EQ(HostChildNativeId(id), 0u);
  HostChildDestroy(id);
  EXPECT_FALSE(HostChildExists(id));
  GuiPumpOnce();
  EXPECT_EQ(ChildWidget(), nullptr);
  // Ids are not reused; there is no child in a window that does not exist.
  const int32_t next = HostChildCreate(0, {0, 0, 8, 8});
  EXPECT_GT(next, id);
  EXPECT_EQ(HostChildCreate(2, {0, 0, 8, 8}), 0);
  // The child goes with its game window.
  HostWindowDestroy(0);
  GuiPumpOnce();
  EXPECT_FALSE(HostChildExists(next));
  const HostWindowSpec spec = {"main", 320, 240, 0, 0, 0, 0, nullptr};
  ASSERT_EQ(HostWindowCreate(0, &spec), 1);
}

}  // namespace

// The GUI call queue with the Qt window system: calls from other threads run on the GUI thread, also
// while it sits in a modal loop, and no one waits forever once the window system is gone.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/display.h"
#include "platform/event_pump.h"
#include "platform/gui_call_queue.h"
#include "platform/gui_pump.h"
#include "platform/notice.h"
#include "platform/window_host.h"

namespace {

class QtGuiCallQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(GuiStart("qt_gui_call_queue_test"));
  }
  void TearDown() override { GuiStop(); }
};

TEST_F(QtGuiCallQueue, CallsRunOnTheGuiThreadInOrder) {
  std::vector<int> order;
  std::atomic<int> done{0};
  std::thread a([&] {
    for (int i = 0; i < 3; ++i) {
      RunOnGuiThreadF([&] {
        EXPECT_TRUE(IsGuiThread());
        order.push_back(i);
      });
    }
    done = 1;
  });
  while (!done) GuiPumpOnce();
  a.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  // On the GUI thread a call runs at once.
  bool ran = false;
  EXPECT_TRUE(RunOnGuiThreadF([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST_F(QtGuiCallQueue, AModalLoopServesTheQueue) {
  // The GUI thread waits in an event loop of its own (as in a message box); a frame thread's call
  // still gets through and ends the wait.
  QEventLoop modal;
  std::atomic<bool> ran{false};
  std::thread frame([&] {
    RunOnGuiThreadF([&] {
      ran = true;
      modal.quit();
    });
  });
  QTimer::singleShot(10000, &modal, [&] { modal.exit(1); });  // a failure must not hang the test
  EXPECT_EQ(modal.exec(), 0);
  frame.join();
  EXPECT_TRUE(ran);
}

TEST_F(QtGuiCallQueue, PostedCallsDoNotWait) {
  std::atomic<bool> returned{false};
  int value = 0;
  std::thread sound([&] {
    SetThreadWaitsForGui(false);
    EXPECT_FALSE(ThreadWaitsForGui());
    EXPECT_TRUE(PostToGuiThread([&value] { value = 7; }));
    // A Yes/No box cannot be waited for: the default answer comes at once.
    EXPECT_FALSE(GetNoticeBackend()->ask_yes_no("t", "q", false));
    returned = true;
  });
  sound.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(value, 0);
  GuiPumpOnce();
  EXPECT_EQ(value, 7);
}

TEST_F(QtGuiCallQueue, StoppingReleasesWaitersAndRestoresTheBackends) {
  EXPECT_EQ(GetNoticeBackend(), GuiNoticeBackend());
  EXPECT_TRUE(HostWindowSystemPresent());
  std::atomic<int> result{-1};
  std::thread frame([&] { result = RunOnGuiThreadF([] {}) ? 1 : 0; });
  // Stop without pumping first: the waiting call either ran during the stop or was released.
  GuiStop();
  frame.join();
  EXPECT_NE(result, -1);
  EXPECT_EQ(GetNoticeBackend(), StderrNoticeBackend());
  EXPECT_FALSE(HostWindowSystemPresent());
  EXPECT_TRUE(DisplayMonitors().empty());
  // Once stopped, calls from other threads fail at once instead of waiting.
  std::thread late([&] { result = RunOnGuiThreadF([] {}) ? 1 : 0; });
  late.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(HostWindowCreate(0, nullptr), 0);
  ASSERT_TRUE(GuiStart("qt_gui_call_queue_test"));  // for TearDown
}

}  // namespace

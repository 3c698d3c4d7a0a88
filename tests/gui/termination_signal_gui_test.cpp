// A termination signal that arrives while a modal box waits (the close question, a notice, the error
// dialog) ends the box, so that the engine's pump gets to end the run; once a signal is pending no
// new box is opened. Run under Xvfb: without a display no box waits.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>

#include "platform/gui_pump.h"
#include "platform/notice.h"
#include "platform/termination_signal.h"

namespace {

class TerminationSignalOnDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    InstallTerminationSignals();  // before the window system, which watches the signal's pipe
    ASSERT_TRUE(GuiStart("termination_signal_gui_test"));
    ASSERT_FALSE(GuiHeadless());
  }
  static void TearDownTestSuite() { GuiStop(); }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP();
    ResetTerminationSignal();
    opened_ = 0;
    forced_ = false;
  }
  void TearDown() override { ResetTerminationSignal(); }

  // Once the box is up, the process is sent SIGTERM. Should the box stay, it is ended after a while
  // by hand, which the test then reports.
  void SignalWhenABoxIsOpen() {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [this, poll] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      if (++opened_ == 1) {
        kill(getpid(), SIGTERM);
      } else if (opened_ > 500) {
        forced_ = true;
        box->done(QMessageBox::Yes);
      }
    });
    poll->start(10);
    poll_ = poll;
  }
  void StopPolling() {
    delete poll_;
    poll_ = nullptr;
  }

  int opened_ = 0;
  bool forced_ = false;
  QTimer* poll_ = nullptr;
};

TEST_F(TerminationSignalOnDisplay, TheCloseQuestionEndsUnanswered) {
  SignalWhenABoxIsOpen();
  const bool yes = GetNoticeBackend()->ask_yes_no("close", "quit?", true);
  StopPolling();
  EXPECT_GE(opened_, 1);
  EXPECT_FALSE(forced_);
  EXPECT_FALSE(yes);
  EXPECT_TRUE(TerminationSignalPending());  // left for the engine's pump
}

TEST_F(TerminationSignalOnDisplay, TheErrorDialogEnds) {
  // The error dialog ignores Escape and its close box; a signal still ends it.
  const ErrorDialogRequest request = {104060, "Kestrix Debug Info.", "[a.png] text", "text", nullptr,
                                      1,      EditorButton::kAbsent, nullptr,        nullptr};
  SignalWhenABoxIsOpen();
  GetNoticeBackend()->error_dialog(&request);
  StopPolling();
  EXPECT_GE(opened_, 1);
  EXPECT_FALSE(forced_);
}

TEST_F(TerminationSignalOnDisplay, NoBoxOpensOnceASignalIsPending) {
  RaiseTerminationSignal();
  SignalWhenABoxIsOpen();
  GetNoticeBackend()->notice("note", "text");
  EXPECT_FALSE(GetNoticeBackend()->ask_yes_no("close", "quit?", true));
  StopPolling();
  EXPECT_EQ(opened_, 0);
}

}  // namespace

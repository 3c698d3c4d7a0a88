// The message box and the input dialog on a display, and the desktop clipboard: the box answers the
// button pressed, the input field takes Shift-JIS bytes up to its limit and only OK ends it. Run under
// Xvfb: without a display no box waits.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/clipboard.h"
#include "platform/gui_pump.h"
#include "platform/notice.h"

namespace {

class NoticeBoxesOnDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ASSERT_TRUE(GuiStart("notice_boxes_gui_test"));
    ASSERT_FALSE(GuiHeadless());
  }
  static void TearDownTestSuite() { GuiStop(); }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP();
  }

  // Runs `act` on the modal box once it is up (polling; gives up after a few seconds).
  static void WhenModal(std::function<void(QWidget*)> act) {
    auto* poll = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, act, tries] {
      QWidget* box = QApplication::activeModalWidget();
      if ((!box || !box->isVisible()) && ++*tries < 500) return;
      poll->stop();
      poll->deleteLater();
      if (box) act(box);
    });
    poll->start(10);
  }
  static void Type(QWidget* target, const QString& text) {
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(target, &press);
    }
  }
};

TEST_F(NoticeBoxesOnDisplay, MessageBoxAnswersTheButtonPressed) {
  WhenModal([](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    box->button(QMessageBox::No)->click();
  });
  const MessageBoxRequest request{"cap", "text", BoxButtons::kYesNoCancel, BoxIcon::kWarning, 3};
  EXPECT_EQ(GetNoticeBackend()->message_box(&request), 2);
}

TEST_F(NoticeBoxesOnDisplay, InputDialogLimitsBytesAndOnlyOkEndsIt) {
  WhenModal([](QWidget* dialog) {
    auto* field = dialog->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->clear();
    // Five two-byte characters typed into a field of 8 bytes: four fit.
    Type(field, QString::fromUtf8("あいうえお"));
    EXPECT_EQ(field->text(), QString::fromUtf8("あいうえ"));
    // Escape and the close button do nothing.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
      if (b->text() == "OK") b->click();
    }
  });
  const InputDialogRequest request{"cap", "prompt", "xy", 8};
  std::string typed;
  EXPECT_EQ(GetNoticeBackend()->input_dialog(&request, &typed), 1);
  EXPECT_EQ(typed, "\x82\xA0\x82\xA2\x82\xA4\x82\xA6");
}

// The limit is for typing: a longer first text is shown whole and comes back whole; the player may
// shorten it but cannot lengthen it, and once it fits, typing goes up to the limit again.
TEST_F(NoticeBoxesOnDisplay, InputDialogShowsALongerFirstTextWhole) {
  WhenModal([](QWidget* dialog) {
    auto* field = dialog->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QString::fromUtf8("あabcdef"));
    field->end(false);
    Type(field, "x");
    EXPECT_EQ(field->text(), QString::fromUtf8("あabcdef"));
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(field, &backspace);
    EXPECT_EQ(field->text(), QString::fromUtf8("あabcde"));
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
      if (b->text() == "OK") b->click();
    }
  });
  const InputDialogRequest request{"cap", "prompt",
                                   "\x82\xA0"
                                   "abcdef",
                                   4};
  std::string typed;
  EXPECT_EQ(GetNoticeBackend()->input_dialog(&request, &typed), 1);
  EXPECT_EQ(typed,
            "\x82\xA0"
            "abcde");

  WhenModal([](QWidget* dialog) {
    auto* field = dialog->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->end(false);
    for (int i = 0; i < 3; ++i) {
      QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
      QApplication::sendEvent(field, &backspace);
    }
    Type(field, "xyz");
    EXPECT_EQ(field->text(), QString::fromUtf8("abx"));
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
      if (b->text() == "OK") b->click();
    }
  });
  const InputDialogRequest shorter{"cap", "prompt", "abcde", 3};
  EXPECT_EQ(GetNoticeBackend()->input_dialog(&shorter, &typed), 1);
  EXPECT_EQ(typed, "abx");
}

TEST_F(NoticeBoxesOnDisplay, ClipboardCarriesUtf8ToTheDesktop) {
  ASSERT_TRUE(ClipboardSetText("\x82\xA0-a"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("あ-a"));
  QGuiApplication::clipboard()->setText(QString::fromUtf8("い\U0001F600"));
  std::string sjis;
  ASSERT_TRUE(ClipboardGetText(&sjis));
  EXPECT_EQ(sjis, "\x82\xA2?");
}

}  // namespace

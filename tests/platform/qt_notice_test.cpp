// The error dialog's layout and buttons, and the notice backend on the headless window system.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui_pump.h"
#include "platform/notice.h"
#include "platform/qt/qt_error_dialog.h"
#include "platform/qt/qt_input_dialog.h"
#include "platform/qt/qt_notice_boxes.h"
#include "platform/text_sjis.h"
#include "platform/window_host.h"

namespace {

struct EditorPresses {
  int count = 0;
};

void CountEditorPress(void* ctx) { ++static_cast<EditorPresses*>(ctx)->count; }

class QtNotice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(GuiStart("qt_notice_test"));
  }

  ErrorDialogRequest Request(EditorButton button) {
    message_ =
        Utf8ToCp932("[対象ファイル]\ns\\a.txt\n\n[場所]\n12 行目\n\n[内容]\n\n[a.png]ファイルが\n存在しません。");
    text_ = Utf8ToCp932("[a.png]ファイルが\n存在しません。");
    return ErrorDialogRequest{104060, "Kestrix Debug Info.", message_.c_str(), text_.c_str(), "s\\a.txt", 12,
                              button, CountEditorPress,      &presses_};
  }

  std::string message_, text_;
  EditorPresses presses_;
};

TEST_F(QtNotice, ErrorDialogWithTheEditorJump) {
  const ErrorDialogRequest request = Request(EditorButton::kEnabled);
  ErrorDialog dialog(&request);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kestrix Debug Info."));
  EXPECT_TRUE(dialog.message_box()->isReadOnly());
  EXPECT_EQ(
      dialog.message_box()->toPlainText(),
      QString::fromUtf8("[対象ファイル]\ns\\a.txt\n\n[場所]\n12 行目\n\n[内容]\n\n[a.png]ファイルが\n存在しません。"));
  ASSERT_NE(dialog.editor_button(), nullptr);
  EXPECT_EQ(dialog.editor_button()->text(), QString::fromUtf8("編集(&E)"));
  EXPECT_EQ(dialog.exit_button()->text(), QString::fromUtf8("終了(&X)"));
  EXPECT_TRUE(dialog.editor_button()->isEnabled());
  EXPECT_TRUE(dialog.editor_button()->isDefault());
  EXPECT_FALSE(dialog.exit_button()->isDefault());
  // No close box: only the exit button ends the dialog.
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);

  // The layout: the text above, the editor button left of the exit button, both in the lower right.
  const QRect text = dialog.message_box()->geometry();
  const QRect editor = dialog.editor_button()->geometry();
  const QRect exit = dialog.exit_button()->geometry();
  EXPECT_LT(text.bottom(), editor.top());
  EXPECT_EQ(editor.top(), exit.top());
  EXPECT_LT(editor.right(), exit.left());
  EXPECT_LE(exit.right(), dialog.width());
  EXPECT_GT(text.width(), dialog.width() * 9 / 10);

  dialog.show();
  EXPECT_EQ(dialog.focusWidget(), dialog.editor_button());
  // The editor button starts the editor and leaves the dialog open.
  dialog.editor_button()->click();
  EXPECT_EQ(presses_.count, 1);
  EXPECT_TRUE(dialog.isVisible());
  // Escape and the window's close do nothing.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&dialog, &escape);
  EXPECT_FALSE(dialog.close());
  EXPECT_TRUE(dialog.isVisible());
  dialog.exit_button()->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), ErrorDialog::kExitResult);
  EXPECT_EQ(presses_.count, 1);
}

TEST_F(QtNotice, ErrorDialogWithoutTheEditorJump) {
  {
    const ErrorDialogRequest request = Request(EditorButton::kDisabled);
    ErrorDialog dialog(&request);
    ASSERT_NE(dialog.editor_button(), nullptr);
    EXPECT_FALSE(dialog.editor_button()->isEnabled());
    EXPECT_TRUE(dialog.exit_button()->isDefault());
    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), dialog.exit_button());
  }
  {
    const ErrorDialogRequest request = Request(EditorButton::kAbsent);
    ErrorDialog dialog(&request);
    EXPECT_EQ(dialog.editor_button(), nullptr);
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("editor")), nullptr);
    EXPECT_TRUE(dialog.exit_button()->isDefault());
  }
  EXPECT_EQ(presses_.count, 0);
}

TEST_F(QtNotice, HeadlessBoxesAnswerOnStderr) {
  ASSERT_TRUE(GuiHeadless());
  const NoticeBackend* backend = GetNoticeBackend();
  ASSERT_EQ(backend, GuiNoticeBackend());
  testing::internal::CaptureStderr();
  backend->notice("caption", Utf8ToCp932("メモリ不足です。").c_str());
  const bool yes = backend->ask_yes_no("title", Utf8ToCp932("終了します。よろしいですか？").c_str(), true);
  const ErrorDialogRequest request = Request(EditorButton::kEnabled);
  backend->error_dialog(&request);
  // A game's text reaches the terminal as text: no escape sequence (here one that sets the clipboard).
  backend->notice("game", "a\x1b]52;c;ZWNobyBrCg==\x07" "b\x1b[2J\x7f\tc");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("game: a ]52;c;ZWNobyBrCg== b [2J  c\n"), std::string::npos) << err;
  EXPECT_EQ(err.find_first_of("\x1b\x07\x7f\t"), std::string::npos) << err;
  EXPECT_TRUE(yes);
  EXPECT_NE(err.find("caption: メモリ不足です。"), std::string::npos) << err;
  EXPECT_NE(err.find("終了します。よろしいですか？"), std::string::npos) << err;
  EXPECT_NE(err.find("104060: s\\a.txt(12): [a.png]ファイルが 存在しません。"), std::string::npos) << err;
  EXPECT_EQ(presses_.count, 0);
}

// A game's text that Qt would take as rich text: an image that reads without end, a picture of the
// player's, a link to a local file, and the title's "[*]" mark.
const char kGameText[] =
    "<img src=\"/dev/zero\"><img src=\"file:///etc/hostname\"><a href=\"file:///x\">x</a> [*] &amp; <b>b</b>";

// Every box and dialog that shows a game's text shows it as plain text: every label with text is
// plain, none opens links, and the title is the text as written. Built, never run: no box waits.
TEST_F(QtNotice, GameTextIsShownAsText) {
  const QString literal = QString::fromUtf8(kGameText);
  const MessageBoxRequest request{kGameText, kGameText, BoxButtons::kYesNoCancel, BoxIcon::kWarning, 2};
  const InputDialogRequest input{kGameText, kGameText, "", 0};
  ErrorDialogRequest error = Request(EditorButton::kAbsent);
  error.title = kGameText;
  error.message = kGameText;
  struct Case {
    const char* what;
    std::function<std::unique_ptr<QDialog>()> make;
  };
  const std::vector<Case> cases = {
      {"notice", [] { return NewNoticeBox(kGameText, kGameText); }},
      {"yes/no", [] { return NewYesNoBox(kGameText, kGameText, false); }},
      {"message box", [&] { return NewMessageBox(&request); }},
      {"input dialog",
       [&] {
         return std::make_unique<InputDialog>(QString::fromUtf8(input.caption), QString::fromUtf8(input.prompt),
                                              QString(), input.max_bytes);
       }},
      {"error dialog", [&] { return std::make_unique<ErrorDialog>(&error); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<QDialog> dialog = c.make();
    if (auto* box = qobject_cast<QMessageBox*>(dialog.get())) {
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(box->text(), literal);
    }
    bool shown = false;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
      if (label->text().isEmpty()) continue;
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
      EXPECT_FALSE(label->openExternalLinks());
      shown = shown || label->text() == literal;
    }
    if (auto* e = dynamic_cast<ErrorDialog*>(dialog.get())) {
      EXPECT_EQ(e->message_box()->toPlainText(), literal);
    } else {
      EXPECT_TRUE(shown);
    }
    dialog->winId();
    ASSERT_NE(dialog->windowHandle(), nullptr);
    EXPECT_EQ(dialog->windowHandle()->title(), literal);
  }
}

// The tray's tip is taken as rich text when it looks like it: the game's tip reads back as written,
// with no image or link in it.
TEST_F(QtNotice, TrayTipIsText) {
  HostTraySet(nullptr, kGameText);
  auto* tray = qApp->findChild<QSystemTrayIcon*>();
  ASSERT_NE(tray, nullptr);
  QTextDocument shown;
  shown.setHtml(tray->toolTip());
  EXPECT_EQ(shown.toPlainText(), QString::fromUtf8(kGameText));
  // A tip without anything tag-like is left as it is.
  HostTraySet(nullptr, "HP 3 & MP 4");
  EXPECT_EQ(tray->toolTip(), QStringLiteral("HP 3 & MP 4"));
  HostTrayRemove();
}

}  // namespace

// The error dialog: the message in a read-only text box, the editor button and the exit button.
#pragma once
#include <QDialog>

#include "platform/notice.h"

class QPlainTextEdit;
class QPushButton;

class ErrorDialog : public QDialog {
 public:
  // Result of exec() when the exit button closed the dialog.
  static constexpr int kExitResult = 1034;

  // `request` must outlive the dialog.
  explicit ErrorDialog(const ErrorDialogRequest* request);

  QPlainTextEdit* message_box() const { return message_; }
  QPushButton* editor_button() const { return editor_; }  // null when the request has none
  QPushButton* exit_button() const { return exit_; }

 protected:
  // Only the exit button ends the dialog: Escape and the window's close do nothing.
  void reject() override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  const ErrorDialogRequest* request_;
  QPlainTextEdit* message_ = nullptr;
  QPushButton* editor_ = nullptr;
  QPushButton* exit_ = nullptr;
};

// The one-line input dialog: a prompt, a line edit limited in Shift-JIS bytes and only an OK button.
// Escape and the close button do nothing, so the player must press OK (or Enter).
#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;

class InputDialog : public QDialog {
 public:
  InputDialog(const QString& caption, const QString& prompt, const QString& initial, int max_bytes);
  QString Text() const;

 protected:
  void reject() override;  // Escape and the close button
  void closeEvent(QCloseEvent* event) override;

 private:
  QLineEdit* field_;
};

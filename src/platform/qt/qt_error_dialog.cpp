/*
 * Builds a fixed-size modal-style dialog from a request and lets it end only through the exit
 * button. The constructor measures the font first, because the size and every child's place are
 * computed from it. Title and message are converted from Shift-JIS for display. The editor button
 * calls back into the request at each click, while the exit button ends the dialog with its own
 * result code.
 */
#include "platform/qt/qt_error_dialog.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <cmath>

#include "platform/qt/qt_plain_text.h"

namespace {

// Dialog units to pixels: a horizontal unit is a quarter of the font's average character width, a
// vertical one an eighth of its height, so the layout keeps its proportions with any font.
struct DialogUnits {
  double x, y;
  explicit DialogUnits(const QFont& font) {
    const QFontMetricsF fm(font);
    // The average is taken over the 52 letters. If they measure 312 pixels together, the average
    // is 6 and x is 1.5; a height of 12 also gives y = 1.5, so Rect(4, 4, 189, 151) becomes 6, 6,
    // 284, 227.
    x = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0 / 4.0;
    y = fm.height() / 8.0;
  }
  QRect Rect(int left, int top, int width, int height) const {
    return QRect(int(std::lround(left * x)), int(std::lround(top * y)), int(std::lround(width * x)),
                 int(std::lround(height * y)));
  }
};

}  // namespace

ErrorDialog::ErrorDialog(const ErrorDialogRequest* request)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      request_(request) {
  QFont font;
  font.setFamilies({QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
  font.setPointSize(9);
  setFont(font);
  const DialogUnits du(font);
  setFixedSize(du.Rect(0, 0, 198, 185).size());
  setWindowTitle(LiteralWindowTitle(QStringFromSjis(request->title)));

  message_ = new QPlainTextEdit(this);
  message_->setObjectName(QStringLiteral("message"));
  message_->setReadOnly(true);
  message_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  message_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  message_->setPlainText(QStringFromSjis(request->message));
  message_->setGeometry(du.Rect(4, 4, 189, 151));

  exit_ = new QPushButton(QString::fromUtf8("終了(&X)"), this);
  exit_->setObjectName(QStringLiteral("exit"));
  exit_->setGeometry(du.Rect(144, 162, 50, 16));
  // This goes through done() because reject() is overridden to do nothing.
  connect(exit_, &QPushButton::clicked, this, [this] { done(kExitResult); });

  QPushButton* focus = exit_;
  if (request->editor_button != EditorButton::kAbsent) {
    editor_ = new QPushButton(QString::fromUtf8("編集(&E)"), this);
    editor_->setObjectName(QStringLiteral("editor"));
    editor_->setGeometry(du.Rect(90, 162, 50, 16));
    // The dialog stays open while the editor starts.
    connect(editor_, &QPushButton::clicked, this, [this] {
      if (request_->on_editor) request_->on_editor(request_->ctx);
    });
    if (request->editor_button == EditorButton::kEnabled) {
      focus = editor_;
    } else {
      editor_->setEnabled(false);
    }
  }
  // The default button and the focus go together, so Enter acts on the focused button. A disabled
  // editor button gets neither, and both stay with exit.
  exit_->setDefault(focus == exit_);
  if (editor_) editor_->setDefault(focus == editor_);
  focus->setFocus();
}

// QDialog turns Escape into a call of reject(), so the empty body is what keeps the dialog open.
void ErrorDialog::reject() {}

void ErrorDialog::closeEvent(QCloseEvent* e) { e->ignore(); }

void ErrorDialog::showEvent(QShowEvent* e) {
  // Centred on the work area.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // For a 1920x1040 area at the origin and a 300x280 dialog this is (959, 519) - (149, 139) =
    // (810, 380).
    move(area.center() - rect().center());
  }
  QDialog::showEvent(e);
}

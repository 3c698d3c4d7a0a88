#include "platform/qt/qt_input_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include "platform/qt/qt_plain_text.h"
#include "platform/text_sjis.h"

namespace {

int Cp932Bytes(const QString& text) { return static_cast<int>(Utf8ToCp932(text.toStdString()).size()); }

// Accepts a text while its Shift-JIS form fits the byte limit, so a two-byte character counts twice.
// The limit is for typing: a first text that is longer stays, and may be shortened but not lengthened.
// An edit is undone only when the text before it was accepted, so the first text must be accepted too.
class Cp932ByteValidator : public QValidator {
 public:
  Cp932ByteValidator(int max_bytes, QObject* parent) : QValidator(parent), max_bytes_(max_bytes) {}
  State validate(QString& input, int&) const override {
    if (max_bytes_ <= 0) return Acceptable;
    const int bytes = Cp932Bytes(input);
    return bytes <= max_bytes_ || bytes <= kept_bytes_ ? Acceptable : Invalid;
  }
  // The field's text as it now stands (set programmatically or accepted).
  void Keep(const QString& text) { kept_bytes_ = Cp932Bytes(text); }

 private:
  int max_bytes_;
  int kept_bytes_ = 0;
};

}  // namespace

InputDialog::InputDialog(const QString& caption, const QString& prompt, const QString& initial, int max_bytes) {
  setWindowTitle(LiteralWindowTitle(caption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  // The prompt is the game's text: plain, so no tag in it loads an image or makes a link.
  auto* label = new QLabel(this);
  label->setTextFormat(Qt::PlainText);
  label->setText(prompt);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  field_ = new QLineEdit(this);
  // The byte limit covers the whole text; the field takes at most 4095 bytes in any case.
  auto* validator = new Cp932ByteValidator(max_bytes > 0 && max_bytes < 4095 ? max_bytes : 4095, field_);
  validator->Keep(initial);
  connect(field_, &QLineEdit::textChanged, validator, [validator](const QString& text) { validator->Keep(text); });
  field_->setValidator(validator);
  field_->setText(initial);
  layout->addWidget(field_);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  field_->setFocus();
}

QString InputDialog::Text() const { return field_->text(); }

void InputDialog::reject() {}

void InputDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

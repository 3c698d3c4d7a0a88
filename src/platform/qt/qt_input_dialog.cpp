#include "platform/qt/qt_input_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

#include "platform/text_sjis.h"

namespace {

// Accepts a text while its Shift-JIS form fits the byte limit, so a two-byte character counts twice.
class Cp932ByteValidator : public QValidator {
 public:
  Cp932ByteValidator(int max_bytes, QObject* parent) : QValidator(parent), max_bytes_(max_bytes) {}
  State validate(QString& input, int&) const override {
    if (max_bytes_ <= 0) return Acceptable;
    return static_cast<int>(Utf8ToCp932(input.toStdString()).size()) <= max_bytes_ ? Acceptable : Invalid;
  }

 private:
  int max_bytes_;
};

}  // namespace

InputDialog::InputDialog(const QString& caption, const QString& prompt, const QString& initial, int max_bytes) {
  setWindowTitle(caption);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(prompt, this);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  field_ = new QLineEdit(this);
  // The byte limit covers the whole text; the field keeps at most 4095 bytes in any case.
  field_->setValidator(new Cp932ByteValidator(max_bytes > 0 && max_bytes < 4095 ? max_bytes : 4095, field_));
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

/*
 * Builds application-modal message boxes and turns the clicked button back into a number. The
 * three builders share NewBox for the text setup, and the caller runs the box it gets. For a
 * message box the request picks a row of kButtons, and MessageBoxAnswer reads that row again after
 * the run, so it needs the same request.
 */
#include "platform/qt/qt_notice_boxes.h"

#include <QAbstractButton>
#include <QLabel>

#include "platform/qt/qt_plain_text.h"

namespace {

// The column is the answer less one, so reordering a row changes what the caller gets.
const QMessageBox::StandardButton kButtons[4][3] = {
    {QMessageBox::Ok, QMessageBox::NoButton, QMessageBox::NoButton},
    {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::NoButton},
    {QMessageBox::Yes, QMessageBox::No, QMessageBox::NoButton},
    {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}};
const QMessageBox::Icon kIcons[5] = {QMessageBox::NoIcon, QMessageBox::Information, QMessageBox::Question,
                                     QMessageBox::Warning, QMessageBox::Critical};

// The mask keeps the row within 0 to 3: a value of 5 gives row 1, Ok and Cancel.
int ButtonRow(const MessageBoxRequest* r) { return static_cast<int>(r->buttons) & 3; }

std::unique_ptr<QMessageBox> NewBox(QMessageBox::Icon icon, const char* caption, const char* text,
                                    QMessageBox::StandardButtons buttons) {
  auto box = std::make_unique<QMessageBox>(icon, LiteralWindowTitle(QStringFromSjis(caption)), QString(), buttons);
  box->setTextFormat(Qt::PlainText);
  box->setText(QStringFromSjis(text));
  // A message box opens its links by default; plain text makes none, and none may open.
  for (QLabel* label : box->findChildren<QLabel*>()) label->setOpenExternalLinks(false);
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

}  // namespace

std::unique_ptr<QMessageBox> NewNoticeBox(const char* caption, const char* text) {
  auto box = NewBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
  box->setWindowFlag(Qt::WindowStaysOnTopHint);
  return box;
}

std::unique_ptr<QMessageBox> NewYesNoBox(const char* caption, const char* text, bool default_yes) {
  auto box = NewBox(QMessageBox::Information, caption, text, QMessageBox::Yes | QMessageBox::No);
  box->setDefaultButton(default_yes ? QMessageBox::Yes : QMessageBox::No);
  return box;
}

std::unique_ptr<QMessageBox> NewMessageBox(const MessageBoxRequest* r) {
  const int b = ButtonRow(r);
  const int icon = static_cast<int>(r->icon) <= 4 ? static_cast<int>(r->icon) : 0;
  QMessageBox::StandardButtons set = QMessageBox::NoButton;
  for (QMessageBox::StandardButton button : kButtons[b]) set |= button;
  auto box = NewBox(kIcons[icon], r->caption, r->text, set);
  const int def = r->default_button >= 1 && r->default_button <= 3 ? r->default_button - 1 : 0;
  // A default of 3 on the Yes/No row lands on NoButton, so the first button, Yes, is taken.
  box->setDefaultButton(kButtons[b][def] != QMessageBox::NoButton ? kButtons[b][def] : kButtons[b][0]);
  return box;
}

int32_t MessageBoxAnswer(const QMessageBox& box, const MessageBoxRequest* r) {
  const int b = ButtonRow(r);
  QAbstractButton* clicked = box.clickedButton();
  for (int i = 0; i < 3; ++i) {
    // With no click clickedButton() is null, and so is button() for an unused slot; without the
    // NoButton test the two would match.
    if (kButtons[b][i] != QMessageBox::NoButton && clicked == box.button(kButtons[b][i])) return i + 1;
  }
  return 0;
}

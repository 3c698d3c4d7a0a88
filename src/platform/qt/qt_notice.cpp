// Notice boxes and the error dialog on a display. Headless, and wherever no window can be shown, the
// stderr backend answers instead.
#include <QMessageBox>
#include <QWindow>
#include <memory>
#include <string>

#include "platform/gui_call_queue.h"
#include "platform/gui_pump.h"
#include "platform/notice.h"
#include "platform/qt/qt_error_dialog.h"
#include "platform/qt/qt_game_window.h"
#include "platform/qt/qt_input_dialog.h"
#include "platform/qt/qt_notice_boxes.h"
#include "platform/qt/qt_plain_text.h"
#include "platform/termination_signal.h"
#include "platform/text_sjis.h"

namespace {

bool CanShowWindows() { return GuiRunning() && !GuiHeadless(); }

// Boxes belong to the main window when it exists, without being its children: the window may be
// destroyed while a box is open.
void OwnByMainWindow(QWidget* box) {
  GameWindow* main = QtWindowSlots[0].widget;
  if (!main) return;
  box->winId();
  if (box->windowHandle() && main->windowHandle()) box->windowHandle()->setTransientParent(main->windowHandle());
}

// A box is not opened once a termination signal has come: the run is about to end.
int ExecBox(QDialog* box) { return TerminationSignalPending() ? QDialog::Rejected : box->exec(); }

void ShowNoticeBox(const std::string& caption, const std::string& text) {
  ExecBox(NewNoticeBox(caption.c_str(), text.c_str()).get());
}

void QtNotice(const char* caption, const char* text) {
  if (!CanShowWindows()) {
    StderrNoticeBackend()->notice(caption, text);
    return;
  }
  const std::string c = caption ? caption : "", t = text ? text : "";
  if (!ThreadWaitsForGui()) {
    if (!PostToGuiThread([c, t] { ShowNoticeBox(c, t); })) StderrNoticeBackend()->notice(caption, text);
    return;
  }
  if (!RunOnGuiThreadF([&] { ShowNoticeBox(c, t); })) StderrNoticeBackend()->notice(caption, text);
}

bool QtAskYesNo(const char* caption, const char* text, bool default_yes) {
  // A thread that may not wait gets the default answer, as a headless run does.
  if (!CanShowWindows() || !ThreadWaitsForGui()) return StderrNoticeBackend()->ask_yes_no(caption, text, default_yes);
  bool yes = default_yes;
  const bool shown = RunOnGuiThreadF([&] {
    const std::unique_ptr<QMessageBox> box = NewYesNoBox(caption, text, default_yes);
    OwnByMainWindow(box.get());
    yes = ExecBox(box.get()) == QMessageBox::Yes;
  });
  if (!shown) return StderrNoticeBackend()->ask_yes_no(caption, text, default_yes);
  return yes;
}

void RunErrorDialog(const ErrorDialogRequest* request) {
  ErrorDialog dialog(request);
  dialog.setWindowModality(Qt::ApplicationModal);
  OwnByMainWindow(&dialog);
  ExecBox(&dialog);
}

// A request whose texts the dialog owns, for a dialog that outlives the raising call.
struct OwnedErrorRequest {
  std::string title, message, text, script_file;
  ErrorDialogRequest request;

  explicit OwnedErrorRequest(const ErrorDialogRequest* r)
      : title(r->title ? r->title : ""),
        message(r->message ? r->message : ""),
        text(r->text ? r->text : ""),
        script_file(r->script_file ? r->script_file : ""),
        request(*r) {
    request.title = title.c_str();
    request.message = message.c_str();
    request.text = text.c_str();
    request.script_file = r->script_file ? script_file.c_str() : nullptr;
  }
};

void QtErrorDialog(const ErrorDialogRequest* request) {
  if (!CanShowWindows()) {
    StderrNoticeBackend()->error_dialog(request);
    return;
  }
  if (!ThreadWaitsForGui()) {
    auto owned = std::make_shared<OwnedErrorRequest>(request);
    if (!PostToGuiThread([owned] { RunErrorDialog(&owned->request); })) StderrNoticeBackend()->error_dialog(request);
    return;
  }
  if (!RunOnGuiThreadF([&] { RunErrorDialog(request); })) StderrNoticeBackend()->error_dialog(request);
}

int32_t RunMessageBox(const MessageBoxRequest* r) {
  const std::unique_ptr<QMessageBox> box = NewMessageBox(r);
  OwnByMainWindow(box.get());
  if (ExecBox(box.get()) == QDialog::Rejected && TerminationSignalPending()) return 0;
  return MessageBoxAnswer(*box, r);
}

int32_t QtMessageBox(const MessageBoxRequest* request) {
  if (!CanShowWindows() || !ThreadWaitsForGui()) return StderrNoticeBackend()->message_box(request);
  int32_t answer = 0;
  if (!RunOnGuiThreadF([&] { answer = RunMessageBox(request); })) return StderrNoticeBackend()->message_box(request);
  return answer;
}

int32_t QtInputDialog(const InputDialogRequest* r, std::string* out) {
  if (!CanShowWindows() || !ThreadWaitsForGui()) return StderrNoticeBackend()->input_dialog(r, out);
  int32_t result = -1;
  const bool ran = RunOnGuiThreadF([&] {
    // The limit is the field's, for what the player types: a longer first text is shown whole.
    InputDialog dialog(QStringFromSjis(r->caption), QStringFromSjis(r->prompt),
                       QStringFromSjis(FitInputText(r->initial ? r->initial : "", 0).c_str()), r->max_bytes);
    dialog.setWindowModality(Qt::ApplicationModal);
    OwnByMainWindow(&dialog);
    ExecBox(&dialog);
    *out = FitInputText(Utf8ToCp932(dialog.Text().toStdString()), 0);
    result = 1;
  });
  return ran ? result : -1;
}

const NoticeBackend kQtNoticeBackend = {QtNotice, QtAskYesNo, QtErrorDialog, QtMessageBox, QtInputDialog};

}  // namespace

const NoticeBackend* GuiNoticeBackend() { return &kQtNoticeBackend; }

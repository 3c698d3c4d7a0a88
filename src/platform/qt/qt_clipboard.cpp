// The desktop clipboard through Qt, always on the GUI thread (the offscreen platform keeps it inside
// the process).
#include <QClipboard>
#include <QGuiApplication>

#include "platform/clipboard.h"
#include "platform/gui_call_queue.h"
#include "platform/gui_pump.h"

namespace {

bool QtSetText(void*, const std::string& utf8) {
  // Two flags are needed: ran says the queue executed the call, done that a clipboard existed
  // there. The lambda writes to these locals by reference, so it must finish before this function
  // returns.
  bool done = false;
  const bool ran = RunOnGuiThreadF([&] {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    clipboard->setText(QString::fromStdString(utf8));
    done = true;
  });
  return ran && done;
}

bool QtGetText(void*, std::string* utf8) {
  bool found = false;
  const bool ran = RunOnGuiThreadF([&] {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    const QString text = clipboard->text();
    // A null QString means the clipboard holds no text. An empty string that is not null counts as
    // found, and on failure the caller's string is left alone.
    if (text.isNull()) return;
    *utf8 = text.toStdString();
    found = true;
  });
  return ran && found;
}

const ClipboardBackend kQtClipboard = {QtSetText, QtGetText, nullptr};

}  // namespace

const ClipboardBackend* GuiClipboardBackend() { return &kQtClipboard; }

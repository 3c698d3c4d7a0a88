/*
 * Converts the engine's text for Qt and escapes the marks Qt would interpret itself.
 */
#include "platform/qt/qt_plain_text.h"

#include <QTextDocument>

#include "platform/text_sjis.h"

QString QStringFromSjis(const char* sjis) { return QString::fromStdString(Cp932ToUtf8(sjis ? sjis : "")); }

QString LiteralWindowTitle(const QString& text) {
  QString title = text;
  // So "A[*]" becomes "A[*][*]", which is shown as "A[*]".
  return title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QString ToolTipOf(const QString& text) {
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}

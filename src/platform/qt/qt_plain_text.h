// A game's text shown as text. Qt takes anything tag-like as rich text where a widget's text format
// is automatic (labels, message boxes, tooltips), and rich text loads images and follows links; a
// window title drops its "[*]" marks. These keep the text as the game wrote it.
#pragma once
#include <QString>

// Shift-JIS engine text (null: empty) as a QString.
QString QStringFromSjis(const char* sjis);

// For a window title: every "[*]" doubled, which Qt shows as one "[*]".
QString LiteralWindowTitle(const QString& text);

// For places that take only rich text or guess (tooltips): the text escaped inside a paragraph when
// Qt would take it as rich text, else unchanged.
QString ToolTipOf(const QString& text);

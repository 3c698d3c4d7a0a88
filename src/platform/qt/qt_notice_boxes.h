// The notice, yes/no and message boxes, built but not run: their texts are the game's, shown as plain
// text, never rich text with images or links.
#pragma once
#include <QMessageBox>
#include <memory>

#include "platform/notice.h"

// Texts are Shift-JIS.
std::unique_ptr<QMessageBox> NewNoticeBox(const char* caption, const char* text);
std::unique_ptr<QMessageBox> NewYesNoBox(const char* caption, const char* text, bool default_yes);
std::unique_ptr<QMessageBox> NewMessageBox(const MessageBoxRequest* request);
// The answer of a box NewMessageBox made for `request`, after it ran: 1..3 for the button clicked,
// 0 for none.
int32_t MessageBoxAnswer(const QMessageBox& box, const MessageBoxRequest* request);

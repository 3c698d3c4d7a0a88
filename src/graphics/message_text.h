// The message text: one record into which the text commands append characters and control codes,
// typed character by character into the text layer CG while a script thread waits for it.
//
// Codes: '1' one-byte character, '2' two-byte character, 'C' click wait, 'E' end of a message,
// 'P'/'p' page clear, 'R'/'r' new line.
#pragma once
#include <cstdint>

#include "script/object_tree.h"
#include "script/vm/script_thread.h"

constexpr int32_t kMessageTextMax = 8190;  // bytes of text; a NUL follows
constexpr int32_t kMessageTextBufferSize = 8192;
constexpr int32_t kMessageCodeCapacity = 8200;  // codes: a full text of one-byte characters and its end codes
constexpr int32_t kMessageKeyCount = 8;         // 0..3 advance keys, 4..7 skip keys
constexpr int32_t kNoKey = 1023;                // a key index that input never sets
constexpr int32_t kMaxCharDelay = 32767;

struct MessageTextRecord {
  ObjectTreeNode* layer;  // the text layer CG; null: nothing is typed
  int32_t char_delay;     // ms for a two-byte character; half for a one-byte one
  int32_t end_new_line;
  int32_t end_page_clear;
  int32_t end_click_wait;
  int32_t pen_x, pen_y;
  int8_t display;  // typing runs only at exactly 1
  // Mirrors of text-style slot 0, given to newly appended characters.
  int32_t size;
  int32_t line_advance;
  uint32_t colour;
  uint32_t colour2;  // 0xFFFFFFFF: the same as colour
  int8_t bold;
  int8_t box_mode;   // read when a character is drawn
  int8_t antialias;  // read when a character is drawn
  int8_t click_wait;
  int8_t consumed;
  int8_t restart_timing;
  char* text;   // kMessageTextBufferSize bytes
  char* codes;  // kMessageCodeCapacity + 1 bytes
  int16_t* code_sizes;
  int16_t* code_line_advances;
  int16_t* code_delays;
  uint32_t* code_colours;
  uint32_t* code_colours2;
  uint8_t* code_bold;
  int32_t text_length;
  int32_t code_count;
  int32_t text_read;
  int32_t code_read;
};
extern MessageTextRecord MessageTextObject;

// Advance and skip keys (key-table indexes).
extern int32_t MessageKeyCodes[kMessageKeyCount];
// While set, characters are typed without delay.
extern uint32_t MessageShowAll;
// Millisecond time at which the last character became due.
extern uint32_t MessageTypingClock;

// Start-up: allocates the buffers and sets the defaults. 0, or 1 when an allocation fails.
int InitMessageText();
// Frees the buffers and returns everything to the state before start-up (tests).
void ResetMessageText();

// Appends code `code` with the current size and line advance (control codes). 0, or -1 when the
// code buffer is full (102000 raised with the script location, severity 1).
int AppendMessageControlCode(char code);
// Appends one character (1 or 2 bytes, already copied into the text) with the current attributes.
// The caller has made sure a code fits.
void AppendMessageCharCode(int32_t length);
// Puts the NULs after the text and the codes.
void TerminateMessageBuffers();

// The message-text step for a thread that waits for its text (installed as the scheduler's
// MessageTextStep hook).
void StepMessageText(ScriptThreadContext* thread);
// The typing loop.
void MessageTextDraw();
// 0 when the character at the code read position may be typed now, -1 while it must wait.
int32_t CharDelayElapsed();
// The line-breaking rule for the character at the read positions: 0 the caller draws it at the pen,
// -1 dealt with here.
int32_t KinsokuLineBreak(ObjectTreeNode* layer);
// Empties the buffers when the text has been consumed. 0.
int32_t ResetMessageTextBuffers();

// The line-breaking characters: 0..22 may hang in a line's last slot, 23 ？, 24 ！, 25..27 opening
// brackets.
constexpr int32_t kKinsokuEntries = 28;
extern const uint16_t KinsokuTable[kKinsokuEntries];

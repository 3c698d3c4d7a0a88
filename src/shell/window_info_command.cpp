/*
 * Answers script questions about a game window and hides sub-windows. CmdWindowInfo checks the
 * window number, then writes the answer to the first query it finds into the caller's result
 * variable. Numbers come from Answer, which prefers the host's live geometry and falls back on the
 * record, while the title is stored directly. CmdWindowHide touches only the host window.
 */
#include "platform/window_host.h"
#include "script/errors/error_report.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "shell/command_results.h"
#include "shell/window_commands.h"
#include "shell/window_records.h"
#include "shell/window_size.h"

namespace {

// Numbered for the info command's own table: the title is 6 here but 1 in the window command, so
// the two lists cannot be shared.
enum Keyword : uint8_t {
  kNumber = 0,
  kResult = 1,
  kExists = 2,
  kOpacity = 3,
  kShown = 4,
  kActive = 5,
  kTitle = 6,
  kLeft = 7,
  kTop = 8,
  kLogicalWidth = 10,
  kLogicalHeight = 11,
  kClientWidth = 12,
  kClientHeight = 13,
  kMonitor = 14,
  kFullScreen = 15,
  kMaximised = 16,
  kMinimised = 17,
};

// The first query given, in this order, is the one answered.
constexpr uint8_t kQueryOrder[] = {kExists,       kOpacity,    kShown,        kActive,        kTitle,
                                   kLeft,         kTop,        kLogicalWidth, kLogicalHeight, kClientWidth,
                                   kClientHeight, kFullScreen, kMaximised,    kMonitor,       kMinimised};

int64_t Answer(WindowRecord* r, uint8_t query) {
  HostWindowGeometry g{};
  const bool placed = HostWindowGetGeometry(r->index, &g);
  switch (query) {
    case kExists: return 1;
    case kOpacity: return r->opacity;
    case kShown: return r->shown;
    case kActive: return r->active.load();
    case kLeft:
      // The live position is written back to the record. A later window command that gives only y
      // moves the window with this x, so it stays where it really is.
      if (placed) r->x = g.x;
      return r->x;
    case kTop:
      if (placed) r->y = g.y;
      return r->y;
    case kLogicalWidth: return r->logical_size.load().width;
    case kLogicalHeight: return r->logical_size.load().height;
    // Without live geometry the width is right minus left: a rectangle of {0, 0, 640, 480} gives
    // 640.
    case kClientWidth: return placed ? g.client_width : r->client_rect[2] - r->client_rect[0];
    case kClientHeight: return placed ? g.client_height : r->client_rect[3] - r->client_rect[1];
    // Full screen, maximised and monitor come from one shared state, so the answer is the same
    // whichever window was asked about.
    case kFullScreen: return WindowSizeState.fullscreen.load();
    case kMaximised: return WindowSizeState.maximised.load();
    case kMonitor: return WindowSizeState.current_monitor;
    case kMinimised: return HostWindowGetState(r->index) == HostWindowState::kMinimized ? 1 : 0;
    default: return 0;
  }
}

}  // namespace

int32_t CmdWindowHide() {
  if (DecodeCommandArgs(kSlotWindowHide) != 0) return -1;
  if (!ArgGiven(0)) return 0;
  const int64_t value = ArgIntValue(0);
  // The main window cannot be hidden this way. Zero gets its own error here, before the range
  // check below would accept it.
  if (value == 0)
    return RaiseScriptErrorF(101330, 1, CommandName(kSlotWindowHide), KeywordName(kSlotWindowHide, 0), value);
  int32_t n = 0;
  if (!TakeWindowNumber(kSlotWindowHide, 0, value, &n)) return -1;
  // The record's shown byte stays: the window is hidden, not switched off.
  if (WindowRecordTable.slot_state[n].load() != -1) HostWindowShow(n, false);
  return 0;
}

int32_t CmdWindowInfo() {
  if (DecodeCommandArgs(kSlotWindowInfo) != 0) return -1;
  int32_t n = 0;
  if (ArgGiven(kNumber) && !TakeWindowNumber(kSlotWindowInfo, kNumber, ArgIntValue(kNumber), &n)) return -1;
  if (!ArgGiven(kResult)) return 0;
  const ArgVarRefRecord ref = ArgVarRef(kResult);
  WindowRecord* r = WindowRecordTable.records[n];
  // A closed window gets the "no answer" value for every query, including kExists, which is why
  // Answer can simply return 1 for that one.
  if (!r || WindowRecordTable.slot_state[n].load() == -1) {
    StoreNoAnswer(ref);
    return 0;
  }
  // One call gives one answer: with both the title and the left edge asked for, only the title is
  // stored.
  for (uint8_t q : kQueryOrder) {
    if (!ArgGiven(q)) continue;
    if (q == kTitle) {
      // A result variable that is not a string is left unchanged, and the command still succeeds.
      if (IsStringVariable(ref)) StoreStringElement(ref.var_id, ref.element, r->title);
    } else {
      SetArrayElementInt(ref.var_id, ref.element, Answer(r, q));
    }
    return 0;
  }
  // No query was given, so the result variable is not written.
  return 0;
}

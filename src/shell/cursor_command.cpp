/*
 * Carries out the script command that sets the main window's cursor: its mode, position, shape or
 * a picture taken from a CG. CmdCursor decodes the arguments and applies those given in a fixed
 * order, so a picture is set after a stock shape and replaces it. Positions arrive in logical
 * coordinates and pass through client coordinates to screen coordinates before the pointer moves.
 */
#include <cstdint>
#include <cstdlib>

#include "graphics/display_geometry.h"
#include "graphics/letterbox.h"
#include "platform/window_host.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "shell/cg_cursor.h"
#include "shell/host_commands.h"
#include "shell/input_cursor.h"
#include "shell/window_records.h"

namespace {

enum Keyword : uint8_t {
  kMode = 0,
  kDelay = 1,
  kShowOnMove = 2,
  kShowOnButtons = 3,
  kShowOnWheel = 4,
  kX = 5,
  kY = 6,
  kShape = 7,
  kHotX = 8,
  kHotY = 9,
  kCgPath = 10,
};

// The client coordinate where a logical coordinate is drawn: the inverse of the mouse mapping
// (letterbox offset, then logical / draw scale). The smallest client point that maps back onto the
// value is taken, so the position reads back as set whenever the picture is not shrunk.
int64_t LogicalToClient(int64_t value, int32_t offset, int32_t logical, int32_t draw) {
  // Without usable sizes there is no scale, so only the offset is added; this also keeps the
  // division below from dividing by zero.
  if (logical <= 0 || draw <= 0) return int64_t{offset} + value;
  const uint64_t magnitude = static_cast<uint64_t>(value < 0 ? -value : value);
  // The quotient is rounded up. With logical 640, draw 960 and value 101, 151.5 becomes 152, and
  // 152 * 640 / 960 gives 101 again, where 151 would give 100.
  const uint64_t scaled =
      (magnitude * static_cast<uint64_t>(draw) + static_cast<uint64_t>(logical) - 1) / static_cast<uint64_t>(logical);
  const int64_t client = static_cast<int64_t>(scaled);
  return int64_t{offset} + (value < 0 ? -client : client);
}

// Places the cursor at logical x (axis 0) or y (axis 1) of the main window, the other axis unchanged.
void PlaceCursor(WindowRecord* main, int axis, int64_t value) {
  (axis == 0 ? main->cursor_x : main->cursor_y).store(static_cast<int32_t>(value));
  // The record already holds the new coordinate here, so it is kept even when the pointer cannot
  // be moved.
  int32_t sx = 0, sy = 0;
  HostWindowGeometry g{};
  // Without a window on the screen there is no pointer to move.
  if (!HostCursorPos(&sx, &sy) || !HostWindowGetGeometry(0, &g)) return;
  if (axis == 0) {
    const int64_t cx =
        LogicalToClient(value, LetterboxOffset.x.load(), main->logical_size.load().width, DisplayGeometry.draw_width);
    sx = static_cast<int32_t>(cx + g.client_x);
  } else {
    const int64_t cy =
        LogicalToClient(value, LetterboxOffset.y.load(), main->logical_size.load().height, DisplayGeometry.draw_height);
    sy = static_cast<int32_t>(cy + g.client_y);
  }
  HostSetCursorPos(sx, sy);
}

HostCursorShape ShapeOf(int64_t value) {
  static constexpr HostCursorShape kShapes[] = {
      HostCursorShape::kArrow,       HostCursorShape::kIBeam,    HostCursorShape::kWait,     HostCursorShape::kCross,
      HostCursorShape::kUpArrow,     HostCursorShape::kSizeNwse, HostCursorShape::kSizeNesw, HostCursorShape::kSizeWe,
      HostCursorShape::kSizeNs,      HostCursorShape::kSizeAll,  HostCursorShape::kNo,       HostCursorShape::kHand,
      HostCursorShape::kAppStarting, HostCursorShape::kHelp};
  // Value 1 gives the I-beam and 13 the help cursor; 0 and values outside the table give the
  // arrow, so the index stays within the 14 entries.
  return value >= 1 && value <= 13 ? kShapes[value] : HostCursorShape::kArrow;
}

void SetMode(WindowRecord* main, int64_t mode) {
  switch (mode) {
    case 0:
      // A request is stored only while the cursor counts as shown, so repeating mode 0 leaves the
      // request alone.
      if (CursorShown.load() == 1) {
        CursorRequest.store(2);
        CursorShown.store(0);
      }
      main->autohide_armed.store(0);
      CursorAutoHide = 0;
      break;
    case 1:
      // Mode 1 asks for the cursor only when it is hidden and auto-hide is not armed, while mode 2
      // asks in every case.
      if (main->autohide_armed.load() == 0 && CursorShown.load() == 0) RequestCursorShow();
      CursorAutoHide = 1;
      break;
    case 2:
      RequestCursorShow();
      main->autohide_armed.store(0);
      CursorAutoHide = 0;
      break;
    // An unknown mode returns before CursorMode is written, so the old mode stays in force.
    default: return;
  }
  CursorMode = static_cast<uint8_t>(mode);
}

}  // namespace

int32_t CmdCursor() {
  if (DecodeCommandArgs(kSlotCursor) != 0) return -1;
  WindowRecord* main = MainWindowRecord();
  if (!main) return 0;
  if (ArgGiven(kMode)) SetMode(main, ArgIntValue(kMode));
  if (ArgGiven(kDelay)) CursorAutoHideDelay = static_cast<uint32_t>(ArgIntValue(kDelay));
  if (ArgGiven(kShowOnMove)) main->show_on_move = static_cast<uint8_t>(ArgIntValue(kShowOnMove));
  if (ArgGiven(kShowOnButtons)) main->show_on_buttons = static_cast<uint8_t>(ArgIntValue(kShowOnButtons));
  if (ArgGiven(kShowOnWheel)) main->show_on_wheel = static_cast<uint8_t>(ArgIntValue(kShowOnWheel));
  // Each call reads the pointer's position again, so the y step relies on HostCursorPos reporting
  // the x move just made.
  if (ArgGiven(kX)) PlaceCursor(main, 0, static_cast<int32_t>(ArgIntValue(kX)));
  if (ArgGiven(kY)) PlaceCursor(main, 1, static_cast<int32_t>(ArgIntValue(kY)));
  if (ArgGiven(kShape)) HostSetCursorShape(ShapeOf(ArgIntValue(kShape)));
  if (ArgGiven(kCgPath)) {
    ObjectTreeNode* node = nullptr;
    // The keywords above have already taken effect when a path that cannot be resolved ends the
    // command with -1.
    if (FindCgForHostPicture(ArgStrValue(kCgPath), &node) != 0) return -1;
    // Cutting to 16 bits turns -1 into 65535, which CreateCursorFromCg then clamps to the
    // picture's last column.
    const int32_t hot_x = ArgGiven(kHotX) ? static_cast<uint16_t>(ArgIntValue(kHotX)) : 0;
    const int32_t hot_y = ArgGiven(kHotY) ? static_cast<uint16_t>(ArgIntValue(kHotY)) : 0;
    if (node) CreateCursorFromCg(node, hot_x, hot_y);
  }
  return 0;
}

/*
 * Carries out the script commands that open, close and query the one Flash window. Each command
 * decodes its arguments first, and the helpers then read those decoded arguments and the shared
 * FlashState. Opening stores the rectangle and path, makes a child window and puts a control for
 * the file into it; closing releases the control before the window. The query command writes one
 * value into a script variable.
 */
#include "sound/flash_commands.h"

#include <charconv>
#include <cstring>
#include <string>

#include "graphics/display_geometry.h"
#include "platform/confined_open.h"
#include "platform/flash.h"
#include "platform/notice.h"
#include "platform/text_sjis.h"
#include "platform/window_host.h"
#include "script/commands/system_vars_sources.h"
#include "script/errors/error_report.h"
#include "script/vars/assign_op.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "sound/flash_state.h"
#include "sound/media_path.h"
#include "sound/media_rect_args.h"
#include "sound/movie_rect.h"

namespace {

enum : uint32_t { kPath = 0, kOpen = 1, kX = 2, kY = 3, kWidth = 4, kHeight = 5, kOpenValue = 6 };
// Keywords 2 to 5 have the same numbers as in the open command, so the query switch reuses kX to
// kHeight.
enum : uint32_t { kInfoPlaying = 0, kInfoVariable = 1, kInfoFrame = 6, kInfoOpenValue = 7, kInfoTotal = 8 };
// The result variable sits in slot 9, right after query keywords 0 to 8, so the same number also
// ends the keyword loop.
enum : uint32_t { kInfoResult = 9, kInfoKeywords = 9 };

// The rectangle keywords 2 to 5 set these.
const MediaRectFields kRect = {&FlashState.x, &FlashState.y, &FlashState.width, &FlashState.height};

const char* const kRootVariable = "kestris";

const std::string& NoWindowText() {
  static const std::string text = Utf8ToCp932("ウィンドウを生成できませんでした。");
  return text;
}

const std::string& MissingVariableFormat() {
  static const std::string text = Utf8ToCp932(
      "変数 %s が見つかりませんでした。\r\nルートの変数になっているか、また整数が格納されているか、\r\n確認して"
      "ください。");
  return text;
}

// The Flash window's place in the client: its rectangle cut to the client area as a movie's video
// window is, so that a rectangle far larger than the window makes no oversized native window.
HostChildRect FlashChildRect() {
  // Computed afresh from the current logical, draw and output sizes on each call, which is why
  // FitFlashWindow only has to ask again after a size change.
  MoviePlacementInput in = {};
  MainLogicalSize(&in.logical_width, &in.logical_height);
  in.draw_width = DisplayGeometry.draw_width;
  in.draw_height = DisplayGeometry.draw_height;
  in.output_width = DisplayGeometry.output_width;
  in.output_height = DisplayGeometry.output_height;
  const MoviePixelRect r = MovieRectInClient(in, FlashState.x.load(), FlashState.y.load(), FlashState.width.load(),
                                             FlashState.height.load());
  const MoviePixelRect c = ClipMovieToClient(r, in.output_width, in.output_height).child;
  return {c.x, c.y, c.width, c.height};
}

// The window and its control go; the settings stay.
void CloseWindowAndControl() {
  // The control lives in the child window, so it is released first. The exchange clears the stored
  // handle before the window is destroyed, so a later FitFlashWindow finds 0 and does nothing.
  PopReleaseComObject();
  HostChildDestroy(FlashState.window.exchange(0));
}

int DefineFlash() {
  DefaultMediaRect(kRect);
  if (!StoreMediaPath(FlashState.path, kFlashPathSize)) return -1;
  // With a new path the frame and open-value queries answer 0 until OpenFlashWindow sets this
  // again.
  FlashState.active = 0;
  return 0;
}

void OpenFlashWindow() {
  // One Flash window at a time: an earlier one is gone before the next is made.
  CloseWindowAndControl();
  const int32_t window = HostChildCreate(0, FlashChildRect());
  if (window == 0) {
    ErrorBox("", NoWindowText().c_str());
    return;
  }
  FlashState.window.store(window);
  // The control is handed the file's real path, as the file opened beneath the game's roots names it.
  MediaFile file;
  std::string real;
  // The path stays empty when none is set or the file cannot be opened. The descriptor serves only
  // to find the real path and is closed before the control is made.
  if (FlashState.path[0] != '\0' && OpenLooseMediaFile(FlashState.path, &file)) real = RealPathOfDescriptor(file.fd);
  CloseMediaFile(&file);
  int32_t total = 0;
  // Without a file or control the window still stays open and counts as active, with 0 total
  // frames.
  const uint32_t control = real.empty() ? 0 : FlashCreateControl(window, real, &total);
  if (control != 0) {
    FlashState.control = control;
    ++FlashState.control_count;
  }
  FlashState.total_frames = control != 0 ? total : 0;
  // Reads the arguments of the command being run, so this function may only be called once the
  // open command has decoded them.
  FlashState.open_value = ArgGiven(kOpenValue) ? static_cast<int32_t>(ArgIntValue(kOpenValue)) : 0;
  FlashState.active = 1;
}

// A value of keywords 6 to 8 without an open window: 0 of the element's own type.
void StoreInactiveZero(const ArgVarRefRecord& ref) {
  const VarRecord* rec = GetVarRecord(ref.var_id);
  if (rec && rec->type == kVarTypeFloat) {
    SetArrayElementFloat(ref.var_id, ref.element, 0.0);
  } else {
    SetArrayElementInt(ref.var_id, ref.element, 0);
  }
}

}  // namespace

void PopReleaseComObject() {
  // The count makes a second release harmless: closing twice in a row releases the control once.
  if (FlashState.control_count < 1) return;
  --FlashState.control_count;
  FlashReleaseControl(FlashState.control);
  FlashState.control = 0;
}

void FitFlashWindow() {
  const int32_t window = FlashState.window.load();
  if (window == 0) return;
  HostChildPlace(window, FlashChildRect());
}

void ReleaseFlashWindow() { CloseWindowAndControl(); }

int32_t FlashIsPlaying() { return FlashControlPlaying(FlashState.control) ? 1 : 0; }

int32_t FlashCurrentFrame() { return FlashControlCurrentFrame(FlashState.control); }

int64_t FlashGetRootVariable(const char* name) {
  // Without a control the answer is 0 and no message appears; a variable that is missing or not an
  // integer also gives 0, but after an error box.
  if (FlashState.control_count == 0 || FlashState.control == 0) return 0;
  std::string text;
  int64_t value = 0;
  if (FlashControlVariable(FlashState.control, name, &text)) {
    // from_chars takes no leading plus sign, so it is stepped over: "+12" gives 12. A lone "+" is
    // left in place and fails to parse.
    const char* first = text.c_str() + (text.size() > 1 && text[0] == '+' ? 1 : 0);
    const char* last = text.c_str() + text.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    // The whole text must be one integer that fits 64 bits: "12.5" stops at the point and is
    // refused, as is empty text.
    if (ec == std::errc() && end == last) return value;
  }
  ErrorBox("", MissingVariableFormat().c_str(), name);
  return 0;
}

int32_t CmdFlashOpen() {
  if (DecodeCommandArgs(kSlotFlashOpen) != 0) return -1;
  // Rectangle, then path, then window: one command can set all three, and the new window is placed
  // and filled from the values just stored.
  ApplyMediaRectArgs(kRect);
  if (ArgGiven(kPath) && DefineFlash() != 0) return -1;
  if (ArgGiven(kOpen) && ArgIntValue(kOpen) == 1) OpenFlashWindow();
  return 0;
}

int32_t CmdFlashClose() {
  if (DecodeCommandArgs(kSlotFlashClose) != 0) return -1;
  CloseWindowAndControl();
  // A later open that gives no path then makes a window without a control. The rectangle is kept.
  FlashState.path[0] = '\0';
  FlashState.active = 0;
  FlashState.open_value = 0;
  FlashState.total_frames = 0;
  return 0;
}

int32_t CmdFlashGetInfo() {
  if (DecodeCommandArgs(kSlotFlashGetInfo) != 0) return -1;
  if (!ArgGiven(kInfoResult)) return 0;
  const ArgVarRefRecord ref = ArgVarRef(kInfoResult);
  // Only the lowest-numbered keyword given is answered: with 2 and 6 both present, x is stored and
  // the frame is ignored.
  for (uint32_t k = 0; k < kInfoKeywords; ++k) {
    if (!ArgGiven(k)) continue;
    // Keywords 0 to 5 skip this test, so the rectangle can be read while no window is open.
    if (k >= kInfoFrame && FlashState.active == 0) {
      StoreInactiveZero(ref);
      return 0;
    }
    int64_t value = 0;
    switch (k) {
      case kInfoPlaying: value = FlashIsPlaying(); break;
      case kInfoVariable: value = FlashGetRootVariable(kRootVariable); break;
      case kX: value = FlashState.x.load(); break;
      case kY: value = FlashState.y.load(); break;
      case kWidth: value = FlashState.width.load(); break;
      case kHeight: value = FlashState.height.load(); break;
      case kInfoFrame: value = FlashCurrentFrame(); break;
      case kInfoOpenValue: value = FlashState.open_value; break;
      // Only keyword 8, the total frame count, reaches this case.
      default: value = FlashState.total_frames; break;
    }
    SetArrayElementInt(ref.var_id, ref.element, value);
    return 0;
  }
  return 0;
}

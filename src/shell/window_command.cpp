/*
 * Carries out the script command that opens a game window or changes one. CmdWindow decodes the
 * arguments, picks the window record by number, settles the size keywords first, opens the window
 * if its slot is free, and then applies the remaining keywords in a fixed order. Each step changes
 * the record, the host window or both, so the two have to be kept in agreement. A keyword that
 * fails ends the command there, and whatever earlier keywords changed stays changed.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/cg_record.h"
#include "graphics/dirty_areas.h"
#include "graphics/display_geometry.h"
#include "graphics/gpu_device.h"
#include "platform/window_host.h"
#include "script/errors/error_report.h"
#include "script/object_tree.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "shell/engine_paths.h"
#include "shell/frame_step.h"
#include "shell/menu_sets.h"
#include "shell/window_commands.h"
#include "shell/window_messages.h"
#include "shell/window_records.h"
#include "shell/window_shape.h"
#include "shell/window_size.h"

namespace {

// These numbers go straight to ArgGiven, ArgIntValue and KeywordName, so each must match the
// keyword's position in this command's table.
enum Keyword : uint8_t {
  kNumber = 0,
  kTitle = 1,
  kOpacity = 2,
  kShown = 3,
  kX = 4,
  kY = 5,
  kStacking = 6,
  kWidth = 7,
  kHeight = 8,
  kFitWidth = 9,
  kFitHeight = 10,
  kForeground = 11,
  kMaximiseBox = 12,
  kFullScreen = 13,
  kMinimise = 14,
  kToggleMaximised = 15,
  kMaximiseAllowed = 16,
  kMinimiseAllowed = 17,
  kCloseMode = 18,
  kFlashCount = 19,
  kFlashTimeout = 20,
  kRootCg = 21,
  kMenuBar = 22,
  kShape = 23,
  kDragArea = 24,
  kResizable = 25,
};

constexpr int32_t kDefaultSubWindowSide = 128;
// Bounds keywords 7 and 8 through an error, and the fitted sizes of FitClient through a clamp.
constexpr int32_t kMaxSide = 8192;

const char* Name() { return CommandName(kSlotWindow); }

// A slot state of -1 means no window is open there. The index is not checked, so n must already
// have passed TakeWindowNumber.
bool Exists(int32_t n) { return WindowRecordTable.slot_state[n].load() != -1; }

bool FullScreenOrMaximised() { return WindowSizeState.fullscreen.load() != 0 || WindowSizeState.maximised.load() != 0; }

// Keywords 7 and 8 keep a window within what a picture can be.
bool SideInRange(uint32_t keyword) {
  // Tested as 64 bits, before the callers narrow it to 32: 8192 passes, 8193 raises the error, and
  // 4294967297 cannot slip through as 1.
  const int64_t v = ArgIntValue(keyword);
  if (v >= 1 && v <= kMaxSide) return true;
  RaiseScriptErrorF(101000, 1, Name(), KeywordName(kSlotWindow, keyword), v, 1, kMaxSide);
  return false;
}

void StoreTitle(WindowRecord* r, const char* text) {
  // A null or empty title becomes one space, so the stored title is never empty. One byte of the
  // buffer is held back for the terminator.
  if (!text || text[0] == '\0') text = " ";
  const uint32_t length = SjisFitLength(text, static_cast<uint32_t>(std::strlen(text)), kWindowTitleSize - 1);
  std::memcpy(r->title, text, length);
  r->title[length] = '\0';
}

// Keywords 9 and 10: the client fitted to a width (or height) at the picture's aspect.
void FitClient(WindowRecord* r, uint32_t keyword) {
  const int64_t value = ArgIntValue(keyword);
  const LogicalSize size = r->logical_size.load();
  const int64_t lw = size.width, lh = size.height;
  // Nothing to keep the aspect of, or nothing to fit to.
  if (value <= 0 || lw <= 0 || lh <= 0) return;
  int64_t w, h;
  if (keyword == kFitWidth) {
    // The value is capped by the desktop first, so the other side follows from the capped one.
    // With a logical size of 1280 x 720 and a value of 640, h = 720 * 640 / 1280 = 360. The
    // logical size is only read here; just the host window is resized.
    w = std::min<int64_t>(value, DisplayGeometry.desktop_width.load());
    h = lh * w / lw;
  } else {
    h = std::min<int64_t>(value, DisplayGeometry.desktop_height.load());
    w = lw * h / lh;
  }
  HostWindowResize(r->index, static_cast<int32_t>(std::clamp<int64_t>(w, 1, kMaxSide)),
                   static_cast<int32_t>(std::clamp<int64_t>(h, 1, kMaxSide)));
}

// `width_taken` and `height_taken`: keywords 7 and 8 count (neither full screen nor maximised).
int OpenWindow(WindowRecord* r, int32_t n, bool width_taken, bool height_taken) {
  r->x = r->y = 0;
  // A side that was not given, or that does not count now, opens at 128.
  r->logical_size.store({width_taken ? static_cast<int32_t>(ArgIntValue(kWidth)) : kDefaultSubWindowSide,
                         height_taken ? static_cast<int32_t>(ArgIntValue(kHeight)) : kDefaultSubWindowSide});
  // A new window needs the title keyword. An empty title is accepted, because StoreTitle turns it
  // into a space.
  if (!ArgGiven(kTitle)) return RaiseScriptErrorF(101320, 1, Name());
  char class_name[300];
  // The window number is part of the class name, so each window gets its own: number 2 ends in
  // "_sub_2".
  std::snprintf(class_name, sizeof class_name, "%s_sub_%d", EnginePaths.InstanceName.c_str(),
                static_cast<int>(static_cast<uint8_t>(n)));
  char title[kWindowTitleSize];
  StoreTitle(r, ArgStrValue(kTitle));
  // Copied out so that the text handed to InitWindowRecord below does not lie inside the record
  // that it is given.
  std::memcpy(title, r->title, sizeof title);
  if (!CreateGameWindow(r, class_name, title)) return -1;
  // Only sub-windows are shown at this point; the main window is not shown by this function.
  if (n > 0) HostWindowShow(n, true);
  InitWindowRecord(r, title);
  // Set last, so a creation that failed leaves the slot as it was and Exists still answers no.
  WindowRecordTable.slot_state[n].store(1);
  return 0;
}

// Finds the CG of keywords 21, 23 and 24. Null when the path cannot be resolved or the CG is missing
// (both reported); `folder` asks for a folder.
ObjectTreeNode* FindWindowCg(uint32_t keyword, int kind_wanted) {
  char path[kTreePathSize];
  const int8_t kind = ResolveTreePath(path, ArgStrValue(keyword), CgCurrentDir, 0);
  if (kind < 0) return nullptr;
  // The lookup may raise an error of its own. Comparing the count before and after keeps one
  // missing CG from being reported twice.
  const uint32_t errors_before = FatalErrorCount.load();
  ObjectTreeNode* node = FindTreeNode(&CgTreeRoot, path, static_cast<uint8_t>(kind_wanted < 0 ? kind : kind_wanted));
  if (!node && FatalErrorCount.load() == errors_before) RaiseScriptErrorF(101250, 1, Name(), ArgStrValue(keyword));
  return node;
}

bool RootUsedByAnotherWindow(const ObjectTreeNode* node, const WindowRecord* except) {
  for (const WindowRecord* w : WindowRecordTable.records) {
    // A closed window can still have a root CG in its record, so the slot state must be checked as
    // well.
    if (w && w != except && w->root_cg == node && WindowRecordTable.slot_state[w->index].load() != -1) return true;
  }
  return false;
}

int SetRootCg(WindowRecord* r) {
  ObjectTreeNode* node = FindWindowCg(kRootCg, 1);
  if (!node) return -1;
  ObjectTreeNode* old = r->root_cg;
  // Nothing has changed before this point, so a path that cannot be found leaves the old root CG
  // in place.
  r->root_cg = node;
  // A root CG that another window still shows keeps its mark.
  if (old && old != node && !RootUsedByAnotherWindow(old, r)) {
    if (CgRecord* old_record = CgRecordOf(old)) old_record->window_mark = 0;
  }
  if (CgRecord* record = CgRecordOf(node)) record->window_mark = 1;
  PropagateCgDirtyRect(node);
  MarkRootCgWhollyDirty(r);
  return 0;
}

void SetStacking(int32_t n, int64_t value) {
  // Topmost is dropped before any other placing, so a window that was topmost does not stay so. A
  // value outside 0 to 3 does nothing more than this.
  if (value != 1) HostWindowStack(n, HostStacking::kNotTopmost);
  switch (value) {
    case 0: HostWindowStack(n, HostStacking::kTop); break;
    case 1: HostWindowStack(n, HostStacking::kTopmost); break;
    case 2: HostWindowStack(n, HostStacking::kBottom); break;
    case 3: HostWindowStack(n, HostStacking::kBehindMain); break;
    default: break;
  }
}

void SetStyleBit(int32_t n, uint32_t bit, bool on) {
  if (!HostWindowExists(n)) return;
  const uint32_t style = HostWindowStyle(n);
  const uint32_t next = on ? style | bit : style & ~bit;
  // The host is called only when the bit really changes.
  if (next != style) HostWindowSetStyle(n, next);
}

void Minimise(WindowRecord* r, int64_t value) {
  if (value == 1) {
    HostWindowSetState(r->index, HostWindowState::kMinimized);
    HostWindowShow(r->index, false);
  } else if (value == 0) {
    // Undoes value 1 in reverse order: shown first, then set to normal. Values other than 0 and 1
    // do nothing.
    HostWindowShow(r->index, true);
    HostWindowSetState(r->index, HostWindowState::kNormal);
    r->minimised.store(0);
    WindowSizeState.restore_pending = 0;
    WindowSizeState.maximised.store(0);
    DeviceResetPending.store(1);
    RepaintWindow(r);
  }
}

}  // namespace

// On failure `number` is left untouched, so callers must stop when this returns false.
bool TakeWindowNumber(uint8_t slot, uint32_t keyword, int64_t value, int32_t* number) {
  // The whole value counts: one whose low bits alone look right is no window number.
  if (value < 0 || value >= kWindowCount) {
    RaiseScriptErrorF(101000, 1, CommandName(slot), KeywordName(slot, keyword), value, 0, kWindowCount - 1);
    return false;
  }
  *number = static_cast<int32_t>(value);
  return true;
}

void MarkRootCgWhollyDirty(WindowRecord* r) {
  CgRecord* root = CgRecordOf(r->root_cg);
  if (!root) return;
  // The right and bottom edges are inclusive: a 640 x 480 root gives {0, 0, 639, 479}.
  root->dirty = {0, 0, int64_t{root->width} - 1, int64_t{root->height} - 1};
  root->has_dirty_rect = 1;
  root->whole_area_dirty = 1;
  root->needs_redraw = 1;
}

// Gives 0 when all went through, -1 when a step failed, and 1 when the shape keyword ends the turn
// quietly. Window 0 is meant when no number is given.
int32_t CmdWindow() {
  if (DecodeCommandArgs(kSlotWindow) != 0) return -1;
  int32_t n = 0;
  if (ArgGiven(kNumber) && !TakeWindowNumber(kSlotWindow, kNumber, ArgIntValue(kNumber), &n)) return -1;
  WindowRecord* r = WindowRecordTable.records[n];
  if (!r) return -1;

  // In full screen or maximised, keywords 7 and 8 count as absent: not checked, not used.
  const bool sized = !FullScreenOrMaximised();
  const bool width_taken = sized && ArgGiven(kWidth);
  const bool height_taken = sized && ArgGiven(kHeight);
  // Both sides are checked before anything is resized or opened, so a bad height cannot leave a
  // new width behind.
  if (width_taken && !SideInRange(kWidth)) return -1;
  if (height_taken && !SideInRange(kHeight)) return -1;
  if (sized && Exists(n)) {
    // Fitting needs a window that is already open. With both keywords given, the height fit asks
    // last.
    if (ArgGiven(kFitWidth)) FitClient(r, kFitWidth);
    if (ArgGiven(kFitHeight)) FitClient(r, kFitHeight);
  }
  // Only for an open window; a new one takes its sizes in OpenWindow. A side that is not given
  // keeps its value: 800 x 600 with width 1024 alone becomes 1024 x 600.
  if ((width_taken || height_taken) && Exists(n)) {
    const LogicalSize old = r->logical_size.load();
    const int32_t w = width_taken ? static_cast<int32_t>(ArgIntValue(kWidth)) : old.width;
    const int32_t h = height_taken ? static_cast<int32_t>(ArgIntValue(kHeight)) : old.height;
    if (w != old.width || h != old.height) {
      // Both sides in one store: the GUI thread's size handlers may read it at any moment.
      r->logical_size.store({w, h});
      if (n == 0) DeviceResetPending.store(1);
      HostWindowResize(n, w, h);
      r->client_rect[0] = r->client_rect[1] = 0;
      r->client_rect[2] = w;
      r->client_rect[3] = h;
    }
  }
  // After opening, control runs on, so the keywords below also apply to the window just made.
  if (!Exists(n) && OpenWindow(r, n, width_taken, height_taken) != 0) return -1;

  if (ArgGiven(kTitle)) {
    StoreTitle(r, ArgStrValue(kTitle));
    HostWindowSetTitle(n, r->title);
  }
  if (ArgGiven(kOpacity)) r->opacity = static_cast<int32_t>(ArgIntValue(kOpacity));
  if (ArgGiven(kShown)) {
    // Only the low byte counts, as a signed value: 255 becomes -1, which hides the window.
    const int8_t shown = static_cast<int8_t>(ArgIntValue(kShown));
    if (shown != r->shown) {
      r->shown = shown;
      HostWindowShow(n, shown > 0);
    }
  }
  if (ArgGiven(kX)) {
    r->x = static_cast<int32_t>(ArgIntValue(kX));
    HostWindowMove(n, r->x, r->y);
  }
  if (ArgGiven(kY)) {
    r->y = static_cast<int32_t>(ArgIntValue(kY));
    HostWindowMove(n, r->x, r->y);
  }
  if (ArgGiven(kStacking)) {
    const int64_t value = ArgIntValue(kStacking);
    // The main window cannot be placed behind itself.
    if (value == 3 && n == 0) {
      return RaiseScriptErrorF(101310, 1, Name(), KeywordName(kSlotWindow, kStacking), value);
    }
    SetStacking(n, value);
  }
  // HandleSystemMenuCommand reads this byte and the next; a zero makes it refuse the command.
  if (ArgGiven(kMaximiseAllowed)) r->maximise_allowed = static_cast<uint8_t>(ArgIntValue(kMaximiseAllowed));
  if (ArgGiven(kMinimiseAllowed)) r->minimise_allowed = static_cast<uint8_t>(ArgIntValue(kMinimiseAllowed));
  if (ArgGiven(kCloseMode)) {
    const uint8_t mode = static_cast<uint8_t>(ArgIntValue(kCloseMode));
    // The main window cannot close alone: its close always ends the run.
    if (n == 0 && mode > kCloseQuit) {
      return RaiseScriptErrorF(101310, 1, Name(), KeywordName(kSlotWindow, kCloseMode), ArgIntValue(kCloseMode));
    }
    r->close_mode.store(mode);
  }
  if (ArgGiven(kFlashCount)) {
    // The timeout has an effect only together with a count, and is 0 when left out.
    FlashGameWindow(n, ArgGiven(kFlashTimeout) ? static_cast<int32_t>(ArgIntValue(kFlashTimeout)) : 0,
                    static_cast<int32_t>(ArgIntValue(kFlashCount)));
  }
  if (ArgGiven(kRootCg) && SetRootCg(r) != 0) return -1;
  if (ArgGiven(kMenuBar)) {
    r->menu_path[0] = '\0';
    const char* text = ArgStrValue(kMenuBar);
    if (text[0] != '\0' && ResolveTreePath(r->menu_path, text, MenuCurrentDir, 0) < 0) {
      // A path that failed to resolve is emptied again, so the record keeps no half-made one.
      r->menu_path[0] = '\0';
      return -1;
    }
    if (BuildMenuBar(r->menu_path, r) != 0) return -1;
  }
  if (ArgGiven(kShape)) {
    ObjectTreeNode* node = FindWindowCg(kShape, -1);
    if (!node) return -1;
    // The turn ends quietly; the keywords after this one are not carried out.
    if (SetWindowRegionFromPicture(CgRecordOf(node)) != 0) return 1;
  }
  if (ArgGiven(kDragArea)) {
    ObjectTreeNode* node = FindWindowCg(kDragArea, -1);
    if (!node) return -1;
    // TakePictureDrag needs both the node and the enabled byte before it answers a click.
    PictureDragState.node = node;
    PictureDragState.enabled = 1;
  }
  if (ArgGiven(kMaximiseBox) && WindowSizeState.fullscreen.load() == 0) {
    // The style bit says "no box", so the test is reversed: value 1 clears the bit and any other
    // value sets it.
    SetStyleBit(n, kHostStyleNoMaximizeBox, ArgIntValue(kMaximiseBox) != 1);
  }
  if (ArgGiven(kForeground) && ArgIntValue(kForeground) == 1) HostWindowActivate(n);
  if (ArgGiven(kFullScreen) && n == 0) {
    // -1: the request ended windowed, nothing changed.
    if (SetFullScreen((ArgIntValue(kFullScreen) & 0xFF) != 0) == 1) MarkRootCgWhollyDirty(r);
  }
  if (ArgGiven(kMinimise)) Minimise(r, ArgIntValue(kMinimise));
  if (ArgGiven(kToggleMaximised)) {
    // The current state picks the command, so the same keyword maximises and restores; its value
    // is not read.
    HostWindowPostSystemCommand(n, WindowSizeState.maximised.load() ? kSysCommandRestore : kSysCommandMaximize);
  }
  if (ArgGiven(kResizable)) {
    const uint8_t resizable = static_cast<uint8_t>(ArgIntValue(kResizable));
    // The setting is kept even in full screen, where the style itself is left alone.
    if (resizable != ResizableWindow) ResizableWindow = resizable;
    if (WindowSizeState.fullscreen.load() == 0) {
      SetStyleBit(n, kHostStyleResizable, resizable != 0);
      if (n == 0 && resizable != 0) OnGetMinMaxInfo();
      DeviceResetPending.store(1);
    }
  }
  return 0;
}

/*
 * Runs the CG operate command, which applies a picture operation to an operand CG, in place or
 * into output CGs. CmdCgOperate finds the operand, composes it first if it is a folder, resolves
 * or creates the outputs, and gathers geometry and parameter in OperateArgs. RunOperation then
 * tests the keywords in a fixed order and passes the first one present to its helper, which checks
 * its arguments and calls the function that does the work. Text drawing is the exception: after it
 * succeeds, the drawing operations are still tested. Inside the file, -2 means that no operation
 * was found.
 */
#include "image/cg_operate_command.h"

#include <algorithm>

#include "graphics/cg_onto_cg.h"
#include "graphics/cg_record.h"
#include "graphics/compose_folder.h"
#include "graphics/dirty_areas.h"
#include "graphics/font_table.h"
#include "graphics/glyph_draw.h"
#include "image/cg_canvas.h"
#include "image/cg_paste_sprite.h"
#include "image/cg_rotate.h"
#include "image/cg_scale.h"
#include "image/cg_swap.h"
#include "image/pixel_filters.h"
#include "script/errors/error_report.h"
#include "script/expr/expr_eval.h"
#include "script/object_tree.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"

namespace {

// The scale, draw and fill ids must stay consecutive: they are tested as ranges, and Scale and
// Fill compute a code from the distance to the first id of the run.
enum Keyword : uint8_t {
  kOperand = 0,
  kOutput = 1,
  kThird = 2,
  kParam = 4,
  kText = 5,
  kLeft = 6,
  kTop = 7,
  kRight = 8,
  kBottom = 9,
  kWidth = 10,
  kHeight = 11,
  kLeft100 = 12,
  kTop100 = 13,
  kRight100 = 14,
  kBottom100 = 15,
  kWidth100 = 16,
  kHeight100 = 17,
  kScaleNearestKw = 18,
  kScaleBilinearKw = 19,
  kScale30Kw = 20,
  kScale40Kw = 21,
  kScale50Kw = 22,
  kRotateKw = 23,
  kDraw1 = 28,
  kDraw2 = 29,
  kDraw3 = 30,
  kDraw4 = 31,
  kDraw5 = 32,
  kCropKw = 33,
  kCanvasKw = 34,
  kFill1 = 43,
  kFill3 = 45,
  kTextSlotKw = 46,
  kDrawTextKw = 47,
  kCopyAllKw = 48,
  kCopyKw = 49,
  kSwap1 = 50,
  kSwap2 = 51,
  kSpriteKw = 52,
};

constexpr int64_t kMaxSize = kCgMaxSide;

// What the operation works with, after the paths and the keywords were read.
struct OperateArgs {
  ObjectTreeNode* operand;
  ObjectTreeNode* output;  // null without keyword 1 or 2
  ObjectTreeNode* third;   // null without keyword 2
  // 0 without an output, 1 with keyword 1 alone, 2 whenever keyword 2 is given.
  int32_t mode;
  int64_t left, top, right, bottom;
  int64_t width, height;
  // The same geometry in hundredths of a pixel: a left of 12 becomes 1200 unless keyword 12 gives
  // a value of its own.
  int64_t left100, top100, right100, bottom100;
  int64_t width100, height100;
  int32_t param;
};

const char* CmdName() { return CommandName(kSlotCgOperate); }
const char* KwName(uint32_t keyword) { return KeywordName(kSlotCgOperate, keyword); }

int64_t IntOr(uint32_t keyword, int64_t fallback) { return ArgGiven(keyword) ? ArgIntValue(keyword) : fallback; }

bool AnyGiven(uint32_t first, uint32_t last) {
  for (uint32_t k = first; k <= last; ++k) {
    if (ArgGiven(k)) return true;
  }
  return false;
}
// Asks whether the keywords were given, because ReadGeometry fills in a rectangle even when they
// were not.
bool RectangleGiven() { return AnyGiven(kLeft, kBottom); }

// Keyword 4: an integer expression the command evaluates itself, after the other arguments.
int32_t EvalParam() {
  const uint8_t p = ArgPosById[kParam];
  // Position 0 or a null expression counts as not given and yields 0.
  if (p == 0 || ArgRawPointer(p) == nullptr) return 0;
  return static_cast<int32_t>(EvalIntByType(ArgAt[p].record.expr_type, ArgRawPointer(p), ArgAt[p].record.length));
}

// A plain CG at `script_path`, created when missing; its area is marked dirty. False after an error
// (reported).
bool ResolveOutput(const char* script_path, ObjectTreeNode** node) {
  char path[kTreePathSize];
  const int8_t kind = ResolveTreePath(path, script_path, CgCurrentDir, 0);
  if (kind < 0) return false;
  // Kind 1 is a folder path, which cannot serve as an output.
  if (kind == 1) {
    RaiseScriptErrorF(101291, 1, CmdName(), path);
    return false;
  }
  ObjectTreeNode* found = FindTreeNode(&CgTreeRoot, path, 0);
  if (!found) {
    // A missing output is made as a plain node with order key 1.
    found = CreateTreeNode(&CgTreeRoot, path, 0, 1);
    if (!found) return false;
    if (!NewCgRecord(found)) {
      // No node without a record stays in the tree.
      UnlinkTreeNode(found);
      FreeTreeNode(found);
      return false;
    }
  }
  if (!CgRecordOf(found)) return false;
  PropagateCgDirtyRect(found);
  *node = found;
  return true;
}

// Missing edges default to the whole operand and missing sizes to 0. The hundredths are derived
// after the whole-pixel edges were clamped, so they start from the corrected values.
void ReadGeometry(const CgRecord* operand, OperateArgs* a) {
  const int64_t w = operand->width, h = operand->height;
  a->left = IntOr(kLeft, 0);
  a->top = IntOr(kTop, 0);
  a->right = IntOr(kRight, w - 1);
  a->bottom = IntOr(kBottom, h - 1);
  a->width = IntOr(kWidth, 0);
  a->height = IntOr(kHeight, 0);
  // For these operations the edges may lie outside the operand, as with a negative drawing
  // position or margin, so they are kept as given.
  const bool unclamped = AnyGiven(kScaleNearestKw, kScale50Kw) || AnyGiven(kDraw1, kDraw5) || ArgGiven(kCanvasKw);
  if (!unclamped) {
    // With a width of 100, a right edge of 150 becomes 99. The inner max keeps the upper bound at
    // 0 for an empty picture, since std::clamp needs bounds in order.
    const int64_t max_x = std::max<int64_t>(w - 1, 0), max_y = std::max<int64_t>(h - 1, 0);
    a->left = std::clamp<int64_t>(a->left, 0, max_x);
    a->right = std::clamp<int64_t>(a->right, 0, max_x);
    a->top = std::clamp<int64_t>(a->top, 0, max_y);
    a->bottom = std::clamp<int64_t>(a->bottom, 0, max_y);
  }
  // Hundredths; products of script values are kept from wrapping.
  auto times100 = [](int64_t v) { return std::clamp<int64_t>(v, -(int64_t{1} << 50), int64_t{1} << 50) * 100; };
  a->left100 = IntOr(kLeft100, times100(a->left));
  a->top100 = IntOr(kTop100, times100(a->top));
  a->right100 = IntOr(kRight100, times100(a->right));
  a->bottom100 = IntOr(kBottom100, times100(a->bottom));
  if (!unclamped) {
    // Clamped a second time because keywords 12 to 15 can bring in values that skipped the first
    // clamp.
    const int64_t max_x = std::max<int64_t>(w - 1, 0) * 100, max_y = std::max<int64_t>(h - 1, 0) * 100;
    a->left100 = std::clamp<int64_t>(a->left100, 0, max_x);
    a->right100 = std::clamp<int64_t>(a->right100, 0, max_x);
    a->top100 = std::clamp<int64_t>(a->top100, 0, max_y);
    a->bottom100 = std::clamp<int64_t>(a->bottom100, 0, max_y);
  }
  // The sizes are not clamped here; Scale refuses those outside 1 to kMaxSize.
  a->width100 = IntOr(kWidth100, times100(a->width));
  a->height100 = IntOr(kHeight100, times100(a->height));
}

int RangeError(uint32_t keyword, int64_t value, int64_t min, int64_t max) {
  return RaiseScriptErrorF(101000, 1, CmdName(), KwName(keyword), value, min, max);
}

// The parameter's range check (keyword 4): false after the error.
bool ParamIn(const OperateArgs& a, int64_t min, int64_t max) {
  if (a.param >= min && a.param <= max) return true;
  RangeError(kParam, a.param, min, max);
  return false;
}

// Turns every failure into -1, so that no helper's result can be mistaken for the internal -2.
int32_t Result(int r) { return r != 0 ? -1 : 0; }

int32_t Scale(const OperateArgs& a, uint32_t keyword) {
  if (keyword == kScaleBilinearKw) {
    // Bilinear scaling is checked on the hundredths: a width100 of 12050 counts as 120, while 99
    // counts as 0 and is refused. The other methods are checked on the whole-pixel size.
    const int64_t w = a.width100 / 100, h = a.height100 / 100;
    if (w < 1 || w > kMaxSize) return RangeError(kWidth, w, 1, kMaxSize);
    if (h < 1 || h > kMaxSize) return RangeError(kHeight, h, 1, kMaxSize);
  } else {
    if (a.width < 1 || a.width > kMaxSize) return RangeError(kWidth, a.width, 1, kMaxSize);
    if (a.height < 1 || a.height > kMaxSize) return RangeError(kHeight, a.height, 1, kMaxSize);
  }
  int32_t method = kScaleNearest;
  if (keyword != kScaleNearestKw) {
    // Each keyword after the nearest one has its own block of ten codes: keyword 21 with value 3
    // gives 20 + 10 * 2 + 3 = 43.
    const int32_t base = 20 + 10 * static_cast<int32_t>(keyword - kScaleBilinearKw);
    method = base + static_cast<int32_t>(ArgIntValue(keyword));
  }
  return Result(ScaleCg(a.operand, a.output, a.left100, a.top100, a.right100, a.bottom100, a.width100, a.height100,
                        a.mode, method));
}

struct FilterKeyword {
  uint8_t keyword;
  int32_t code;
  int32_t min, max;
  int32_t rectangle_error;  // 0 when a rectangle is allowed
};
// Searched from the top, so the row order decides which filter runs when several keywords are
// given.
constexpr FilterKeyword kFilterKeywords[] = {
    {25, kFilterSaturation, 0, 256, 0}, {26, kFilterColorBalance, 0, 0xFFFFFF, 0},
    {27, kFilterSepia, 0, 0xFFFFFF, 0}, {35, kFilterBrightness, 0, 256, 0},
    {36, kFilterThreshold, 0, 256, 0},  {37, kFilterFlip, 0, 1, 0},
    {38, kFilterMirror, 0, 1, 0},       {39, kFilterMosaic, 0, 256, 101283},
    {40, kFilterBlur, 0, 256, 0},       {41, kFilterShuffle, 0, 256, 101284},
    {42, kFilterNegative, 0, 1, 0},
};

int32_t Filter(const OperateArgs& a, const FilterKeyword& f) {
  // Checked before the rectangle, so a bad parameter is the error reported when both are wrong.
  if (!ParamIn(a, f.min, f.max)) return -1;
  if (f.rectangle_error != 0 && RectangleGiven()) {
    return RaiseScriptErrorF(f.rectangle_error, 1, CmdName(), KwName(f.keyword));
  }
  return Result(ApplyPixelFilter(f.code, a.operand, a.output, a.left, a.top, a.right, a.bottom, a.param, a.mode, 0));
}

int32_t Fill(const OperateArgs& a, uint32_t keyword) {
  if (ArgIntValue(keyword) >= 2 && a.output) CgRecordOf(a.output)->has_alpha = 1;
  // Keywords 43 to 45 become fill modes 1 to 3.
  const int32_t fill_mode = static_cast<int32_t>(keyword - kFill1) + 1;
  return Result(
      ApplyPixelFilter(kFilterFill, a.operand, a.output, a.left, a.top, a.right, a.bottom, a.param, a.mode, fill_mode));
}

// Drawing positions: anything beyond the largest CG lies wholly outside every target.
int32_t DrawPosition(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -2 * kMaxSize, 2 * kMaxSize)); }

int32_t Draw(const OperateArgs& a, uint32_t keyword) {
  // Drawing has no in-place form: an output is required, and keyword 30 needs the third CG as
  // well.
  if (!a.output || (keyword == kDraw3 && !a.third)) return RaiseScriptErrorF(101298, 1, CmdName(), KwName(keyword));
  const int32_t x = DrawPosition(a.left), y = DrawPosition(a.top);
  switch (keyword) {
    case kDraw1: DrawCgOntoCg(a.operand, a.output, x, y); break;
    case kDraw2: DrawCgOntoCg2(a.operand, a.output, x, y); break;
    case kDraw3:
      DrawCgOntoCg3(a.operand, a.output, a.third, x, y, a.param);
      // This form marks the third CG, so it returns before the marking of the output that the
      // other forms share.
      PropagateCgDirtyRect(a.third);
      return 0;
    case kDraw4: DrawCgOntoCg4(a.operand, a.output, x, y); break;
    default: DrawCgOntoCg5(a.operand, a.output, x, y); break;
  }
  PropagateCgDirtyRect(a.output);
  return 0;
}

int32_t Copy(const OperateArgs& a, uint32_t keyword) {
  if (!a.output) return RaiseScriptErrorF(101296, 1, CmdName(), KwName(keyword));
  const int32_t code = keyword == kCopyAllKw ? kFilterCopyAll : kFilterCopy;
  return Result(ApplyPixelFilter(code, a.operand, a.output, a.left, a.top, a.right, a.bottom, a.param, a.mode, 0));
}

int32_t Swap(const OperateArgs& a, uint32_t keyword) {
  // Swapping exchanges whole CGs, so a rectangle is refused, and that is reported before a missing
  // output.
  if (RectangleGiven()) return RaiseScriptErrorF(101281, 1, CmdName(), KwName(keyword));
  if (!a.output) return RaiseScriptErrorF(101297, 1, CmdName(), KwName(keyword));
  SwapCgNodes(a.operand, a.output, keyword == kSwap1 ? 1 : 2);
  return 0;
}

// Keyword 47: keyword 5's text into the operand with the current text style, the pen from keywords
// 6 and 7 moving right by each character's advance. -1 without a text.
int32_t DrawText(const OperateArgs& a) {
  if (!ArgGiven(kText)) return -1;
  const TextStyleSlot& style = CurrentTextStyle();
  const uint8_t* text = reinterpret_cast<const uint8_t*>(ArgStrValue(kText));
  int64_t x = a.left;
  for (size_t i = 0; text[i] != 0;) {
    // A lead byte without its second byte is drawn as a character of its own.
    const int32_t length = LeadByteTable[text[i]] && text[i + 1] != 0 ? 2 : 1;
    // The returned advance moves the pen to the right, while the top stays the same for each
    // character.
    x += DrawTextGlyph(text + i, length, style.colour, style.colour2, style.size, style.line_advance, style.bold,
                       style.antialias, a.param, x, a.top, style.box_mode, a.operand);
    // Length 2 is chosen only when the second byte is not 0, so this step cannot jump over the
    // terminator.
    i += static_cast<size_t>(length);
  }
  return 0;
}

// The operations after the text keywords, in their order; -2 when none is present.
int32_t RunDrawingOperation(const OperateArgs& a) {
  // When several of the keywords below are given, only the first in this order runs.
  for (uint32_t k = kDraw1; k <= kDraw5; ++k) {
    if (ArgGiven(k)) return Draw(a, k);
  }
  if (ArgGiven(kCropKw)) {
    // The parameter is a mask of the four crop sides: 9 = 8 + 1 cuts the top and the right.
    if (!ParamIn(a, 0, 15)) return -1;
    return Result(CropCg(a.operand, a.output, a.mode, a.param));
  }
  if (ArgGiven(kCanvasKw)) {
    // Margins: keywords 6, 8, 7, 9 as given, with the table's defaults.
    return Result(ResizeCanvas(a.operand, a.output, a.mode, a.left, a.right, a.top, a.bottom));
  }
  if (ArgGiven(kCopyAllKw)) return Copy(a, kCopyAllKw);
  if (ArgGiven(kCopyKw)) return Copy(a, kCopyKw);
  if (ArgGiven(kSwap1)) return Swap(a, kSwap1);
  if (ArgGiven(kSwap2)) return Swap(a, kSwap2);
  if (ArgGiven(kSpriteKw)) {
    // The upload's own result does not end the thread's turn.
    PasteSprite(a.operand, a.output);
    return 0;
  }
  return -2;
}

// The first operation keyword present runs; -2 when none is. The text keywords do their work and
// let the tests go on.
int32_t RunOperation(const OperateArgs& a) {
  for (uint32_t k = kScaleNearestKw; k <= kScale50Kw; ++k) {
    if (ArgGiven(k)) return Scale(a, k);
  }
  if (ArgGiven(kRotateKw)) {
    // Tested on the keywords as given, so the default rectangle passed to RotateCg below is no
    // error.
    if (RectangleGiven()) return RaiseScriptErrorF(101282, 1, CmdName(), KwName(kRotateKw));
    return Result(RotateCg(a.operand, a.output, a.left, a.top, a.right, a.bottom, a.param, a.mode,
                           10 + static_cast<int32_t>(ArgIntValue(kRotateKw))));
  }
  for (const FilterKeyword& f : kFilterKeywords) {
    if (ArgGiven(f.keyword)) return Filter(a, f);
  }
  for (uint32_t k = kFill1; k <= kFill3; ++k) {
    if (ArgGiven(k)) return Fill(a, k);
  }
  if (ArgGiven(kTextSlotKw)) {
    // The slot indexes the eight text styles; slot 0 is still current when it is refused.
    const int64_t slot = ArgIntValue(kTextSlotKw);
    if (slot < 0 || slot >= kTextStyleSlotCount) return RangeError(kTextSlotKw, slot, 0, kTextStyleSlotCount - 1);
    // DrawText takes its style from CurrentTextStyle, so the slot has to be selected before the
    // text is drawn.
    FontSelectSlot(static_cast<uint32_t>(slot));
  }
  int32_t r = ArgGiven(kDrawTextKw) ? DrawText(a) : 0;
  // Skipped when the text failed. A command that only draws text ends up with -2 here, which
  // CmdCgOperate turns into 0.
  if (r == 0) r = RunDrawingOperation(a);
  // Slot 0 is current again however the command ends: the message text draws with it.
  FontSelectSlot(0);
  return r;
}

}  // namespace

int32_t CmdCgOperate() {
  if (DecodeCommandArgs(kSlotCgOperate) != 0) return -1;
  OperateArgs a{};
  char path[kTreePathSize];
  const int8_t kind = ResolveTreePath(path, ArgGiven(kOperand) ? ArgStrValue(kOperand) : "", CgCurrentDir, 0);
  if (kind < 0) return -1;
  a.operand = FindTreeNode(&CgTreeRoot, path, kind == 1 ? 1 : 0);
  CgRecord* operand = CgRecordOf(a.operand);
  // A missing operand ends the command without an error, before an output could be created.
  if (!operand) return 0;
  // A folder's pixels are composed from its children, so the whole area is marked and composed
  // first; otherwise the operation could read an outdated picture. The rectangle is inclusive: 640
  // x 480 gives 0, 0, 639, 479.
  if (a.operand->is_folder && operand->width >= 1 && operand->height >= 1) {
    operand->dirty = {0, 0, int64_t{operand->width} - 1, int64_t{operand->height} - 1};
    operand->has_dirty_rect = 1;
    operand->whole_area_dirty = 1;
    ComposeCgFolder(a.operand, 1);
  }

  // Keyword 2 alone still has an output: keyword 1's path is then empty, which names the CG called ""
  // in the current folder.
  if (ArgGiven(kOutput) || ArgGiven(kThird)) {
    a.mode = ArgGiven(kThird) ? 2 : 1;
    // Outputs are resolved before the operation is known, so a missing one is created even if no
    // operation keyword follows.
    if (!ResolveOutput(ArgGiven(kOutput) ? ArgStrValue(kOutput) : "", &a.output)) return -1;
    if (a.mode == 2 && !ResolveOutput(ArgStrValue(kThird), &a.third)) return -1;
  }
  ReadGeometry(operand, &a);
  // Evaluated even when the operation that runs makes no use of it.
  a.param = EvalParam();

  const int32_t r = RunOperation(a);
  // A command without an operation keyword succeeds and leaves the operand's pixels to the
  // composing step above.
  return r == -2 ? 0 : r;
}

/*
 * Carries out the script commands that set and read text styles. Both first decode their arguments
 * into shared state, which the Arg functions then read by keyword number. Setting selects a style
 * slot, writes the given keywords into it, copies slot 0's values into the message text's record
 * and ends on slot 0. Reading answers one question per call, from that record or the face table,
 * and hands the value to the result variable if one is given.
 */
#include "graphics/font_commands.h"

#include "graphics/font_table.h"
#include "graphics/glyph_draw.h"
#include "graphics/message_text.h"
#include "script/errors/error_report.h"
#include "script/vars/assign_op.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"

namespace {

enum FontSetKeyword : uint8_t {
  kSetSlot = 0,
  kSetFace = 1,
  kSetFaceName = 2,
  kSetAntialias = 3,
  kSetColour = 4,
  kSetColour2 = 5,
  kSetBoxMode = 6,
  kSetSize = 7,
  kSetLineAdvance = 8,
  kSetBold = 9,
};

// The same setting has another number here than in FontSetKeyword (size is 6, not 7), so the two
// enums cannot stand in for each other.
enum FontInfoKeyword : uint8_t {
  kInfoFace = 0,
  kInfoFaceName = 1,
  kInfoAntialias = 2,
  kInfoColour = 3,
  kInfoColour2 = 4,
  kInfoBoxMode = 5,
  kInfoSize = 6,
  kInfoLineAdvance = 7,
  kInfoBold = 8,
  kInfoFaceCount = 9,
  kInfoZero = 10,
  kInfoScriptFlag = 11,
  kInfoCharWidth = 12,
  kInfoCharHeight = 13,
  kInfoText = 15,
  kInfoResult = 16,
};

// A face number 1..count given by `keyword` of `command`. 0, or -1 (raised).
int CheckFaceNumber(uint8_t command, uint8_t keyword, int64_t number) {
  if (number < 1) return RaiseScriptErrorF(101010, 1, CommandName(command), KeywordName(command, keyword), number, 1);
  if (number > FontCount()) {
    return RaiseScriptErrorF(101240, 1, CommandName(command), KeywordName(command, keyword), number, FontCount());
  }
  return 0;
}

// Colours and bold are unsigned 32-bit slots: their operators start from that value, so colour 2's
// -1 (gradient off) is 0xFFFFFFFF, which "-=" 0 keeps and "+=" 0 lowers to the limit.
int64_t Setting(uint8_t keyword, int64_t old_value, int64_t limit) {
  return ApplyFontSettingOp(ArgAssignOp(keyword), old_value, ArgIntValue(keyword), limit);
}

// Size and line advance stay within 0..256 whatever the operator: the glyph code indexes its
// bitmap-width table by them.
int32_t Extent(int64_t v) { return static_cast<int32_t>(v < 0 ? 0 : v > kMaxGlyphSize ? kMaxGlyphSize : v); }

int32_t ApplyStyleKeywords() {
  TextStyleSlot& s = CurrentTextStyle();
  MessageTextRecord& m = MessageTextObject;
  // CmdFontGetInfo reads the copy in MessageTextObject, not the slot, so a new setting it should
  // report must be written to both.
  const bool mirror = FontTable.current_slot == 0;
  if (ArgGiven(kSetFace)) {
    const int64_t number = ArgIntValue(kSetFace);
    // Checked before anything is written, so a bad face number leaves the whole style as it was.
    if (CheckFaceNumber(kSlotFontSet, kSetFace, number) != 0) return -1;
    // Scripts count faces from 1, the table from 0.
    s.face = static_cast<int32_t>(number - 1);
  }
  // An unknown name leaves the face alone and the command goes on; a known one overrides a face
  // number given alongside.
  if (ArgGiven(kSetFaceName)) FontSelectByName(ArgStrValue(kSetFaceName));
  if (ArgGiven(kSetAntialias)) {
    s.antialias = static_cast<uint8_t>(ArgIntValue(kSetAntialias));
    if (mirror) m.antialias = static_cast<int8_t>(s.antialias);
  }
  if (ArgGiven(kSetColour)) {
    s.colour = static_cast<uint32_t>(Setting(kSetColour, s.colour, 0xFFFFFF));
    if (mirror) m.colour = s.colour;
  }
  if (ArgGiven(kSetColour2)) {
    s.colour2 = static_cast<uint32_t>(Setting(kSetColour2, s.colour2, 0xFFFFFF));
    if (mirror) m.colour2 = s.colour2;
  }
  if (ArgGiven(kSetBoxMode)) {
    s.box_mode = static_cast<uint8_t>(Setting(kSetBoxMode, s.box_mode, 1));
    if (mirror) m.box_mode = static_cast<int8_t>(s.box_mode);
  }
  if (ArgGiven(kSetSize)) {
    // Setting lets '=' through uncut, so '=' 300 arrives as 300 and Extent makes it 256.
    s.size = Extent(Setting(kSetSize, s.size, kMaxGlyphSize));
    if (mirror) m.size = s.size;
  }
  if (ArgGiven(kSetLineAdvance)) {
    s.line_advance = Extent(Setting(kSetLineAdvance, s.line_advance, kMaxGlyphSize));
    if (mirror) m.line_advance = s.line_advance;
  }
  if (ArgGiven(kSetBold)) {
    s.bold = static_cast<uint32_t>(Setting(kSetBold, s.bold, 1));
    if (mirror) m.bold = static_cast<int8_t>(s.bold);
  }
  return 0;
}

// The first character of `text`: its length (0 for empty text).
int32_t FirstCharLength(const char* text) {
  if (text[0] == '\0') return 0;
  // A lead byte followed by the terminator counts as one byte, so the length never takes in the
  // terminator.
  return LeadByteTable[static_cast<uint8_t>(text[0])] && text[1] != '\0' ? 2 : 1;
}

}  // namespace

int64_t ApplyFontSettingOp(uint8_t op, int64_t old_value, int64_t operand, int64_t limit) {
  int64_t v = 0;
  if (op > kAssignDiv || !ApplyIntAssignOp(op, old_value, operand, &v)) return old_value;
  switch (op) {
    case kAssignSet: return v;
    // Only the upper bound is tested: under a limit of 256, 250 += 10 gives 256.
    case kAssignAdd: return v > limit ? limit : v;
    case kAssignSub: return v < 0 ? 0 : v;
    default: return v < 0 ? 0 : v > limit ? limit : v;
  }
}

int32_t CmdFontSet() {
  if (DecodeCommandArgs(kSlotFontSet) != 0) return -1;
  if (ArgGiven(kSetSlot)) {
    const int64_t slot = ArgIntValue(kSetSlot);
    // A slot out of range returns before anything is selected, so the current slot stays as it
    // was.
    if (slot < 0 || slot >= kTextStyleSlotCount) {
      return RaiseScriptErrorF(101000, 1, CommandName(kSlotFontSet), KeywordName(kSlotFontSet, kSetSlot), slot, 0,
                               kTextStyleSlotCount - 1);
    }
    FontSelectSlot(static_cast<uint32_t>(slot));
  }
  // Held back rather than returned at once, so that slot 0 is selected again even when a keyword
  // failed.
  const int32_t result = ApplyStyleKeywords();
  FontSelectSlot(0);
  return result;
}

int32_t CmdFontGetInfo() {
  if (DecodeCommandArgs(kSlotFontGetInfo) != 0) return -1;
  const MessageTextRecord& m = MessageTextObject;
  const bool has_result = ArgGiven(kInfoResult);
  const ArgVarRefRecord ref = has_result ? ArgVarRef(kInfoResult) : ArgVarRefRecord{};
  // Returns 0 so that a query can answer and leave in one statement; without a result variable the
  // value is dropped.
  auto store = [&](int64_t v) {
    if (has_result) SetArrayElementInt(ref.var_id, ref.element, v);
    return 0;
  };
  // Without a face number the current slot's face is meant, turned to the script's count from 1.
  // The range is checked only in the queries that use it.
  const int64_t face_number = ArgGiven(kInfoFace) ? ArgIntValue(kInfoFace) : FontSlotFaceIndex() + 1;
  // The first match in this order answers: with antialias and size both given, only antialias is
  // stored.
  if (ArgGiven(kInfoAntialias)) return store(m.antialias);
  if (ArgGiven(kInfoColour)) return store(m.colour);
  // The cast makes 0xFFFFFFFF, gradient off, read back as -1.
  if (ArgGiven(kInfoColour2)) return store(static_cast<int32_t>(m.colour2));
  if (ArgGiven(kInfoBoxMode)) return store(m.box_mode);
  if (ArgGiven(kInfoSize)) return store(m.size);
  if (ArgGiven(kInfoLineAdvance)) return store(m.line_advance);
  if (ArgGiven(kInfoBold)) return store(m.bold);
  // This query, like face name and script flag below, needs the value 1; those above need only be
  // present.
  if (ArgGiven(kInfoFaceCount) && ArgIntValue(kInfoFaceCount) == 1) return store(FontCount());
  if (ArgGiven(kInfoZero)) return store(0);
  if (ArgGiven(kInfoCharWidth) || ArgGiven(kInfoCharHeight)) {
    // Without a text there is no character to measure.
    const char* text = ArgGiven(kInfoText) ? ArgStrValue(kInfoText) : "";
    const int32_t length = FirstCharLength(text);
    if (length == 0) return store(0);
    int32_t advance = 0, height = 0;
    // Measures by drawing the character with the message text's settings; only the advance and
    // height are used here.
    RasteriseGlyph(reinterpret_cast<const uint8_t*>(text), length, m.size, m.line_advance,
                   static_cast<uint32_t>(m.bold), static_cast<uint8_t>(m.antialias), &advance, &height);
    // Width wins when both are asked for.
    return store(ArgGiven(kInfoCharWidth) ? advance : height);
  }
  if (ArgGiven(kInfoFaceName) && ArgIntValue(kInfoFaceName) == 1) {
    if (CheckFaceNumber(kSlotFontGetInfo, kInfoFace, face_number) != 0) return -1;
    const char* name = FontFaceNameAt(static_cast<int32_t>(face_number - 1));
    if (!name || name[0] == '\0') return store(0);
    if (has_result) StoreStringElement(ref.var_id, ref.element, name);
    return 0;
  }
  if (ArgGiven(kInfoScriptFlag) && ArgIntValue(kInfoScriptFlag) == 1) {
    if (CheckFaceNumber(kSlotFontGetInfo, kInfoFace, face_number) != 0) return -1;
    return store(FontScriptFlagAt(static_cast<int32_t>(face_number - 1)));
  }
  // Reached when no question was given, or when a keyword that needs the value 1 had another.
  return store(0);
}

/*
 * Answers one question about a CG and stores the answer in a script variable element. CmdCgGetInfo
 * finds the node, takes the first query given in the order of kQueryOrder and lets Answer read the
 * record or call the pixel queries. The mask path is stored directly, because Answer yields
 * integers only. A missing CG stores an empty value that suits the variable's type and is not an
 * error.
 */
#include "image/cg_info_command.h"

#include "script/errors/error_report.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"

namespace {

// The values are argument ids, and 14 to 16 also serve as the part number that CgWindowPixelQuery
// switches on, so the two must agree.
enum Keyword : uint8_t {
  kPath = 0,
  kExists = 1,
  kVisible = 2,
  kOpacity = 3,
  kX = 4,
  kY = 5,
  kOrder = 6,
  kMaskLevel = 8,
  kMaskPath = 9,
  kMaskSoftness = 10,
  kBlendMode = 11,
  kWidth = 12,
  kHeight = 13,
  kWindowColour = 14,
  kWindowAlpha = 15,
  kWindowPixel = 16,
  kPointColour = 17,
  kOpaqueEdge = 18,
  kResult = 19,
  kPointX = 20,
  kPointY = 21,
};

// The queries in the order they are asked for; the first one given answers.
constexpr uint8_t kQueryOrder[] = {
    kExists,    kVisible, kOpacity, kMaskLevel,    kMaskPath,    kMaskSoftness, kX,           kY,         kOrder,
    kBlendMode, kWidth,   kHeight,  kWindowColour, kWindowAlpha, kWindowPixel,  kPointColour, kOpaqueEdge};

int64_t IntOr0(uint32_t keyword) { return ArgGiven(keyword) ? ArgIntValue(keyword) : 0; }

// A missing CG: 0 into a numeric element, the empty text into a string one.
void StoreEmpty(const ArgVarRefRecord& ref) {
  // A null record takes the integer branch below.
  const VarRecord* var = GetVarRecord(ref.var_id);
  if (var && var->type == kVarTypeString) {
    StoreStringElement(ref.var_id, ref.element, "");
  } else if (var && var->type == kVarTypeFloat) {
    SetArrayElementFloat(ref.var_id, ref.element, 0.0);
  } else {
    SetArrayElementInt(ref.var_id, ref.element, 0);
  }
}

// The answer of `query` for an existing CG. -1 when the query itself fails (reported).
int Answer(const ObjectTreeNode* node, const CgRecord* r, uint8_t query, int64_t* out) {
  switch (query) {
    case kExists: *out = 1; return 0;
    case kVisible: *out = r->visible; return 0;
    case kOpacity: *out = r->opacity; return 0;
    case kMaskLevel: *out = r->mask_level; return 0;
    case kMaskSoftness: *out = r->mask_softness; return 0;
    case kX: *out = r->x; return 0;
    case kY: *out = r->y; return 0;
    case kOrder: *out = node->order_key; return 0;
    case kBlendMode: *out = r->blend_mode; return 0;
    case kWidth: *out = r->width; return 0;
    case kHeight: *out = r->height; return 0;
    // The three window queries share one call: the keyword's own value is the window number, and
    // its id selects the part returned.
    case kWindowColour:
    case kWindowAlpha:
    case kWindowPixel:
      *out = CgWindowPixelQuery(node, ArgIntValue(query), ArgGiven(kPointX), IntOr0(kPointX), ArgGiven(kPointY),
                                IntOr0(kPointY), query);
      return 0;
    case kPointColour:
      // Both coordinates are required here, while the window queries fall back to the cursor.
      if (!ArgGiven(kPointX) || !ArgGiven(kPointY)) {
        return RaiseScriptErrorF(101295, 1, CommandName(kSlotCgGetInfo), KeywordName(kSlotCgGetInfo, kPointColour));
      }
      *out = CgPointColour(r, ArgIntValue(kPointX), ArgIntValue(kPointY));
      return 0;
    case kOpaqueEdge: *out = CgOpaqueEdge(r, IntOr0(kPointX)); return 0;
    default: *out = 0; return 0;
  }
}

}  // namespace

int32_t CmdCgGetInfo() {
  if (DecodeCommandArgs(kSlotCgGetInfo) != 0) return -1;
  char path[kTreePathSize];
  const int8_t resolved = ResolveTreePath(path, ArgGiven(kPath) ? ArgStrValue(kPath) : "", CgCurrentDir, 0);
  if (resolved < 0) return -1;
  const ObjectTreeNode* node = FindTreeNode(&CgTreeRoot, path, resolved == 1 ? 1 : 0);
  const CgRecord* record = CgRecordOf(node);
  // Without a result variable there is nowhere to answer.
  const bool has_result = ArgGiven(kResult);
  const ArgVarRefRecord ref = has_result ? ArgVarRef(kResult) : ArgVarRefRecord{};
  if (!record) {
    if (has_result) StoreEmpty(ref);
    return 0;
  }
  // Stays 0 when no query keyword was given, and Answer's default case then yields 0.
  uint8_t query = 0;
  for (uint8_t q : kQueryOrder) {
    if (ArgGiven(q)) {
      query = q;
      break;
    }
  }
  if (query == kMaskPath) {
    if (has_result) StoreStringElement(ref.var_id, ref.element, record->mask_path);
    return 0;
  }
  int64_t value = 0;
  // Asked even without a result variable, so a query's argument errors are still raised.
  if (Answer(node, record, query, &value) != 0) return -1;
  if (has_result) SetArrayElementInt(ref.var_id, ref.element, value);
  return 0;
}

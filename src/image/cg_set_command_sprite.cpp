// The CG set command's stored sprite settings (keywords 14 to 28), which
// travel with the record but take no part in composition.
#include <cstring>

#include "image/cg_assign_ops.h"
#include "image/cg_set_command_parts.h"
#include "script/expr/expr_eval.h"
#include "script/vm/command_args.h"

namespace {

// Keywords 15, 16 and 19 have no name here; the loops below reach them by counting, so the runs 14
// to 17 and 18 to 20 must stay unbroken.
enum Keyword : uint8_t {
  kSprite14 = 14,
  kSprite17 = 17,
  kSprite18 = 18,
  kSprite20 = 20,
  kSpriteX = 21,
  kSpriteY = 22,
  kSprite23 = 23,
  kSprite24 = 24,
  kSprite25 = 25,
  kSpriteText = 26,
  kSprite27 = 27,
  kKeepBuffer = 28,
};

constexpr int64_t kMaxColour = 0x1000000;

// An absent keyword leaves the field alone and reports no change, so the caller need not test for
// it.
bool Apply(int64_t* field, uint32_t keyword) {
  if (!ArgGiven(keyword)) return false;
  return StoreCgField(field, ApplyAssignOp(ArgAssignOp(keyword), *field, ArgIntValue(keyword)));
}

// The stored float takes part as its truncated integer; the result is kept as a float again.
bool ApplyFloat(float* field, uint32_t keyword) {
  // A stored 2.75 enters as 2, so adding 1 gives 3.0, and even adding 0 drops the fraction.
  if (!ArgGiven(keyword)) return false;
  return StoreCgField(field, ApplyAssignOp(ArgAssignOp(keyword), DoubleToInt64(*field), ArgIntValue(keyword)));
}

// The limits are applied in 64 bits before StoreCgField narrows the value to the field's type.
template <class T>
bool ApplyClamped(T* field, uint32_t keyword, int64_t minimum, int64_t maximum) {
  if (!ArgGiven(keyword)) return false;
  return StoreCgField(field,
                      ApplyAssignOpClamped(ArgAssignOp(keyword), *field, ArgIntValue(keyword), minimum, maximum));
}

}  // namespace

// Each helper is called through |=, which does not short-circuit, so a change found early does not
// skip the later settings.
bool ApplyCgSpriteSettings(CgRecord* r) {
  bool changed = false;
  // The order of the pointers is the order of the keywords: keyword 16 picks wide[2].
  int64_t* const wide[] = {&r->sprite_setting14, &r->sprite_setting15, &r->sprite_setting16, &r->sprite_setting17};
  for (uint32_t k = kSprite14; k <= kSprite17; ++k) changed |= Apply(wide[k - kSprite14], k);
  float* const floats[] = {&r->sprite_setting18, &r->sprite_setting19, &r->sprite_setting20};
  for (uint32_t k = kSprite18; k <= kSprite20; ++k) changed |= ApplyFloat(floats[k - kSprite18], k);
  changed |= Apply(&r->sprite_x, kSpriteX);
  changed |= Apply(&r->sprite_y, kSpriteY);
  changed |= ApplyClamped(&r->sprite_setting23, kSprite23, 0, 256);
  changed |= ApplyClamped(&r->sprite_setting24, kSprite24, 0, kMaxColour);
  // Stored as given: an assignment operator on this keyword has no effect.
  if (ArgGiven(kSprite25)) changed |= StoreCgField(&r->sprite_setting25, ArgIntValue(kSprite25));
  if (ArgGiven(kSpriteText)) {
    CopyCgText(r->sprite_text, ArgStrValue(kSpriteText));
    // Giving the text counts as a change even when it equals the stored one, since the result of
    // CopyCgText is not used.
    changed = true;
  }
  changed |= ApplyClamped(&r->sprite_setting27, kSprite27, 0, 256);
  changed |= ApplyClamped(&r->keep_buffer, kKeepBuffer, 0, 1);
  return changed;
}

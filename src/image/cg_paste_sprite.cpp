/*
 * Copies the target's size and sprite settings, together with both records, into the global
 * SpriteDrawParams and then starts the texture upload for the target.
 */
#include "image/cg_paste_sprite.h"

#include "graphics/cg_record.h"
#include "graphics/gpu_present.h"

int32_t PasteSprite(ObjectTreeNode* operand, ObjectTreeNode* output) {
  CgRecord* source = CgRecordOf(operand);
  // Without an output the operand is what the command works on.
  CgRecord* target = output ? CgRecordOf(output) : source;
  // Checked before the assignment, so a missing record leaves the previous SpriteDrawParams as
  // they were.
  if (!source || !target) return -1;
  SpriteDrawParams = {target->width,
                      target->height,
                      static_cast<float>(target->sprite_x),
                      static_cast<float>(target->sprite_y),
                      target->sprite_mode,
                      target->sprite_value1,
                      target->sprite_value2,
                      source,
                      target};
  return CreateCgTextures(target, 1) == 0 ? 0 : -1;
}

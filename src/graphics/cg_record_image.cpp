// The 1520-byte save image of a CgRecord: fields at fixed offsets, little-endian; pointer fields
// and gaps stay zero so that no address is ever written to a file.
#include <bit>
#include <cstring>

#include "graphics/cg_record.h"
#include "script/data/le_bytes.h"

namespace {

// The field's own type sets how many bytes are written, so widening a field in CgRecord changes
// the image and can overwrite the field at the next offset.
template <class T>
void Put(uint8_t* out, size_t offset, T value) {
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  // Little-endian whatever the host order.
  if constexpr (std::endian::native == std::endian::big) {
    for (size_t i = 0; i < sizeof(T); ++i) out[offset + i] = bytes[sizeof(T) - 1 - i];
  } else {
    // Copied bytewise because nothing aligns `out + offset` for T.
    std::memcpy(out + offset, bytes, sizeof(T));
  }
}

// Takes 32 bytes: the rectangle at 8 fills 8 to 39, and the next one starts at 40.
void PutRect(uint8_t* out, size_t offset, const CgRect64& r) {
  Put(out, offset, r.left);
  Put(out, offset + 8, r.top);
  Put(out, offset + 16, r.right);
  Put(out, offset + 24, r.bottom);
}

}  // namespace

void WriteCgRecordImage(const CgRecord* r, uint8_t out[kCgRecordImageSize]) {
  // Cleared before the null test, so a null record gives an all-zero image and the gaps never keep
  // the caller's old bytes.
  std::memset(out, 0, kCgRecordImageSize);
  if (!r) return;
  Put(out, 0, r->window_mark);
  Put(out, 1, r->text_mark);
  Put(out, 4, r->dirty_count);
  PutRect(out, 8, r->update);
  PutRect(out, 40, r->dirty);
  Put(out, 72, r->has_dirty_rect);
  Put(out, 73, r->whole_area_dirty);
  Put(out, 80, r->ref_count);
  Put(out, 88, r->x);
  Put(out, 96, r->y);
  Put(out, 104, r->width);
  Put(out, 108, r->height);
  Put(out, 112, r->opacity);
  Put(out, 114, r->mask_level);
  Put(out, 116, r->mask_softness);
  Put(out, 118, r->has_alpha);
  Put(out, 119, r->blend_mode);
  Put(out, 121, r->visible);
  Put(out, 137, r->needs_redraw);
  Put(out, 138, r->keep_buffer);
  Put(out, 145, r->sprite_mode);
  Put(out, 146, r->tile_columns);
  Put(out, 147, r->tile_rows);
  Put(out, 148, r->sprite_value1);
  Put(out, 152, r->sprite_value2);
  // The last width goes to 156 + 4 * 31 = 280, right before the heights begin at 284.
  for (int i = 0; i < 32; ++i) {
    Put(out, 156 + 4 * i, r->tile_widths[i]);
    Put(out, 284 + 4 * i, r->tile_heights[i]);
  }
  Put(out, 416, r->sprite_setting14);
  Put(out, 424, r->sprite_setting15);
  Put(out, 432, r->sprite_setting16);
  Put(out, 440, r->sprite_setting17);
  Put(out, 448, r->sprite_x);
  Put(out, 456, r->sprite_y);
  Put(out, 464, r->sprite_setting18);
  Put(out, 468, r->sprite_setting19);
  Put(out, 472, r->sprite_setting20);
  Put(out, 476, r->sprite_setting23);
  Put(out, 480, r->sprite_setting24);
  Put(out, 484, r->sprite_setting25);
  Put(out, 492, r->sprite_setting27);
}

// Reads back just the two fields at 104 and 108, which must stay at the offsets WriteCgRecordImage
// uses. On -1 the outputs are left untouched; either output may be null.
int ReadCgRecordImageSize(const uint8_t* image, size_t size, int32_t* width, int32_t* height) {
  if (!image || size != kCgRecordImageSize) return -1;
  if (width) *width = LoadI32(image + 104);
  if (height) *height = LoadI32(image + 108);
  return 0;
}

/*
 * Makes zeroed pixel buffers for CG transforms, picks the record that receives a result, and
 * installs the finished buffer there.
 */
#include "image/cg_transform_buffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "graphics/cg_record.h"
#include "graphics/dirty_areas.h"
#include "image/image_pixel_buffer.h"
#include "script/errors/error_report.h"

namespace {

// A plain cast would wrap 4294967297 to 1, an acceptable side; here it becomes 2147483647 and is
// still refused.
int32_t Saturated32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

uint8_t* NewCgTransformBuffer(int64_t width, int64_t height) {
  if (width > kCgMaxSide || height > kCgMaxSide) {
    // The allocator shows the size notice and raises the error; the sides it shows are saturated.
    return AllocCgPixels(nullptr, Saturated32(width), Saturated32(height), nullptr);
  }
  if (width < 1 || height < 1) {
    RaiseError(100010, 1);
    return nullptr;
  }
  // Both sides now lie between 1 and kCgMaxSide, so narrowing loses nothing.
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  uint8_t* pixels = AllocCgPixels(nullptr, w, h, nullptr);
  if (pixels) std::memset(pixels, 0, CgPixelBufferSize(w, h));
  return pixels;
}

// The record takes over `pixels`, which must not be its current buffer, since that one is freed
// first.
void InstallCgTransformBuffer(ObjectTreeNode* node, CgRecord* record, uint8_t* pixels, int32_t width, int32_t height) {
  // The old area and the new one both change.
  PropagateCgDirtyRect(node);
  FreeCgPixels(record->pixels);
  SetCgPixels(record, pixels, width, height);
  PropagateCgDirtyRect(node);
}

CgTransformTarget CgTransformTargetOf(ObjectTreeNode* source, ObjectTreeNode* output, int32_t to_output) {
  // An output node without a record falls back to the source, whose record may itself be null.
  if (to_output != 0 && CgRecordOf(output) != nullptr) return {output, CgRecordOf(output)};
  return {source, CgRecordOf(source)};
}

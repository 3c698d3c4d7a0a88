/*
 * Reads the path and rectangle keywords from the arguments already decoded for the current command
 * and writes them to the fields the caller points at. A command therefore has to decode its
 * arguments before calling in here.
 */
#include "sound/media_rect_args.h"

#include <cstring>

#include "script/commands/system_vars_sources.h"
#include "script/errors/error_report.h"
#include "script/vars/assign_op.h"
#include "script/vm/command_args.h"
#include "sound/media_path.h"

namespace {

enum : uint32_t { kPath = 0, kX = 2, kY = 3, kWidth = 4, kHeight = 5 };

std::atomic<int32_t>* Field(const MediaRectFields& rect, uint32_t keyword) {
  switch (keyword) {
    case kX: return rect.x;
    case kY: return rect.y;
    case kWidth: return rect.width;
    default: return rect.height;
  }
}

}  // namespace

void MainLogicalSize(int32_t* width, int32_t* height) {
  int32_t cx = 0, cy = 0;
  *width = *height = 0;
  SystemVarSources.window_view(0, &cx, &cy, width, height);
}

void ApplyMediaRectArgs(const MediaRectFields& rect) {
  for (uint32_t k = kX; k <= kHeight; ++k) {
    if (!ArgGiven(k)) continue;
    std::atomic<int32_t>* field = Field(rect, k);
    // The operator works on the stored value, even when the same command starts a new definition.
    // Only the low 32 bits are kept: 4294967301 is stored as 5.
    const int64_t v = ApplyAssignOp(ArgAssignOp(k), field->load(), ArgIntValue(k));
    field->store(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))));
  }
}

void DefaultMediaRect(const MediaRectFields& rect) {
  int32_t lw = 0, lh = 0;
  MainLogicalSize(&lw, &lh);
  if (!ArgGiven(kX)) rect.x->store(0);
  if (!ArgGiven(kY)) rect.y->store(0);
  if (!ArgGiven(kWidth)) rect.width->store(lw);
  if (!ArgGiven(kHeight)) rect.height->store(lh);
}

bool StoreMediaPath(char* path, int32_t path_size) {
  const std::string normalised = NormaliseMediaPath(ArgStrValue(kPath));
  // A length equal to path_size is refused because the terminator needs a byte: 260 allows 259. On
  // failure the old path stays.
  if (normalised.size() >= static_cast<size_t>(path_size) || !OpenableLooseFile(normalised)) {
    RaiseErrorF(104060, 1, normalised.c_str());
    return false;
  }
  std::memcpy(path, normalised.c_str(), normalised.size() + 1);
  return true;
}

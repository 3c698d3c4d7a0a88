/*
 * Turns a located file, or nothing at all, into the pixels of a CG record. The BMP, PNG, JPEG and
 * GIF cases share one tail that recolours transparent pixels and restarts pacing; a failed decode
 * returns before it, and the PSD case returns its loader's result directly.
 */
#include "image/image_load.h"

#include "graphics/cg_record.h"
#include "image/bmp_decoder.h"
#include "image/gif_decoder.h"
#include "image/image_pixel_buffer.h"
#include "image/jpeg_decoder.h"
#include "image/png_decoder.h"
#include "image/psd_decoder.h"
#include "script/data/named_file.h"
#include "script/errors/error_report.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "script/vm/shell_hooks.h"

namespace {

// The CG set command's slot: its name from the command table heads the unsupported-type error.

enum FileTypeCode : uint8_t { kTypeBmp = 1, kTypePng = 2, kTypeJpeg = 3, kTypeGif = 4, kTypePsd = 7 };

}  // namespace

int LoadCgImageBlank(CgRecord* record) {
  record->has_alpha = 0;
  uint8_t* pixels = AllocCgPixels(record->pixels, 1, 1, nullptr);
  if (!pixels) return -1;
  SetCgPixels(record, pixels, 1, 1);
  // Alpha 0 is what makes FillTransparentPixels recolour this pixel; the buffer's new bytes are
  // undefined until written.
  pixels[0] = pixels[1] = pixels[2] = pixels[3] = 0;
  FillTransparentPixels(record);
  ResetPacingAfterLoad();
  return 0;
}

int LoadCgImageFromSource(CgRecord* record, FileSource* source, const char* name) {
  // LoadJpeg does not touch this flag, so without the reset a previous image's alpha would carry
  // over.
  record->has_alpha = 0;
  switch (source->file_type) {
    case kTypeBmp:
      if (LoadBmp(source, record, name) != 0) return -1;
      break;
    case kTypePng:
      if (LoadPng(source, record, name) != 0) return -1;
      break;
    case kTypeJpeg:
      if (LoadJpeg(source, record, name) != 0) return RaiseError(100210, 1);
      break;
    case kTypeGif:
      if (LoadGif(source, record, name) != 0) return RaiseError(100215, 1);
      break;
    case kTypePsd: return LoadPsd(source, record, name);
    default: return RaiseErrorF(100030, 1, CommandName(kSlotCgSet), name);
  }
  FillTransparentPixels(record);
  ResetPacingAfterLoad();
  return 0;
}

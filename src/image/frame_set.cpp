#include "image/frame_set.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "graphics/cg_record.h"
#include "graphics/dirty_areas.h"
#include "image/image_pixel_buffer.h"
#include "image/jpeg_decoder.h"
#include "image/jpeg_error_exit.h"
#include "image/jpeg_memory_source.h"
#include "script/data/fixed_values.h"
#include "script/data/named_file.h"
#include "script/errors/error_report.h"

FrameSetStateRecord FrameSetState;

namespace {

// A frame's pixel buffer: the CG allocator without a file name, so a failure raises 100010 (and a
// side above the largest CG shows the size notice first). Null on failure.
uint8_t* ReallocPictureBuffer(uint8_t* old_buffer, int32_t width, int32_t height) {
  return AllocCgPixels(old_buffer, width, height, nullptr);
}

// The decompressor kept for the whole run, with its error manager and memory source.
struct FrameDecoder {
  jpeg_decompress_struct cinfo;
  JpegErrorManager err;
  jpeg_progress_mgr progress;
  bool created;
};
FrameDecoder g_decoder;

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void LimitScans(j_common_ptr cinfo) {
  j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kJpegMaxScans) {
    cinfo->err->msg_code = JERR_BAD_PROGRESSION;
    (*cinfo->err->error_exit)(cinfo);
  }
}

bool CreateDecoder() {
  if (g_decoder.created) return true;
  g_decoder.cinfo.err = JpegInitErrorManager(&g_decoder.err);
  if (setjmp(g_decoder.err.jump)) {
    jpeg_destroy_decompress(&g_decoder.cinfo);
    return false;
  }
  jpeg_create_decompress(&g_decoder.cinfo);
  // The source manager lives in the decompressor's permanent pool: made once, pointed anew per part.
  JpegSetMemorySource(&g_decoder.cinfo, nullptr, 0);
  g_decoder.progress.progress_monitor = LimitScans;
  g_decoder.cinfo.progress = &g_decoder.progress;
  g_decoder.created = true;
  return true;
}

void PointSourceAt(const uint8_t* data, uint32_t size) {
  JpegMemorySource* src = reinterpret_cast<JpegMemorySource*>(g_decoder.cinfo.src);
  src->data = data;
  src->size = size;
  src->handed_over = FALSE;
  src->pub.next_input_byte = data;
  src->pub.bytes_in_buffer = 0;
}

bool SideTooLarge(JDIMENSION width, JDIMENSION height) {
  return width > static_cast<JDIMENSION>(kCgMaxSide) || height > static_cast<JDIMENSION>(kCgMaxSide);
}

// A side as the size notice shows it.
int32_t NoticeSide(JDIMENSION side) { return static_cast<int32_t>(side < 0x7FFFFFFF ? side : 0x7FFFFFFF); }

enum FrameOutcome { kFrameDone = 0, kFrameRefused = -1, kFrameTooLarge = -3, kFrameNoMemory = -4 };

// Every libjpeg call of a colour decode. An error exit jumps back here; nothing in this frame has a
// destructor. `fresh` receives a new buffer when the size changes (installed by the caller).
FrameOutcome RunColourDecode(CgRecord* record, const uint8_t* data, uint32_t size, uint8_t** fresh, int32_t* out_w,
                             int32_t* out_h) {
  j_decompress_ptr cinfo = &g_decoder.cinfo;
  if (setjmp(g_decoder.err.jump)) return kFrameRefused;
  PointSourceAt(data, size);
  jpeg_read_header(cinfo, TRUE);
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB: cinfo->out_color_space = JCS_EXT_BGRA; break;
    case JCS_CMYK:
    case JCS_YCCK: cinfo->out_color_space = JCS_CMYK; break;
    default: return kFrameRefused;
  }
  *out_w = NoticeSide(cinfo->image_width);
  *out_h = NoticeSide(cinfo->image_height);
  if (SideTooLarge(cinfo->image_width, cinfo->image_height)) return kFrameTooLarge;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_components != 4) return kFrameRefused;
  const int32_t w = static_cast<int32_t>(cinfo->output_width), h = static_cast<int32_t>(cinfo->output_height);
  uint8_t* target = record->pixels;
  if (!target || w != record->width || h != record->height) {
    *fresh = ReallocPictureBuffer(nullptr, w, h);
    if (!*fresh) return kFrameNoMemory;
    target = *fresh;
  }
  *out_w = w;
  *out_h = h;
  const size_t stride = static_cast<size_t>(w) * 4;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = target + stride * cinfo->output_scanline;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return kFrameRefused;
    if (cinfo->out_color_space == JCS_CMYK) JpegCmykRowToBgra(row, cinfo->output_width, cinfo->saw_Adobe_marker != 0);
  }
  jpeg_finish_decompress(cinfo);
  return kFrameDone;
}

// Reads only an alpha part's header. False when it cannot be read; the decode then applies nothing.
bool ReadAlphaHeader(const uint8_t* data, uint32_t size, JDIMENSION* width, JDIMENSION* height) {
  j_decompress_ptr cinfo = &g_decoder.cinfo;
  if (setjmp(g_decoder.err.jump)) return false;
  PointSourceAt(data, size);
  jpeg_read_header(cinfo, TRUE);
  *width = cinfo->image_width;
  *height = cinfo->image_height;
  return true;
}

// Every libjpeg call of an alpha decode; `rows` counts the rows decoded. Only the rows the CG has
// are decoded: a tall part costs no more than its overlap with the picture.
void RunAlphaDecode(CgRecord* record, const uint8_t* data, uint32_t size, int32_t* rows) {
  j_decompress_ptr cinfo = &g_decoder.cinfo;
  if (setjmp(g_decoder.err.jump)) return;
  PointSourceAt(data, size);
  jpeg_read_header(cinfo, TRUE);
  if (cinfo->num_components != 1 || SideTooLarge(cinfo->image_width, cinfo->image_height)) return;
  cinfo->out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_components != 1) return;
  const JDIMENSION aw = cinfo->output_width;
  const uint32_t cols = aw < static_cast<JDIMENSION>(record->width) ? aw : static_cast<uint32_t>(record->width);
  const JDIMENSION cg_rows = record->height > 0 ? static_cast<JDIMENSION>(record->height) : 0;
  const JDIMENSION last = cinfo->output_height < cg_rows ? cinfo->output_height : cg_rows;
  JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, aw, 1);
  while (cinfo->output_scanline < last) {
    const JDIMENSION y = cinfo->output_scanline;
    if (jpeg_read_scanlines(cinfo, row, 1) != 1) return;
    *rows = static_cast<int32_t>(y) + 1;
    uint8_t* p = record->pixels + (static_cast<size_t>(y) * static_cast<size_t>(record->width)) * 4 + 3;
    for (uint32_t x = 0; x < cols; ++x, p += 4) *p = row[0][x];
  }
  // The rest of the part is never decoded; the caller's abort ends it.
}

// A frame's parts lie behind the tables (descrambling in place must never change a table entry)
// and inside the file.
bool PartInside(uint64_t offset, uint64_t colour, uint64_t alpha, uint64_t tables_end, uint64_t size) {
  return offset >= tables_end && offset + colour + alpha <= size;
}

void Descramble(uint8_t* part, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) part[i] ^= FrameSetScrambleByte(i);
}

}  // namespace

void FreeFrameSet() {
  std::free(FrameSetState.file);
  FrameSetState.file = nullptr;
  FrameSetState.file_size = 0;
  FrameSetState.frame_count = 0;
  FrameSetState.offsets = FrameSetState.colour_sizes = FrameSetState.alpha_sizes = nullptr;
}

int InstallFrameSetImage(uint8_t* file, uint32_t size, const char* name) {
  FreeFrameSet();
  bool sound = size >= kFrameSetHeaderSize;
  const int32_t count = sound ? static_cast<int32_t>(ReadU32(file + 8)) : 0;
  sound = sound && count >= 0 && kFrameSetHeaderSize + 12 * uint64_t(count) <= size;
  const uint64_t tables_end = kFrameSetHeaderSize + 12 * uint64_t(count);
  for (int32_t k = 0; sound && k < count; ++k) {
    const uint8_t* t = file + kFrameSetHeaderSize + 4 * uint64_t(k);
    sound =
        PartInside(ReadU32(t), ReadU32(t + 4 * uint64_t(count)), ReadU32(t + 8 * uint64_t(count)), tables_end, size);
  }
  if (!sound) {
    std::free(file);
    RaiseErrorF(104010, 1, name);
    return -1;
  }
  FrameSetState.file = file;
  FrameSetState.file_size = size;
  FrameSetState.frame_count = count;
  FrameSetState.alpha_flag = ReadU32(file + 12);
  FrameSetState.value_a = ReadU32(file + 16);
  FrameSetState.value_b = ReadU32(file + 20);
  FrameSetState.value_c = ReadU32(file + 24);
  FrameSetState.offsets = file + kFrameSetHeaderSize;
  FrameSetState.colour_sizes = FrameSetState.offsets + 4 * size_t(count);
  FrameSetState.alpha_sizes = FrameSetState.offsets + 8 * size_t(count);
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t offset = ReadU32(FrameSetState.offsets + 4 * size_t(k));
    const uint32_t colour = ReadU32(FrameSetState.colour_sizes + 4 * size_t(k));
    Descramble(file + offset, colour);
    Descramble(file + offset + colour, ReadU32(FrameSetState.alpha_sizes + 4 * size_t(k)));
  }
  return 0;
}

int LoadFrameSet(const char* name) {
  FreeFrameSet();
  FileSource source{};
  if (ReadNamedFile(&source, name, 1, 1) != 0) {
    RaiseErrorF(104010, 1, name);
    return -1;
  }
  return InstallFrameSetImage(source.data, source.size, name);
}

int DecodeJpegFrame(const uint8_t* data, uint32_t size, ObjectTreeNode* node) {
  CgRecord* record = CgRecordOf(node);
  if (!record) return -1;
  if (!CreateDecoder()) return -2;
  uint8_t* fresh = nullptr;
  int32_t w = 0, h = 0;
  const FrameOutcome outcome = RunColourDecode(record, data, size, &fresh, &w, &h);
  // Leaves the decompressor ready for the next part whatever happened.
  jpeg_abort_decompress(&g_decoder.cinfo);
  if (outcome != kFrameDone) {
    FreeCgPixels(fresh);
    // The allocator shows the size notice and raises 100010 for a side above the largest CG.
    if (outcome == kFrameTooLarge) ReallocPictureBuffer(nullptr, w, h);
    return -1;
  }
  if (fresh) {
    PropagateCgDirtyRect(node);
    FreeCgPixels(record->pixels);
    SetCgPixels(record, fresh, w, h);
    PropagateCgDirtyRect(node);
  }
  return 0;
}

int32_t DecodeJpegAlphaFrame(const uint8_t* data, uint32_t size, ObjectTreeNode* node) {
  CgRecord* record = CgRecordOf(node);
  if (!record || !record->pixels || !CreateDecoder()) return 0;
  int32_t rows = 0;
  RunAlphaDecode(record, data, size, &rows);
  jpeg_abort_decompress(&g_decoder.cinfo);
  return rows;
}

namespace {

// An alpha part declaring a side above the largest CG refuses its whole frame, as a colour part
// that large does, before anything is decompressed: the notice, 100010, and the CG left as it was.
bool AlphaPartTooLarge(const uint8_t* data, uint32_t size) {
  if (!CreateDecoder()) return false;
  JDIMENSION w = 0, h = 0;
  const bool read = ReadAlphaHeader(data, size, &w, &h);
  jpeg_abort_decompress(&g_decoder.cinfo);
  if (!read || !SideTooLarge(w, h)) return false;
  AllocCgPixels(nullptr, NoticeSide(w), NoticeSide(h), nullptr);
  return true;
}

}  // namespace

void DecodeFrameSetFrame(ObjectTreeNode* node, int32_t n) {
  CgRecord* record = CgRecordOf(node);
  if (!record || !FrameSetState.file || FrameSetState.frame_count <= 0) return;
  if (n < 0) n = 0;
  if (n > FrameSetState.frame_count - 1) n = FrameSetState.frame_count - 1;
  const uint32_t offset = ReadU32(FrameSetState.offsets + 4 * size_t(n));
  const uint32_t colour = ReadU32(FrameSetState.colour_sizes + 4 * size_t(n));
  const uint32_t alpha = ReadU32(FrameSetState.alpha_sizes + 4 * size_t(n));
  const bool has_alpha_parts = FrameSetState.alpha_flag != 0;
  if (has_alpha_parts && AlphaPartTooLarge(FrameSetState.file + offset + colour, alpha)) return;
  // A frame whose colour part is refused leaves the CG as it was, alpha included.
  if (DecodeJpegFrame(FrameSetState.file + offset, colour, node) != 0) return;
  record->has_alpha = FrameSetState.alpha_flag == 1 ? 1 : 0;
  if (has_alpha_parts) DecodeJpegAlphaFrame(FrameSetState.file + offset + colour, alpha, node);
  PropagateCgDirtyRect(node);
}

void ResetFrameSets() {
  FreeFrameSet();
  FrameSetState = FrameSetStateRecord{};
  if (g_decoder.created) jpeg_destroy_decompress(&g_decoder.cinfo);
  g_decoder = FrameDecoder{};
}

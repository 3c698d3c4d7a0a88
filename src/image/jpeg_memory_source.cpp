/*
 * Serves libjpeg from one block of memory. Reading starts with an empty buffer, so the library's
 * first request calls JpegMemFillInputBuffer, which hands over the block; later requests get a
 * two-byte end marker. JpegSetMemorySource must run after jpeg_create_decompress, whose memory
 * manager it uses, and before jpeg_read_header.
 */
#include "image/jpeg_memory_source.h"

#include <jerror.h>

namespace {

const JOCTET kFakeEndOfImage[2] = {0xFF, JPEG_EOI};

void JpegMemTermSource(j_decompress_ptr) {}

// The cast holds only while pub stays the first member of JpegMemorySource.
JpegMemorySource* SourceOf(j_decompress_ptr cinfo) { return reinterpret_cast<JpegMemorySource*>(cinfo->src); }

}  // namespace

void JpegMemInitSource(j_decompress_ptr cinfo) {
  JpegMemorySource* src = SourceOf(cinfo);
  src->pub.next_input_byte = src->data;
  src->pub.bytes_in_buffer = 0;
}

boolean JpegMemFillInputBuffer(j_decompress_ptr cinfo) {
  JpegMemorySource* src = SourceOf(cinfo);
  if (!src->handed_over && src->size > 0) {
    src->handed_over = TRUE;
    src->pub.next_input_byte = src->data;
    src->pub.bytes_in_buffer = src->size;
  } else {
    // A warning, not an error exit: decoding goes on with the marker. Empty data comes here at
    // once.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kFakeEndOfImage;
    src->pub.bytes_in_buffer = sizeof(kFakeEndOfImage);
  }
  return TRUE;
}

void JpegMemSkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  // With 10 bytes left, a skip of 50 takes 10; the next read then refills with the end marker.
  const size_t n =
      static_cast<size_t>(count) < src->bytes_in_buffer ? static_cast<size_t>(count) : src->bytes_in_buffer;
  src->next_input_byte += n;
  src->bytes_in_buffer -= n;
}

void JpegSetMemorySource(j_decompress_ptr cinfo, const uint8_t* data, size_t size) {
  JpegMemorySource* src = static_cast<JpegMemorySource*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegMemorySource)));
  src->pub.init_source = JpegMemInitSource;
  src->pub.fill_input_buffer = JpegMemFillInputBuffer;
  src->pub.skip_input_data = JpegMemSkipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = JpegMemTermSource;
  src->pub.next_input_byte = data;
  src->pub.bytes_in_buffer = 0;
  src->data = data;
  src->size = size;
  src->handed_over = FALSE;
  cinfo->src = &src->pub;
}

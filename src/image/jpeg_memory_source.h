// A libjpeg source manager that reads a JPEG file image held in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

struct JpegMemorySource {
  jpeg_source_mgr pub;
  const JOCTET* data;
  size_t size;
  boolean handed_over;  // the whole image has been given to the library once
};

// Routines of the source manager.
void JpegMemInitSource(j_decompress_ptr cinfo);
// Hands over the whole file image the first time; afterwards (the data ran out) an end-of-image
// marker, as libjpeg's own file source does, so that a truncated file ends instead of restarting.
boolean JpegMemFillInputBuffer(j_decompress_ptr cinfo);
// Skips `count` bytes, never more than remain.
void JpegMemSkipInputData(j_decompress_ptr cinfo, long count);

// Gives the decompressor a memory source over `data` (which must outlive the decode). The manager is
// allocated from the object's permanent pool; a failure there is a library error (error exit).
void JpegSetMemorySource(j_decompress_ptr cinfo, const uint8_t* data, size_t size);

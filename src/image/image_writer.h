// Saving a CG's own pixel buffer as an image file. Placement, opacity, mask, blend mode and
// visibility play no part, and the CG's pixels are never changed.
//
// Paths are host paths (the caller has turned the script's path into one). Results: 0 written;
// -1 the file cannot be created (the notice "File Create Error." is shown, nothing is created);
// -2 the library or a write to the file failed; -3 memory ran out or the CG has no pixels. After
// -2 and -3 no partial file is left behind.
#pragma once
#include <cstdint>

struct CgRecord;

// 24-bit bottom-up BMP; the alpha bytes are dropped.
int SaveBmpImage(const CgRecord* record, const char* path);
// 8-bit RGBA PNG with gAMA 1/2.2, compression level 0..9. A CG without alpha is saved opaque.
int SavePngImage(const CgRecord* record, const char* path, int32_t compression_level);
// Baseline RGB JPEG at quality 1..100; the alpha bytes are dropped.
int SaveJpegImage(const CgRecord* record, const char* path, int32_t quality);

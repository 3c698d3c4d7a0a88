// JPEG decoding through libjpeg (the 6b interface) into 32-bit B, G, R, A pixels.
#pragma once
#include <cstddef>
#include <cstdint>

struct CgRecord;
struct FileSource;

// Progressive files with more scans than this are refused (each scan costs a pass over the image).
constexpr int kJpegMaxScans = 500;

// Decodes a JPEG file image into `record`. 0; -2 when libjpeg refuses the file or its output is
// neither colour nor grey (CMYK); -3 when it is wider or taller than 8192 (100091 raised, severity
// 1) or the pixel buffer cannot be allocated (reported by the allocation). The record's size and
// buffer change only once the decompressor has accepted the file.
int DecodeJpeg(const uint8_t* data, size_t size, CgRecord* record, const char* name);
// Reads the located file through the named-file reader and decodes it: as DecodeJpeg, and -1 when
// the file cannot be read.
int LoadJpeg(FileSource* source, CgRecord* record, const char* name);

// One row of C, M, Y, K samples into B, G, R, 255 in place. Files with the Adobe marker store the
// inks inverted (255 is no ink), as Adobe's applications write them; others store them plainly.
void JpegCmykRowToBgra(uint8_t* row, uint32_t width, bool inverted);

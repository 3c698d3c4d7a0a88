// BMP decoding: uncompressed files of 1, 4, 8, 24 and 32 bits per pixel, bottom-up rows.
#pragma once
#include <cstddef>
#include <cstdint>

struct CgRecord;
struct FileSource;

// Decodes a BMP file image into `record`. 0, or -1 after raising the file's error (severity 1):
// 100070 not a BMP, 100080 pixel data or palette not inside the file, 100091 a side over 8192 or a
// width below 1, 100092 a top-down file, 100090 compressed or of an unsupported depth. The record
// is changed only once the file has passed every check.
int DecodeBmp(const uint8_t* data, size_t size, CgRecord* record, const char* name);
// Reads the located file through the named-file reader and decodes it. 0, or -1.
int LoadBmp(FileSource* source, CgRecord* record, const char* name);

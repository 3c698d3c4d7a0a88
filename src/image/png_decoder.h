// PNG decoding through libpng into 32-bit B, G, R, A pixels.
#pragma once
#include <cstddef>
#include <cstdint>

#include <png.h>

struct CgRecord;
struct FileSource;

// The file image that libpng reads through PngReadFromMemory (its I/O pointer).
struct PngMemoryInput {
  const uint8_t* data;
  size_t size;
  size_t position;
};

// libpng's read function: copies `length` bytes from the file image; a request that reaches past
// its end is a read error raised through libpng.
void PngReadFromMemory(png_structp png, png_bytep destination, png_size_t length);

// Decodes a PNG file image into `record`. 0, or -1 after an error (severity 1): 100200 when libpng
// cannot be set up or refuses the file, 100091 for a side over 8192, the allocation errors of the
// pixel buffer. The record keeps its size and buffer until the header has been accepted.
int DecodePng(const uint8_t* data, size_t size, CgRecord* record, const char* name);
// Reads the located file through the named-file reader and decodes it. 0, or -1.
int LoadPng(FileSource* source, CgRecord* record, const char* name);

// GIF decoding: every image of the file is kept in the CG's frame table, as far as it lies on the
// logical screen; the first becomes the CG's pixels on a canvas of the screen's size.
#pragma once
#include <cstddef>
#include <cstdint>

struct CgRecord;
struct FileSource;

// Total colour indexes that the images of one file may declare (bounds the decoding work of a file;
// the memory kept is bounded by the screen's area per frame).
constexpr uint64_t kGifMaxIndexesPerFile = uint64_t{1} << 28;

// Decodes a GIF file image into `record`. 0, or -1 when the file is refused (a screen over 8192
// raises 100091 first; the caller raises the load error). Besides malformed files, refused are: a
// screen side of 0, more images than frame slots, an image side over 8192, more colour indexes in
// all than kGifMaxIndexesPerFile, and LZW minimum code sizes outside 1..11. The record's size and pixels change only
// when the whole file was read.
int DecodeGif(const uint8_t* data, size_t size, CgRecord* record, const char* name);
// Reads the located file through the named-file reader and decodes it. 0, or -1.
int LoadGif(FileSource* source, CgRecord* record, const char* name);

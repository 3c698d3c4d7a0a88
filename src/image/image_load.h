// Loading an image file into a CG record: the decoder is chosen by the located file's type, fully
// transparent pixels get TransparentColor, and the frame pacing's period restarts
// (ResetPacingAfterLoad) so that the time spent loading never counts as a late frame.
//
// The CG set command's load is: an empty name gives LoadCgImageBlank; otherwise the media file
// locator runs (-1: the load fails without a message of its own; not found: LoadCgImageBlank) and a
// found file goes to LoadCgImageFromSource.
#pragma once
#include <cstdint>

struct CgRecord;
struct FileSource;

// Makes the record a 1x1 CG of TransparentColor without alpha. 0, or -1 when the pixel buffer
// cannot be allocated (reported).
int LoadCgImageBlank(CgRecord* record);

// Decodes the located file `source` (kind and type filled by the locator), named `name`, into the
// record. 0, or -1 after a numbered error (severity 1): the decoders' own errors, 100210 after any
// JPEG failure, 100215 after any GIF failure, 100220 for a PSD file, 100030 for any other type.
int LoadCgImageFromSource(CgRecord* record, FileSource* source, const char* name);

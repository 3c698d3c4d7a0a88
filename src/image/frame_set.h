// Frame sets: one file holding numbered frames, each a scrambled colour JPEG with an optional
// greyscale JPEG for its alpha, loaded one set at a time and decoded into any CG on request.
#pragma once
#include <cstdint>

#include "script/object_tree.h"

// The loaded set. The tables point into the file buffer; header values A to C keep their last
// values after a free.
struct FrameSetStateRecord {
  uint8_t* file;  // whole file, descrambled; null when no set is loaded
  uint32_t file_size;
  int32_t frame_count;
  uint32_t alpha_flag;
  uint32_t value_a, value_b, value_c;
  const uint8_t* offsets;       // frame k's colour part begins here (u32 each)
  const uint8_t* colour_sizes;  // u32 each
  const uint8_t* alpha_sizes;   // u32 each; 0 = none
};
extern FrameSetStateRecord FrameSetState;

// The fixed header before the tables.
constexpr uint32_t kFrameSetHeaderSize = 32;

// Frees any loaded set, reads `name` through the named-file reader and checks its tables: every
// part must lie inside the file, behind the tables. A file that cannot be read or is malformed
// raises 104010 naming it and leaves nothing loaded (-1); else the parts are descrambled in place
// and 0 returned.
int LoadFrameSet(const char* name);
// As LoadFrameSet on a file image the caller hands over (malloc'ed; owned by the set afterwards,
// freed on failure).
int InstallFrameSetImage(uint8_t* file, uint32_t size, const char* name);
// Frees the file and sets the frame count to 0.
void FreeFrameSet();

// Decodes frame n (clamped to the set) into the CG: its colour, then its alpha when the set has
// alpha parts; has-alpha becomes 1 only for alpha flag 1. Nothing without a loaded set. A frame
// whose colour or alpha part declares a side above the largest CG is refused (the size notice and
// 100010) and leaves the CG as it was.
void DecodeFrameSetFrame(ObjectTreeNode* node, int32_t n);
// 0; -1 no buffer (reported) or the JPEG was refused (its colour layout, or a corrupt part); -2 the
// decompressor could not be made. The CG changes only after a successful decode when its size
// changes.
int DecodeJpegFrame(const uint8_t* data, uint32_t size, ObjectTreeNode* node);
// The grey samples of a one-component JPEG become the CG's alpha bytes, at most the smaller of both
// widths and heights; only those rows are decoded, and the count of them returned. Other JPEGs, and
// one declaring a side above the largest CG, change nothing (0, nothing decompressed).
int32_t DecodeJpegAlphaFrame(const uint8_t* data, uint32_t size, ObjectTreeNode* node);

// Frees the set and the kept decompressor (tests, shutdown).
void ResetFrameSets();

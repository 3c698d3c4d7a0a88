// The steps of the CG set command that work on one CG's pixels and stored settings.
#pragma once
#include <cstdint>

#include "graphics/cg_record.h"
#include "script/object_tree.h"

// Stores `value` into `field` and says whether it changed.
template <class T>
bool StoreCgField(T* field, int64_t value) {
  const T v = static_cast<T>(value);
  if (*field == v) return false;
  *field = v;
  return true;
}

// Copies at most 260 bytes of `text` into a record text buffer, never ending inside a two-byte
// character. True when the buffer's text changed.
bool CopyCgText(char (&out)[kCgTextSize], const char* text);

// Keyword 31: the blue bytes of the mask CG become this CG's alpha. 0 (also when the mask CG does
// not exist), or -1 after a path error or when the sizes differ (notice shown, StopFlag raised).
int ApplyMaskCgAlpha(CgRecord* record, const char* mask_path);

// Keywords 5 and 6 on a folder: a new size; with both sides 1 or more the canvas is made anew and
// recomposed from the children. 0, or -1 when the canvas cannot be made (reported).
int ResizeCgFolder(ObjectTreeNode* node, CgRecord* record);
// Keywords 5 and 6 on a plain CG: the image is cut or padded with opaque black at its right and
// bottom edges. 0, or -1 after a reported error.
int ResizeCgImage(ObjectTreeNode* node, CgRecord* record);

// Keywords 14 to 28, in increasing order. True when a stored value changed.
bool ApplyCgSpriteSettings(CgRecord* record);

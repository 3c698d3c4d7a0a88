// CG folders: a folder node of the CG tree whose record's pixels are the composed picture of its
// children. The CG set command makes folders with it, and start-up makes each window's root folder.
#pragma once
#include <cstdint>

struct CgRecord;

// Creates the folder at `path` (resolved, from the CG tree's root) with a zeroed w x h canvas that
// is wholly dirty, linked into its parent by `order_key`. The new record, or null after a reported
// error (no path 900020; a missing parent folder 100230; a side over 8192 the size notice and
// 100010; no memory 100010), in which case nothing is left in the tree.
CgRecord* CreateCgFolder(const char* path, int32_t width, int32_t height, int64_t order_key);

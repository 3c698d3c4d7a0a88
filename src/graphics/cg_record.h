// CG records: the payload of every node of the CG tree (plain CGs and folders alike). A record is
// shared between nodes and reference counted; the last node that lets go of it frees its buffers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "script/object_tree.h"

constexpr int32_t kCgMaxSide = 8192;     // widest and tallest pixel buffer any allocation accepts
constexpr int kCgTextSize = 261;         // mask path and sprite text: 260 bytes and the NUL
constexpr int kCgFrameTableSize = 8192;  // GIF frame-record slots
constexpr int kCgTileSlots = 256;        // textures of the texture-upload tile grid
constexpr size_t kCgRecordImageSize = 1520;

// Inclusive edges, signed 64-bit.
struct CgRect64 {
  int64_t left, top, right, bottom;
};
constexpr int64_t kCgEmptyEdge = 999999999;  // empty update rectangle: (E, E, -E, -E)

// The places inside a folder's dirty or update rectangle that changed, kept apart so that composition
// and presentation can leave out what lies between them (two sprites in opposite corners need not
// redraw the whole picture). Each rectangle lies inside the CG. Not saved: a record starts without
// them, and then the whole rectangle counts.
constexpr int kCgDirtyPartSlots = 8;
struct CgDirtyParts {
  uint8_t valid;  // 1: the rectangles hold every change that went into the rectangle they refine
  uint8_t count;
  CgRect64 rects[kCgDirtyPartSlots];
};

struct CgRecord {
  uint8_t window_mark;  // 1 while the node is a game window's root CG
  uint8_t text_mark;    // 1 while the node is the message text's layer CG
  int32_t dirty_count;
  CgRect64 update;  // area changed since the last presentation
  CgRect64 dirty;   // area to recompose next, in the CG's own pixel coordinates
  uint8_t has_dirty_rect;
  uint8_t whole_area_dirty;
  CgDirtyParts dirty_parts;     // refine `dirty`
  CgDirtyParts update_parts;    // refine `update`
  char mask_path[kCgTextSize];  // path of the rule-mask CG; empty = no mask
  int64_t ref_count;
  int64_t x, y;  // placement in the parent folder
  int32_t width, height;
  int16_t opacity;        // 0..256
  int16_t mask_level;     // 0..256
  int16_t mask_softness;  // as last set by a script
  uint8_t has_alpha;
  int8_t blend_mode;  // 0..18
  int8_t visible;
  // B, G, R, A; width * 4 * (height + 1) + 4 bytes (a spare row and a spare pixel for the kernels);
  // null until an image is loaded or pixels are allocated. Owned; a charged block (AllocCgPixels),
  // freed with FreeCgPixels.
  uint8_t* pixels;
  uint8_t needs_redraw;
  uint8_t keep_buffer;
  // kCgFrameTableSize GIF frame records, charged blocks (platform/charged_block.h; null entries
  // unused); the table itself is malloc'ed, null until a GIF is loaded.
  uint8_t** frame_table;
  uint8_t sprite_mode;  // the texture upload's grid and sprite values
  uint8_t tile_columns;
  uint8_t tile_rows;
  int32_t sprite_value1;
  int32_t sprite_value2;
  uint32_t tile_widths[32];
  uint32_t tile_heights[32];
  // Stored by the CG set command (keywords 14..27); composition does not read them.
  int64_t sprite_setting14, sprite_setting15, sprite_setting16, sprite_setting17;
  int64_t sprite_x, sprite_y;  // keywords 21 and 22, and the texture upload
  float sprite_setting18, sprite_setting19, sprite_setting20;
  int32_t sprite_setting23;  // 0..256, default 128
  int32_t sprite_setting24;  // colour 0..0x1000000, default 0x808080
  uint8_t sprite_setting25;
  char sprite_text[kCgTextSize];      // keyword 26
  int16_t sprite_setting27;           // 0..256
  void* tile_textures[kCgTileSlots];  // presentation's texture handles; released through the hook below
};

// The record of a CG-tree node (null for a null node or one without a record).
inline CgRecord* CgRecordOf(const ObjectTreeNode* node) {
  return node ? static_cast<CgRecord*>(node->payload) : nullptr;
}

// Makes a zeroed record with the defaults (visible, 1x1, opacity and mask level 256, sprite settings
// 23 = 128 and 24 = 0x808080) the node's payload, reference count 1. No pixels. 0, or 1 when the
// record cannot be allocated or the script memory budget has no room for it (error 100010, severity
// 1, raised; the node gets no record). The record's bytes are refunded when it is freed.
int CreateCgRecord(ObjectTreeNode* node);
// Null for a null node or on failure, else the node's new record.
CgRecord* NewCgRecord(ObjectTreeNode* node);
// Makes `record` the node's payload and counts the reference (nothing when either is null). 0.
int AttachCgRecord(ObjectTreeNode* node, CgRecord* record);
// Null for a null node, else attaches as AttachCgRecord and returns the record.
CgRecord* ShareCgRecord(ObjectTreeNode* node, CgRecord* record);
// Destroys one node (a CG, or a folder whose children are gone): detaches it from the window roots
// and the message text, unlinks it, drops its reference (freeing the record at 0) and frees it.
void DestroyCgNode(ObjectTreeNode* node);
// Destroys every node below `folder`, deepest first; the folder stays, empty.
void DeleteCgChildren(ObjectTreeNode* folder);
// DeleteCgChildren, then DestroyCgNode on the folder.
void DeleteCgFolder(ObjectTreeNode* folder);

// Hooks of the owners that keep pointers to CG nodes (game windows: their root CGs; the message
// text: its layer CG). DestroyCgNode calls every installed hook with the node and its record before
// unlinking it, then clears the record's window and text marks. A window hook drops every root CG
// that is this node; the message-text hook drops its layer CG when it is this node or when the
// record's text mark is set.
using CgNodeDestroyHook = void (*)(ObjectTreeNode* node, CgRecord* record);
constexpr int kCgNodeDestroyHookSlots = 4;
// Installs a hook once (installing the same one again does nothing). 0, or -1 when all slots are used.
int AddCgNodeDestroyHook(CgNodeDestroyHook hook);
// Releases one tile texture of a record that is being freed (installed by presentation).
using CgTextureReleaseHook = void (*)(void* texture);
void SetCgTextureReleaseHook(CgTextureReleaseHook hook);

// Frees a CG's pixel buffer (null: nothing) and refunds its bytes to the script memory budget. A game
// window that shows these pixels in place keeps a copy of what it showed.
void FreeCgPixels(uint8_t* pixels);

// Bytes of a pixel buffer for w x h pixels: w * 4 * (h + 1) + 4 (one spare row and one spare pixel
// that row kernels may touch). 0 when a side is below 1 or above kCgMaxSide.
size_t CgPixelBufferSize(int32_t width, int32_t height);

// Byte offset of pixel (x, y) in a buffer `width` pixels wide, and the pixel's first byte in a CG.
inline int64_t PixelOffset(int32_t width, int64_t x, int64_t y) { return (y * width + x) * 4; }
inline uint8_t* CgPixelAt(const CgRecord* r, int64_t x, int64_t y) { return r->pixels + PixelOffset(r->width, x, y); }

// The opacity a record is drawn with, held to 0..256 (scripts store any value).
inline int32_t EffectiveOpacity(const CgRecord* r) { return r->opacity < 0 ? 0 : r->opacity > 256 ? 256 : r->opacity; }

// The 1520-byte save image of a record: every field little-endian at its fixed offset, gaps and
// pointer fields zero (no address ever reaches a file).
void WriteCgRecordImage(const CgRecord* record, uint8_t out[kCgRecordImageSize]);
// Reads width and height back from a save image of `size` bytes. 0, or -1 when the image is not
// kCgRecordImageSize bytes.
int ReadCgRecordImageSize(const uint8_t* image, size_t size, int32_t* width, int32_t* height);

// Clears the hooks (tests).
void ResetCgRecordHooks();

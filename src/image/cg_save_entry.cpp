/*
 * Connects CGs to save data through a table of functions: some describe and expose a CG for
 * writing, and Restore builds a CG from a stored image and its pixels. Restore assembles a
 * complete replacement node first and only then destroys the old one, so a failure leaves the
 * existing CG in the tree.
 */
#include "image/cg_save_entry.h"

#include <cstdlib>
#include <cstring>

#include "graphics/cg_record.h"
#include "graphics/dirty_areas.h"
#include "image/image_pixel_buffer.h"
#include "script/data/save_cg_service.h"
#include "script/errors/error_report.h"
#include "script/object_tree.h"

static_assert(kSaveCgImageSize == kCgRecordImageSize, "a CG entry holds the whole record image");

namespace {

constexpr int32_t kErrNoMemory = 100010;

const CgRecord* CgOf(const ObjectTreeNode* node) { return CgRecordOf(node); }

uint64_t PixelBytes(const CgRecord* cg) {
  // An empty CG counts as 0 bytes; the product is formed in 64 bits so large sides cannot overflow
  // it.
  if (cg->width <= 0 || cg->height <= 0) return 0;
  return static_cast<uint64_t>(cg->width) * 4 * static_cast<uint64_t>(cg->height);
}

void WriteImage(const CgRecord* cg, uint8_t* image) { WriteCgRecordImage(cg, image); }

const uint8_t* Pixels(const CgRecord* cg) { return cg->pixels; }

// Returns 1 when the image is unreadable or disagrees with pixel_bytes. On success the passed node
// no longer exists, so callers must not keep using that pointer.
int Restore(ObjectTreeNode* node, const uint8_t* image, const uint8_t* saved_pixels, uint32_t pixel_bytes) {
  int32_t width = 0;
  int32_t height = 0;
  if (ReadCgRecordImageSize(image, kSaveCgImageSize, &width, &height) != 0) return 1;
  if (width <= kCgMaxSide && height <= kCgMaxSide) {
    // A side of 0 is a CG like any other (an empty one), and is restored.
    if (width < 0 || height < 0) return 1;
    if (static_cast<uint64_t>(width) * 4 * static_cast<uint64_t>(height) != pixel_bytes) return 1;
  }
  // Everything that can fail happens before the old CG goes: the pixels (a side above 8192 gives the
  // size notice and 100010 here), the new node and its record.
  uint8_t* pixels = AllocCgPixels(nullptr, width, height, nullptr);
  if (pixels == nullptr) return -1;
  std::memcpy(pixels, saved_pixels, pixel_bytes);
  // The buffer is one row and 4 bytes longer than the image, and that tail is zeroed. For 2 x 3
  // pixels the image takes 24 bytes and the buffer 36, so 12 are cleared.
  const size_t buffer_bytes = static_cast<size_t>(width) * 4 * (static_cast<size_t>(height) + 1) + 4;
  std::memset(pixels + pixel_bytes, 0, buffer_bytes - pixel_bytes);

  auto* fresh = static_cast<ObjectTreeNode*>(std::calloc(1, sizeof(ObjectTreeNode)));
  // name_length does not count the terminator, hence the extra byte.
  char* name = static_cast<char*>(std::malloc(node->name_length + 1));
  if (fresh == nullptr || name == nullptr) {
    std::free(fresh);
    std::free(name);
    FreeCgPixels(pixels);
    return RaiseError(kErrNoMemory, 1);
  }
  std::memcpy(name, node->name, node->name_length);
  name[node->name_length] = '\0';
  fresh->name = name;
  fresh->name_length = node->name_length;
  fresh->name_hash = TreeNameHash(name, node->name_length);
  CgRecord* record = NewCgRecord(fresh);
  // The pixels are not attached to the record yet, so this path has to free them separately from
  // the node.
  if (record == nullptr) {
    FreeTreeNode(fresh);
    FreeCgPixels(pixels);
    return -1;
  }
  SetCgPixels(record, pixels, width, height);

  // The parent has to be read before the node is destroyed. The old CG's area is marked dirty
  // while it is still in the tree, the new one's after insertion.
  ObjectTreeNode* parent = node->parent;
  PropagateCgDirtyRect(node);
  DestroyCgNode(node);
  InsertChildByOrderKey(parent, fresh, 1);
  PropagateCgDirtyRect(fresh);
  return 0;
}

constexpr SaveCgService kCgSaveService = {CgOf, PixelBytes, WriteImage, Pixels, Restore};

}  // namespace

void InstallCgSaveService() { SetSaveCgService(&kCgSaveService); }

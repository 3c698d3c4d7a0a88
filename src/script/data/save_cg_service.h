// The CG side of save data, which the image subsystem serves: save data stores and restores CGs
// without knowing their records. Images install the service at start-up; without it (the runtime
// tested alone) no node has a CG, so CG entries are neither made nor restored.
#pragma once
#include <cstdint>

struct CgRecord;
struct ObjectTreeNode;

// The size of a CG's record image in a CG entry, fixed by the file format.
constexpr uint32_t kSaveCgImageSize = 1520;

struct SaveCgService {
  // The CG record of a CG-tree node, or null.
  const CgRecord* (*cg_of)(const ObjectTreeNode* node);
  // Bytes of the CG's pixels (4 * width * height; 0 for an empty size).
  uint64_t (*pixel_bytes)(const CgRecord* cg);
  // Writes the CG's record image (kSaveCgImageSize bytes) into `image`.
  void (*write_image)(const CgRecord* cg, uint8_t* image);
  // The CG's pixels, or null when it has no pixel buffer.
  const uint8_t* (*pixels)(const CgRecord* cg);
  // Replaces CG node `node` by a fresh CG of the saved record image and pixels, and marks both
  // places dirty. 0; -1 after a reported error; 1 when the image or the pixel count does not make a
  // CG (the entry is damaged). Nothing changes unless it returns 0.
  int (*restore)(ObjectTreeNode* node, const uint8_t* image, const uint8_t* pixels, uint32_t pixel_bytes);
};

extern SaveCgService SaveCgServiceInUse;

// Installs `service` (null: no CGs).
void SetSaveCgService(const SaveCgService* service);

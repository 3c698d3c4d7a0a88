/*
 * Holds the service in use and starts it with do-nothing functions, so its pointers can be called
 * before anything is installed.
 */
#include "script/data/save_cg_service.h"

namespace {

const CgRecord* NoCg(const ObjectTreeNode*) { return nullptr; }
uint64_t NoPixelBytes(const CgRecord*) { return 0; }
void NoImage(const CgRecord*, uint8_t*) {}
const uint8_t* NoPixels(const CgRecord*) { return nullptr; }
int NoRestore(ObjectTreeNode*, const uint8_t*, const uint8_t*, uint32_t) { return 1; }

constexpr SaveCgService kNoCgs = {NoCg, NoPixelBytes, NoImage, NoPixels, NoRestore};

}  // namespace

SaveCgService SaveCgServiceInUse = kNoCgs;

// Copies the table, so `service` need not outlive the call.
void SetSaveCgService(const SaveCgService* service) { SaveCgServiceInUse = service ? *service : kNoCgs; }

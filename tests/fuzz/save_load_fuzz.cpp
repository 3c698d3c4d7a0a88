// The save-data loader over arbitrary inputs. An input that starts with "KXSD" is a file image: each
// entry read is restored into variables of each kind and into a CG. Any other input is taken as an
// inflated payload (its first byte the entry kind), so that the payload checks see every byte
// pattern without the compression in the way.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/quiet_notice.h"
#include "platform/notice.h"
#include "script/data/save_load.h"
#include "script/errors/error_report.h"
#include "script/vars/variables.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

bool Setup() {
  SetNoticeBackend(&fuzz_quiet::kQuietNotice);
  CreateVarRecordTable(1100);
  const uint32_t grid[2] = {3, 4};
  const uint32_t three[1] = {3};
  SetVariableShape(1000, kVarTypeInt, 0, nullptr);
  AllocIntArray(1000, 0);
  SetVariableShape(1001, kVarTypeInt, 2, grid);
  AllocIntArray(1001, 0);
  SetVariableShape(1002, kVarTypeString, 1, three);
  AllocStringArray(1002, "x", 1);
  SetVariableShape(1003, kVarTypeFloat, 1, three);
  AllocFloatArray(1003, 0.0);
  ResetTestCgTree(64, 64);
  AddTestCgFolder("W0", 0, 64, 64);
  AddTestCg("W0/cg", 1, 2, 2, 0);
  return true;
}

struct Target {
  uint32_t var;
  int64_t element;
  uint8_t whole;
};
constexpr Target kTargets[] = {{1000, 0, 1}, {1001, 0, 1}, {1002, 0, 1}, {1002, 2, 0}, {1003, 0, 1}, {1001, 7, 0}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  ResetErrorReporting();
  if (size < 4 || std::memcmp(data, "KXSD", 4) != 0) {
    if (size == 0) return 0;
    std::vector<uint8_t> payload(data + 1, data + size);
    const SaveEntryData entry{static_cast<uint8_t>(data[0] & 1), payload.data(), static_cast<uint32_t>(payload.size())};
    for (const Target& t : kTargets) RestoreVariableEntry(entry, t.var, t.element, t.whole);
    if (ObjectTreeNode* cg = FindTreeNode(&CgTreeRoot, "W0/cg", 0)) RestoreCgEntry(entry, cg);
    return 0;
  }
  const SaveInput in = SaveInputFromMemory(data, size);
  for (uint32_t k = 1; k <= 4; ++k) {
    SaveEntryData entry{};
    if (ReadSaveEntry(in, k, "load", "no", &entry) != 0) continue;
    for (const Target& t : kTargets) RestoreVariableEntry(entry, t.var, t.element, t.whole);
    if (ObjectTreeNode* cg = FindTreeNode(&CgTreeRoot, "W0/cg", 0)) RestoreCgEntry(entry, cg);
    std::free(entry.payload);
  }
  return 0;
}

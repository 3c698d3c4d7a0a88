// A compiler for the link's tests: it follows the plan file "kxcom.plan" in its current folder, one
// instruction a line:
//   exit_early          end before announcing anything
//   hang_before         never announce anything (runs until it is ended)
//   hang_after          announce, then never finish (runs until it is ended)
//   count N / size N    what the control block announces (defaults 0 and 0)
//   block HEX           the data block's bytes (written from offset 0)
//   result N            the result byte (default 1)
//   project PATH        the project folder written back (default: the current folder)
//   project_unended     380 bytes of project text without a NUL
//   seen PATH           writes the data block's size, as it found it, into PATH
//   link PATH           writes the control block's name it was handed into PATH
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/shared_memory.h"
#include "script/data/compiler_link.h"

namespace {

bool WriteU32(const SharedBlock& b, size_t at, uint32_t v) {
  const uint8_t x[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return WriteShared(b, at, x, 4);
}

[[noreturn]] void Hang() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

int main() {
  std::ifstream plan("kxcom.plan");
  uint32_t count = 0, size = 0, result = 1;
  std::vector<uint8_t> block;
  char cwd[4096] = {};
  if (!getcwd(cwd, sizeof cwd)) return 2;
  std::string project = cwd, seen, link_seen;
  bool unended = false, hang_after = false;
  std::string key;
  while (plan >> key) {
    if (key == "exit_early") return 0;
    if (key == "hang_before") Hang();
    if (key == "hang_after") hang_after = true;
    if (key == "count") plan >> count;
    if (key == "size") plan >> size;
    if (key == "result") plan >> result;
    if (key == "project") plan >> project;
    if (key == "project_unended") unended = true;
    if (key == "seen") plan >> seen;
    if (key == "link") plan >> link_seen;
    if (key == "block") {
      std::string hex;
      plan >> hex;
      for (size_t i = 0; i + 1 < hex.size(); i += 2)
        block.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
  }
  const char* control_name = std::getenv(kCompilerLinkEnv);
  std::string link;
  if (!control_name || !SharedBlockLink(kControlBlockName, control_name, &link)) return 2;
  if (!link_seen.empty()) std::ofstream(link_seen) << control_name;
  SharedBlock control;
  if (!OpenSharedBlock(control_name, &control)) return 2;
  WriteU32(control, kCtlFileCount, count);
  WriteU32(control, kCtlDataSize, size);
  WriteU32(control, kCtlCompilerStatus, 1);
  uint8_t x[4] = {};
  while (!ReadShared(control, kCtlEngineStatus, x, 4) || x[0] != 1) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  SharedBlock data;
  if (!OpenSharedBlock(SharedBlockName(kDataBlockName, link), &data)) return 2;
  if (!seen.empty()) std::ofstream(seen) << data.size;
  if (hang_after) Hang();
  if (!block.empty()) WriteShared(data, 0, block.data(), block.size());
  if (unended) {
    const std::string text(kCtlFolderSize, 'p');
    WriteShared(control, kCtlFolder, text.data(), text.size());
  } else {
    WriteShared(control, kCtlFolder, project.c_str(), project.size() + 1);
  }
  const uint8_t r = static_cast<uint8_t>(result);
  WriteShared(control, kCtlResult, &r, 1);
  return 0;
}

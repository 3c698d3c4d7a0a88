// Writes the compiled command table (chbin\kxc.kxb) from a command schema.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/writer/command_schema.h"

namespace kxw {

struct CommandTableOptions {
  std::vector<std::string> errno_texts;  // 37 texts; missing ones are written as "errnoN"
  std::array<uint8_t, 256> write_map{};  // SystemVarWriteMap
};

std::vector<uint8_t> CommandTableFile(const std::vector<CommandSpec>& schema, const CommandTableOptions& options = {});

}  // namespace kxw

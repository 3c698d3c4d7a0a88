// The command schema of the writer's compiler: per command slot its script name and its keywords
// (name, argument kind, check code). The command table file is written from it, and scripts name
// commands by slot and arguments by keyword id.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kxw {

// Argument kinds of a keyword.
namespace kind {
inline constexpr uint8_t kInt = 0;
inline constexpr uint8_t kString = 1;
inline constexpr uint8_t kRaw = 2;
inline constexpr uint8_t kNone = 3;  // filed only: records the handler reads itself
}  // namespace kind

// Command slots of the commands that have keywords in the default schema.
namespace cmd {
inline constexpr uint8_t kArgsOnly0 = 0;
inline constexpr uint8_t kNoEffect9 = 9;
inline constexpr uint8_t kBlockElseIf = 11;
inline constexpr uint8_t kEnd = 12;
inline constexpr uint8_t kSetCheckSwitches = 13;
inline constexpr uint8_t kArgsOnly14 = 14;
inline constexpr uint8_t kVarDeclareFloat = 20;
inline constexpr uint8_t kJump = 28;
inline constexpr uint8_t kCall = 29;
inline constexpr uint8_t kBlockBegin = 30;
inline constexpr uint8_t kBlockElse = 31;
inline constexpr uint8_t kBlockLeave = 32;
inline constexpr uint8_t kBlockRestart = 33;
inline constexpr uint8_t kBlockEnd = 34;
inline constexpr uint8_t kVarDeclareInt = 36;
inline constexpr uint8_t kLabelExists = 38;
inline constexpr uint8_t kAssign = 39;
inline constexpr uint8_t kLoopBegin = 41;
inline constexpr uint8_t kLoopBreak = 42;
inline constexpr uint8_t kLoopContinue = 43;
inline constexpr uint8_t kLoopEnd = 44;
inline constexpr uint8_t kUnassigned45 = 45;
inline constexpr uint8_t kArgsOnly52 = 52;
inline constexpr uint8_t kReturn = 62;
inline constexpr uint8_t kVarDeclareString = 75;
inline constexpr uint8_t kTimerControl = 76;
inline constexpr uint8_t kThreadStart = 77;
inline constexpr uint8_t kThreadEnd = 78;
inline constexpr uint8_t kThreadGetInfo = 79;
inline constexpr uint8_t kWait = 87;
}  // namespace cmd

struct KeywordSpec {
  std::string name;
  uint8_t kind = kind::kInt;
  uint8_t check = 0;
};

struct CommandSpec {
  std::string name;
  std::vector<KeywordSpec> keywords;  // index = keyword id
};

// All 100 slots. Slots without keywords of their own are named "cmdNN".
std::vector<CommandSpec> DefaultCommandSchema();

// Sets keyword `id` of a command, growing the list with unused keywords when needed.
void SetKeyword(CommandSpec* command, uint8_t id, KeywordSpec keyword);

}  // namespace kxw

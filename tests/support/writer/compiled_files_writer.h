// Writes the compiled data files besides scripts and the command table: the variable count
// (chbin\kxt.kxb), the script name list (chbin\kxt_list.kxb), the variable declarations
// (chbin\kxv.kxb), the engine configuration (chbin\kxcfg.kxb) and the labels (chbin\kxl.kxb).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/writer/bytecode.h"

namespace kxw {

std::vector<uint8_t> VariableCountFile(uint32_t variable_count, uint32_t value = 0, uint32_t version = 462);

struct ScriptListEntry {
  uint32_t number;
  std::string name;  // source file name, Shift-JIS
};
std::vector<uint8_t> ScriptListFile(const std::vector<ScriptListEntry>& scripts, int64_t declared_count = -1);

// One variable declaration. Types: 1 integer, 2 double, 3 string (text is string bytecode), others
// shape only.
struct VarDecl {
  int8_t scope = 1;  // 1 global, 2 one script's
  uint16_t script = 0;
  uint16_t var = 0;
  uint8_t type = 1;
  std::vector<uint32_t> dims;
  int64_t int_value = 0;
  double float_value = 0.0;
  Bytecode text;
};
std::vector<uint8_t> DeclarationFile(const std::vector<VarDecl>& decls);

struct EngineConfigSpec {
  int32_t width = 640;
  int32_t height = 480;
  uint32_t show_at_first_frame = 1;
  uint8_t image_ext_order[8] = {1, 2, 3, 4, 0, 0, 0, 0};
  uint8_t sound_ext_order[4] = {1, 2, 0, 0};
  int32_t frame_thread = 0;
  uint32_t debug = 0;
  uint32_t sound = 0;
  uint32_t resizable = 0;
  uint32_t framed = 1;
  std::string title = "Kestrix";
  int32_t title_length = -1;  // >= 0 writes this length field instead of the title's
};
std::vector<uint8_t> EngineConfigFile(const EngineConfigSpec& config);

struct LabelSpec {
  std::string name;
  uint32_t instruction = 0;
  uint16_t script = 0;
  int8_t block_depth = 0;
  int8_t loop_depth = 0;
};
// The labels in the file's order: sorted by the CRC-32 of their names (the index of a label is its
// place in this order).
std::vector<LabelSpec> SortLabels(std::vector<LabelSpec> labels);
// Writes the labels sorted, with the first-index table by the hash's top byte.
std::vector<uint8_t> LabelFile(const std::vector<LabelSpec>& labels);

}  // namespace kxw

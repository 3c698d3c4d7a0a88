// Writes compiled scripts (chbin\kxt%05d.kxb): instructions with their argument records, the data
// section of expression bytecode, the line section, all four sections scrambled with the section key.
// Blocks and loops are written structured; the writer fills in the instruction indexes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/writer/bytecode.h"
#include "support/writer/compiled_files_writer.h"

namespace kxw {

struct ArgSpec {
  uint8_t keyword = 0;
  uint8_t type = expr_type::kInt;
  uint8_t op = 0;  // assignment operator byte
  std::vector<uint8_t> code;
  bool is_index = false;  // the length field carries `index` instead of an expression
  uint32_t index = 0;
};

ArgSpec Arg(uint8_t keyword, const Bytecode& code, uint8_t type = expr_type::kInt, uint8_t op = 0);
ArgSpec IntArg(uint8_t keyword, int64_t value);
ArgSpec StrArg(uint8_t keyword, std::string_view text);  // a string literal, type 3
ArgSpec IndexArg(uint8_t keyword, uint32_t index);

struct InstructionSpec {
  uint8_t command;
  std::vector<ArgSpec> args;
  uint32_t line;
};

// Key bytes of the section scramble, most significant byte of the CRC-32 first.
void ScriptSectionKeyBytes(uint8_t key[4]);

class ScriptWriter {
 public:
  ScriptWriter(uint16_t number, std::string name);

  uint16_t number() const { return number_; }
  const std::string& name() const { return name_; }
  // Index of the next instruction.
  uint32_t Next() const { return static_cast<uint32_t>(instructions_.size()); }
  // Source line of the next instruction; later ones count on from it (default: index + 1).
  void SetLine(uint32_t line) {
    next_line_ = line;
    lines_set_ = true;
  }

  uint32_t Cmd(uint8_t command, std::vector<ArgSpec> args = {});
  // A label at the next instruction, with the block and loop depths open there.
  void Label(const std::string& name);

  void If(const Bytecode& condition, uint8_t type = expr_type::kInt);
  void ElseIf(const Bytecode& condition, uint8_t type = expr_type::kInt);
  void Else();
  void EndIf();
  void Loop(const Bytecode& count, uint8_t type = expr_type::kInt);
  void EndLoop();
  void Break(std::optional<int64_t> levels = std::nullopt);
  void Continue(std::optional<int64_t> levels = std::nullopt);
  void Leave(std::optional<int64_t> levels = std::nullopt);
  void Restart(std::optional<int64_t> levels = std::nullopt);

  void Jump(const std::string& label);
  void JumpExpr(const Bytecode& name);
  // Parameters: keywords 1..10 integer, 11..20 real (raw), 21..30 string.
  void Call(const std::string& label, std::vector<ArgSpec> params = {});
  void CallExpr(const Bytecode& name, std::vector<ArgSpec> params = {});
  // Values: keywords 0..9 integer, 10..19 real (raw), 20..29 string.
  void Return(std::vector<ArgSpec> values = {});
  // target: a variable reference (VarRef or Elem); op: the assignment operator byte.
  void Assign(const Bytecode& target, const Bytecode& value, uint8_t op = 0, uint8_t value_type = expr_type::kInt);
  void End();

  // The scrambled file image.
  std::vector<uint8_t> File() const;
  const std::vector<LabelSpec>& labels() const { return labels_; }
  std::vector<InstructionSpec>& instructions() { return instructions_; }

 private:
  struct OpenBlock {
    uint32_t begin;
    uint32_t pending_next;  // instruction whose record 1 takes the next branch, or UINT32_MAX
  };
  uint16_t number_;
  std::string name_;
  uint32_t next_line_ = 0;
  bool lines_set_ = false;
  std::vector<InstructionSpec> instructions_;
  std::vector<LabelSpec> labels_;
  std::vector<OpenBlock> blocks_;
  std::vector<uint32_t> loops_;
  void PatchNext(uint32_t target);
};

}  // namespace kxw

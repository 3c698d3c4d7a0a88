/*
 * Collects instructions in call order and turns them into a script image. A forward target is not
 * known when a block or loop opens, so its index argument starts as 0 and is filled in when the
 * branch or end is written; blocks_ and loops_ remember the instructions still waiting. File()
 * then serializes everything into four sections and scrambles them. Labels are gathered alongside
 * but do not go into the image. Blocks and loops must be closed in matching pairs, since the
 * closing calls use the innermost open one.
 */
#include "support/writer/script_writer.h"

#include "support/writer/bytes.h"

#include <cstring>

#include "script/data/crc32.h"
#include "script/data/fixed_values.h"
#include "support/writer/command_schema.h"

namespace kxw {

namespace {

// XOR undoes itself, so the same call also unscrambles. The key starts over at the beginning of
// each section.
void Scramble(uint8_t* section, size_t size, const uint8_t key[4]) {
  for (size_t i = 0; i < size; ++i) section[i] ^= key[i & 3];
}

// Needs a value in `levels`; the callers test for it first.
ArgSpec Levels(std::optional<int64_t> levels) { return IntArg(0, *levels); }

}  // namespace

ArgSpec Arg(uint8_t keyword, const Bytecode& code, uint8_t type, uint8_t op) {
  ArgSpec a;
  a.keyword = keyword;
  a.type = type;
  a.op = op;
  a.code = code.bytes();
  return a;
}

ArgSpec IntArg(uint8_t keyword, int64_t value) { return Arg(keyword, Bytecode().Int(value)); }

ArgSpec StrArg(uint8_t keyword, std::string_view text) {
  return Arg(keyword, Bytecode().Str(text), expr_type::kString);
}

ArgSpec IndexArg(uint8_t keyword, uint32_t index) {
  ArgSpec a;
  a.keyword = keyword;
  a.is_index = true;
  a.index = index;
  return a;
}

void ScriptSectionKeyBytes(uint8_t key[4]) {
  const uint32_t crc = Crc32(kScriptSectionKeyText, std::strlen(kScriptSectionKeyText));
  key[0] = static_cast<uint8_t>(crc >> 24);
  key[1] = static_cast<uint8_t>(crc >> 16);
  key[2] = static_cast<uint8_t>(crc >> 8);
  key[3] = static_cast<uint8_t>(crc);
}

ScriptWriter::ScriptWriter(uint16_t number, std::string name) : number_(number), name_(std::move(name)) {}

uint32_t ScriptWriter::Cmd(uint8_t command, std::vector<ArgSpec> args) {
  const uint32_t index = Next();
  const uint32_t line = lines_set_ ? next_line_++ : index + 1;
  instructions_.push_back(InstructionSpec{command, std::move(args), line});
  return index;
}

void ScriptWriter::Label(const std::string& name) {
  labels_.push_back(
      LabelSpec{name, Next(), number_, static_cast<int8_t>(blocks_.size()), static_cast<int8_t>(loops_.size())});
}

// Sets the next-branch index of the last condition, then marks it done so that it is not patched
// twice.
void ScriptWriter::PatchNext(uint32_t target) {
  OpenBlock& b = blocks_.back();
  if (b.pending_next != UINT32_MAX) instructions_[b.pending_next].args[1].index = target;
  b.pending_next = UINT32_MAX;
}

// Argument 1 will hold the next branch and argument 2 the block's end. For If at 0, a command at
// 1, Else at 2, a command at 3 and EndIf at 4, they become 3 and 4.
void ScriptWriter::If(const Bytecode& condition, uint8_t type) {
  const uint32_t at = Cmd(cmd::kBlockBegin, {Arg(0, condition, type), IndexArg(1, 0), IndexArg(2, 0)});
  blocks_.push_back(OpenBlock{at, at});
}

void ScriptWriter::ElseIf(const Bytecode& condition, uint8_t type) {
  // The branch before ends by going to the block's end.
  Cmd(cmd::kBlockElse);
  // Taken after kBlockElse is added, so the earlier condition points at the else-if instruction
  // itself.
  PatchNext(Next());
  const uint32_t at = Cmd(cmd::kBlockElseIf, {Arg(0, condition, type), IndexArg(1, 0)});
  blocks_.back().pending_next = at;
}

void ScriptWriter::Else() {
  Cmd(cmd::kBlockElse);
  PatchNext(Next());
}

// Fills in the end index on the opening instruction only. Without an Else, the last condition
// keeps 0 as its next branch.
void ScriptWriter::EndIf() {
  const uint32_t end = Cmd(cmd::kBlockEnd);
  instructions_[blocks_.back().begin].args[2].index = end;
  blocks_.pop_back();
}

void ScriptWriter::Loop(const Bytecode& count, uint8_t type) {
  loops_.push_back(Cmd(cmd::kLoopBegin, {Arg(0, count, type), IndexArg(1, 0)}));
}

void ScriptWriter::EndLoop() {
  const uint32_t end = Cmd(cmd::kLoopEnd);
  instructions_[loops_.back()].args[1].index = end;
  loops_.pop_back();
}

// Without `levels` the instruction has no argument at all, rather than one with a default number.
void ScriptWriter::Break(std::optional<int64_t> levels) {
  Cmd(cmd::kLoopBreak, levels ? std::vector<ArgSpec>{Levels(levels)} : std::vector<ArgSpec>{});
}
void ScriptWriter::Continue(std::optional<int64_t> levels) {
  Cmd(cmd::kLoopContinue, levels ? std::vector<ArgSpec>{Levels(levels)} : std::vector<ArgSpec>{});
}
void ScriptWriter::Leave(std::optional<int64_t> levels) {
  Cmd(cmd::kBlockLeave, levels ? std::vector<ArgSpec>{Levels(levels)} : std::vector<ArgSpec>{});
}
void ScriptWriter::Restart(std::optional<int64_t> levels) {
  Cmd(cmd::kBlockRestart, levels ? std::vector<ArgSpec>{Levels(levels)} : std::vector<ArgSpec>{});
}

void ScriptWriter::Jump(const std::string& label) { Cmd(cmd::kJump, {StrArg(0, label)}); }
void ScriptWriter::JumpExpr(const Bytecode& name) { Cmd(cmd::kJump, {Arg(0, name, expr_type::kString)}); }

void ScriptWriter::Call(const std::string& label, std::vector<ArgSpec> params) {
  // The label goes in front as record 0; the parameters keep their order and keywords.
  params.insert(params.begin(), StrArg(0, label));
  Cmd(cmd::kCall, std::move(params));
}

void ScriptWriter::CallExpr(const Bytecode& name, std::vector<ArgSpec> params) {
  params.insert(params.begin(), Arg(0, name, expr_type::kString));
  Cmd(cmd::kCall, std::move(params));
}

void ScriptWriter::Return(std::vector<ArgSpec> values) { Cmd(cmd::kReturn, std::move(values)); }

void ScriptWriter::Assign(const Bytecode& target, const Bytecode& value, uint8_t op, uint8_t value_type) {
  // The operator byte travels on the target's record, not on the value's.
  Cmd(cmd::kAssign, {Arg(0, target, expr_type::kInt, op), Arg(1, value, value_type)});
}

void ScriptWriter::End() { Cmd(cmd::kEnd); }

std::vector<uint8_t> ScriptWriter::File() const {
  std::vector<uint8_t> ins, args, data, lines;
  for (const InstructionSpec& i : instructions_) {
    Put<uint8_t>(&ins, i.command);
    Put<uint8_t>(&ins, static_cast<uint8_t>(i.args.size()));
    Put<uint16_t>(&ins, 0);
    for (const ArgSpec& a : i.args) {
      Put<uint8_t>(&args, a.keyword);
      Put<uint8_t>(&args, 0);
      Put<uint8_t>(&args, a.type);
      Put<uint8_t>(&args, a.op);
      if (a.is_index) {
        // An index takes the place of the length and adds nothing to the data section.
        Put<uint32_t>(&args, a.index);
        Put<uint32_t>(&args, 0);
      } else {
        Put<uint32_t>(&args, static_cast<uint32_t>(a.code.size()));
        // The offset has to be read before the code is appended.
        Put<uint32_t>(&args, static_cast<uint32_t>(data.size()));
        data.insert(data.end(), a.code.begin(), a.code.end());
      }
    }
    Put<uint32_t>(&lines, i.line);
  }
  uint8_t key[4];
  ScriptSectionKeyBytes(key);
  Scramble(ins.data(), ins.size(), key);
  Scramble(args.data(), args.size(), key);
  Scramble(data.data(), data.size(), key);
  Scramble(lines.data(), lines.size(), key);
  // The header is 32 bytes and stays unscrambled: 8 zero bytes, the instruction count, four
  // section sizes and a zero.
  std::vector<uint8_t> out(8, 0);
  Put<uint32_t>(&out, static_cast<uint32_t>(instructions_.size()));
  Put<uint32_t>(&out, static_cast<uint32_t>(ins.size()));
  Put<uint32_t>(&out, static_cast<uint32_t>(args.size()));
  Put<uint32_t>(&out, static_cast<uint32_t>(data.size()));
  Put<uint32_t>(&out, static_cast<uint32_t>(lines.size()));
  Put<uint32_t>(&out, 0);
  for (const auto* s : {&ins, &args, &data, &lines}) out.insert(out.end(), s->begin(), s->end());
  return out;
}

}  // namespace kxw

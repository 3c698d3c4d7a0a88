/*
 * Encodes expressions into one growing byte vector that the chained calls share. Nearly every
 * method ends in Raw, which frames an opcode with its operand length; Then is the exception and
 * copies instructions that are already framed. Nothing checks stack balance, so the caller has to
 * push operands before the operator that takes them.
 */
#include "support/writer/bytecode.h"

#include <cstring>
#include <string>

namespace kxw {

namespace {

std::vector<uint8_t> LittleEndian(uint64_t v, int bytes) {
  std::vector<uint8_t> out(bytes);
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
  return out;
}

bool IsLeadByte(uint8_t c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace

// The length field keeps the low 16 bits of the size, so an operand must not exceed 65535 bytes. A
// 3-byte operand gives the opcode, 3, 0 and then the three bytes.
Bytecode& Bytecode::Raw(uint8_t opcode, std::vector<uint8_t> operand) {
  const size_t n = operand.size();
  bytes_.push_back(opcode);
  bytes_.push_back(static_cast<uint8_t>(n));
  bytes_.push_back(static_cast<uint8_t>(n >> 8));
  bytes_.insert(bytes_.end(), operand.begin(), operand.end());
  return *this;
}

Bytecode& Bytecode::Then(const Bytecode& other) {
  bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
  return *this;
}

Bytecode& Bytecode::I8(int8_t v) { return Raw(op::kPushI8, LittleEndian(static_cast<uint8_t>(v), 1)); }
Bytecode& Bytecode::I16(int16_t v) { return Raw(op::kPushI16, LittleEndian(static_cast<uint16_t>(v), 2)); }
Bytecode& Bytecode::I32(int32_t v) { return Raw(op::kPushI32, LittleEndian(static_cast<uint32_t>(v), 4)); }
Bytecode& Bytecode::I64(int64_t v) { return Raw(op::kPushI64, LittleEndian(static_cast<uint64_t>(v), 8)); }

// Both ends of each range are included: 127 becomes an I8, 128 an I16 and 40000 an I32, being
// above 32767.
Bytecode& Bytecode::Int(int64_t v) {
  if (v >= INT8_MIN && v <= INT8_MAX) return I8(static_cast<int8_t>(v));
  if (v >= INT16_MIN && v <= INT16_MAX) return I16(static_cast<int16_t>(v));
  if (v >= INT32_MIN && v <= INT32_MAX) return I32(static_cast<int32_t>(v));
  return I64(v);
}

// Copying the bits instead of converting the value keeps negative zero and NaN patterns exact.
Bytecode& Bytecode::F64(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return Raw(op::kPushF64, LittleEndian(bits, 8));
}

Bytecode& Bytecode::Str(std::string_view text) {
  char delimiter = '"';
  // The first candidate missing from the text wins, so a text holding a double quote but no
  // apostrophe is delimited by apostrophes.
  for (const char candidate : {'"', '\'', '`', '|', '#', '~'}) {
    if (text.find(candidate) == std::string_view::npos) {
      delimiter = candidate;
      break;
    }
  }
  std::string body;
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    // The second byte of a pair can equal a backslash (0x5C), and escaping it would break the
    // character: 0x83 0x5C stays two bytes. A lead byte at the very end has no partner and is
    // copied alone by the last branch.
    if (IsLeadByte(c) && i + 1 < text.size()) {
      body += text[i];
      body += text[++i];
    } else if (c == '\\') {
      body += "\\\\";
    } else if (c == '\n') {
      body += "\\n";
    } else if (c == '\t') {
      body += "\\t";
    } else {
      body += text[i];
    }
  }
  return StrRaw(body, delimiter);
}

Bytecode& Bytecode::StrRaw(std::string_view body, char delimiter) {
  std::vector<uint8_t> operand;
  operand.push_back(static_cast<uint8_t>(delimiter));
  operand.insert(operand.end(), body.begin(), body.end());
  operand.push_back(static_cast<uint8_t>(delimiter));
  return Raw(op::kString, std::move(operand));
}

// The marker comes first, then the id with its low byte leading: id 1000 (0x03E8) with marker 0
// gives 00 E8 03.
static std::vector<uint8_t> VarOperand(uint16_t id, uint8_t marker) {
  return {marker, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
}

Bytecode& Bytecode::Var(uint16_t id, uint8_t marker) { return Raw(op::kPushVar, VarOperand(id, marker)); }
Bytecode& Bytecode::VarRef(uint16_t id, uint8_t marker) { return Raw(op::kVarRef, VarOperand(id, marker)); }
Bytecode& Bytecode::ArrayBegin(uint16_t id, uint8_t marker) { return Raw(op::kArrayBegin, VarOperand(id, marker)); }
Bytecode& Bytecode::SubscriptEnd() { return Raw(op::kSubscriptEnd); }

// No separator goes between the indices. For the indices 1 and 2 the opcodes are 0x56, 0x42, 0x42,
// 0x29.
Bytecode& Bytecode::Elem(uint16_t id, std::initializer_list<Bytecode> indices) {
  ArrayBegin(id);
  for (const Bytecode& index : indices) Then(index);
  return SubscriptEnd();
}

Bytecode& Bytecode::Add() { return Raw(op::kAdd); }
Bytecode& Bytecode::Sub() { return Raw(op::kSub); }
Bytecode& Bytecode::Mul() { return Raw(op::kMul); }
Bytecode& Bytecode::Div() { return Raw(op::kDiv); }
Bytecode& Bytecode::Mod() { return Raw(op::kMod); }
Bytecode& Bytecode::Eq() { return Raw(op::kEqual); }
Bytecode& Bytecode::Ne() { return Raw(op::kNotEqual); }
Bytecode& Bytecode::Lt() { return Raw(op::kLess); }
Bytecode& Bytecode::Gt() { return Raw(op::kGreater); }
Bytecode& Bytecode::Le() { return Raw(op::kLessEqual); }
Bytecode& Bytecode::Ge() { return Raw(op::kGreaterEqual); }
Bytecode& Bytecode::BitAnd() { return Raw(op::kBitAnd); }
Bytecode& Bytecode::BitOr() { return Raw(op::kBitOr); }
Bytecode& Bytecode::BitXor() { return Raw(op::kBitXor); }
Bytecode& Bytecode::And() { return Raw(op::kLogicalAnd); }
Bytecode& Bytecode::Or() { return Raw(op::kLogicalOr); }
Bytecode& Bytecode::Neg() { return Raw(op::kNegate); }
Bytecode& Bytecode::ToNumber() { return Raw(op::kToNumber); }
Bytecode& Bytecode::ToString() { return Raw(op::kToString); }
Bytecode& Bytecode::Comma() { return Raw(op::kComma); }

Bytecode DeclScalar(uint16_t id) { return Bytecode().Var(id); }

// Each size is a literal of the smallest fitting width, so sizes 10 and 300 give an I8 and an I16
// between the array opcodes.
Bytecode DeclArray(uint16_t id, std::initializer_list<int64_t> sizes) {
  Bytecode b;
  b.ArrayBegin(id);
  for (const int64_t size : sizes) b.Int(size);
  return b.SubscriptEnd();
}

}  // namespace kxw

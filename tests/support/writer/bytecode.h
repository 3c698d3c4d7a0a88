// Builds expression bytecode as the script compiler would emit it: each instruction is an opcode
// byte, a 16-bit little-endian operand length and the operand. Calls chain in postfix order:
//   kxw::Bytecode().Int(7).Int(2).Div()        7 / 2
//   kxw::Bytecode().Elem(1000, {kxw::Bytecode().Int(1), kxw::Bytecode().Var(1001)})   a[1, b]
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace kxw {

// Opcode bytes.
namespace op {
inline constexpr uint8_t kNotEqual = 0x21;
inline constexpr uint8_t kMod = 0x25;
inline constexpr uint8_t kLogicalAnd = 0x26;
inline constexpr uint8_t kSubscriptEnd = 0x29;
inline constexpr uint8_t kMul = 0x2A;
inline constexpr uint8_t kAdd = 0x2B;
inline constexpr uint8_t kComma = 0x2C;
inline constexpr uint8_t kSub = 0x2D;
inline constexpr uint8_t kDiv = 0x2F;
inline constexpr uint8_t kLess = 0x3C;
inline constexpr uint8_t kEqual = 0x3D;
inline constexpr uint8_t kGreater = 0x3E;
inline constexpr uint8_t kBitAnd = 0x41;
inline constexpr uint8_t kPushI8 = 0x42;
inline constexpr uint8_t kPushF64 = 0x46;
inline constexpr uint8_t kPushVar = 0x48;
inline constexpr uint8_t kPushI32 = 0x49;
inline constexpr uint8_t kPushI64 = 0x4C;
inline constexpr uint8_t kString = 0x4D;
inline constexpr uint8_t kBitOr = 0x4F;
inline constexpr uint8_t kNegate = 0x52;
inline constexpr uint8_t kLessEqual = 0x53;
inline constexpr uint8_t kArrayBegin = 0x56;
inline constexpr uint8_t kPushI16 = 0x57;
inline constexpr uint8_t kGreaterEqual = 0x5A;
inline constexpr uint8_t kBitXor = 0x5E;
inline constexpr uint8_t kToNumber = 0x69;
inline constexpr uint8_t kToString = 0x73;
inline constexpr uint8_t kVarRef = 0x76;
inline constexpr uint8_t kLogicalOr = 0x7C;
}  // namespace op

// The expression types of an argument record: which evaluator runs the bytecode.
namespace expr_type {
inline constexpr uint8_t kInt = 1;          // integer arithmetic
inline constexpr uint8_t kFloat = 2;        // double arithmetic
inline constexpr uint8_t kString = 3;       // string result, integer arithmetic
inline constexpr uint8_t kStringFloat = 4;  // string result, double arithmetic
}  // namespace expr_type

class Bytecode {
 public:
  // Any instruction, with its operand as given (the length field is the operand's size).
  Bytecode& Raw(uint8_t opcode, std::vector<uint8_t> operand = {});
  // Appends another expression's instructions.
  Bytecode& Then(const Bytecode& other);

  // Integer literals of a fixed width, and Int choosing the smallest width that holds the value.
  Bytecode& I8(int8_t v);
  Bytecode& I16(int16_t v);
  Bytecode& I32(int32_t v);
  Bytecode& I64(int64_t v);
  Bytecode& Int(int64_t v);
  Bytecode& F64(double v);
  // A string literal whose value is `text`: backslashes, line feeds and tabs are escaped and a
  // delimiter that the text does not hold is chosen. Bytes after a lead byte are copied as they are.
  Bytecode& Str(std::string_view text);
  // A literal written exactly: delimiter, the given bytes (escapes and all), delimiter.
  Bytecode& StrRaw(std::string_view body, char delimiter = '"');

  Bytecode& Var(uint16_t id, uint8_t marker = 0);         // 0x48: element 0 of a variable
  Bytecode& VarRef(uint16_t id, uint8_t marker = 0);      // 0x76: a reference, pushes 0
  Bytecode& ArrayBegin(uint16_t id, uint8_t marker = 0);  // 0x56
  Bytecode& SubscriptEnd();                               // 0x29
  // id[i0, i1, ...]: 0x56, each index expression, 0x29.
  Bytecode& Elem(uint16_t id, std::initializer_list<Bytecode> indices);

  Bytecode& Add();
  Bytecode& Sub();
  Bytecode& Mul();
  Bytecode& Div();
  Bytecode& Mod();
  Bytecode& Eq();
  Bytecode& Ne();
  Bytecode& Lt();
  Bytecode& Gt();
  Bytecode& Le();
  Bytecode& Ge();
  Bytecode& BitAnd();
  Bytecode& BitOr();
  Bytecode& BitXor();
  Bytecode& And();
  Bytecode& Or();
  Bytecode& Neg();
  Bytecode& ToNumber();
  Bytecode& ToString();
  Bytecode& Comma();

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  const uint8_t* data() const { return bytes_.data(); }
  uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
};

// A scalar declaration's name expression (0x48 id) and an array's (0x56 id, sizes, 0x29).
Bytecode DeclScalar(uint16_t id);
Bytecode DeclArray(uint16_t id, std::initializer_list<int64_t> sizes);

}  // namespace kxw

// Variable records: element counts, allocators, resizing, element readers and writers.
#include <cstring>
#include <limits>
#include <string>

#include "script/expr/expr_test_support.h"

namespace {

using VariablesTest = ExprTest;

// Sets the type and sizes only; storage comes from a later allocation. A failed ASSERT here leaves
// this helper, not the calling test.
void Shape(uint32_t id, std::vector<uint32_t> dims) {
  ASSERT_EQ(SetVariableShape(id, kVarTypeInt, static_cast<uint8_t>(dims.size()), dims.data()), 0);
}

TEST_F(VariablesTest, ElementCountLimits) {
  // 2000 times 2000 is exactly the 4000000 elements allowed; the first case below, 2000 by 2001,
  // is already over.
  Shape(1000, {2000, 2000});
  EXPECT_EQ(AllocIntArray(1000, 7), 0);
  EXPECT_EQ(GetVarRecord(1000)->element_count, 4000000);
  EXPECT_EQ(GetIntegerElement(1000, 3999999), 7);
  EXPECT_EQ(TakeError(), 0);

  struct Case {
    std::vector<uint32_t> dims;
    int32_t error;
  };
  // A size that is zero, or negative when read as signed, gives 101110; too many elements give
  // 101100. Each size has to be checked on its own, since -2 times -3 would pass as 6, and the
  // product has to be checked before it can wrap.
  const Case cases[] = {
      {{2000, 2001}, 101100},
      {{0}, 101110},
      {{5, 0}, 101110},
      {{static_cast<uint32_t>(-2), static_cast<uint32_t>(-3)}, 101110},  // positive product, negative sizes
      {{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, 101100},
      {{65536, 65536, 65536, 65536}, 101100},  // 2^64 wraps to 0 if multiplied blindly
      {{4000001}, 101100},
  };
  for (const Case& c : cases) {
    // Setting the shape accepts these sizes; they are refused only when the element count is
    // computed.
    Shape(1001, c.dims);
    EXPECT_EQ(ComputeElementCount(1001), -1);
    EXPECT_EQ(TakeError(), c.error);
    // A failed declaration leaves the variable without storage: nothing reads past it.
    DeclareInt(1002, {3}, 9);
    // Variable 1002 still holds three nines when its shape changes. The failed allocation must
    // drop them, so element 0 reads 0 and a write returns -1.
    Shape(1002, c.dims);
    EXPECT_EQ(AllocIntArray(1002, 1), -1);
    EXPECT_EQ(TakeError(), c.error);
    EXPECT_EQ(GetVarRecord(1002)->element_count, 0);
    EXPECT_EQ(GetIntegerElement(1002, 0), 0);
    EXPECT_EQ(SetArrayElementInt(1002, 0, 5), -1);
    I(kxw::Bytecode().Elem(1002, {kxw::Bytecode().Int(0)}));
    // Clears whatever the expression reported, so that it cannot show up in the next case's check.
    TakeError();
  }
  // Eight dimensions are the most accepted, as the long case above uses; nine are refused before
  // the null size pointer matters.
  EXPECT_EQ(SetVariableShape(1000, kVarTypeInt, 9, nullptr), -1);
  EXPECT_EQ(SetVariableShape(1100, kVarTypeInt, 0, nullptr), -1);
}

TEST_F(VariablesTest, TableCreation) {
  EXPECT_EQ(CreateVarRecordTable(0), -2);
  EXPECT_EQ(CreateVarRecordTable(kVarMaxCount + 1), -2);
  ASSERT_EQ(CreateVarRecordTable(kVarMaxCount), 0);
  // A table of the largest size has 65535 as its last id.
  EXPECT_NE(GetVarRecord(65535), nullptr);
  EXPECT_EQ(GetVarRecord(65535)->type, kVarTypeNone);
  EXPECT_EQ(GetVarRecord(65536), nullptr);
}

TEST_F(VariablesTest, StringArraysCopyTheInitialText) {
  DeclareString(1000, {3}, "abc");
  for (int e = 0; e < 3; ++e) {
    EXPECT_STREQ(GetStringElement(1000, e), "abc");
    // The capacity includes the terminating zero, so "abc" takes 4.
    EXPECT_EQ(GetVarRecord(1000)->capacities[e], 4);
  }
  // Each element has its own buffer; a shared one would let a write to one element change the
  // others.
  EXPECT_NE(GetStringElement(1000, 0), GetStringElement(1000, 1));
  EXPECT_EQ(GetStringElement(1000, 3), nullptr);
  EXPECT_EQ(GetStringElement(1000, -1), nullptr);
  // Only the first `length` bytes are taken.
  ASSERT_EQ(AllocStringArray(1000, "abcdef", 2), 0);
  EXPECT_STREQ(GetStringElement(1000, 2), "ab");
}

TEST_F(VariablesTest, RedeclaringReplacesTypeAndStorage) {
  DeclareString(1000, {4}, "x");
  DeclareInt(1000, {2, 2}, 5);
  // A reader for another type finds nothing after the redeclaration: null for text, zero for
  // numbers.
  EXPECT_EQ(GetStringElement(1000, 0), nullptr);
  EXPECT_EQ(GetIntegerElement(1000, 3), 5);
  DeclareFloat(1000, {}, 1.5);
  EXPECT_EQ(GetIntegerElement(1000, 0), 0);
  EXPECT_EQ(GetFloatElement(1000, 0), 1.5);
  EXPECT_EQ(GetVarRecord(1000)->dim_count, 0);
  // A scalar has no dimensions, so the 2 of the earlier array must not remain.
  EXPECT_EQ(GetVarRecord(1000)->dims[0], 0u);
  EXPECT_EQ(TakeError(), 0);
}

TEST_F(VariablesTest, NumericWriters) {
  DeclareInt(1000, {3}, 0);
  DeclareFloat(1001, {3}, 0.0);
  DeclareString(1002, {3}, "");
  // Outside the variable: -1, silently, nothing stored.
  for (int64_t e : {int64_t{-1}, int64_t{3}, std::numeric_limits<int64_t>::min()}) {
    EXPECT_EQ(SetArrayElementInt(1000, e, 1), -1);
    EXPECT_EQ(SetArrayElementFloat(1001, e, 1.0), -1);
  }
  EXPECT_EQ(SetArrayElementInt(1100, 0, 1), -1);
  EXPECT_EQ(TakeError(), 0);

  // A double stored in an integer element is truncated toward zero, and one out of range becomes
  // INT64_MIN.
  EXPECT_EQ(SetArrayElementFloat(1000, 0, 2.99), 0);
  EXPECT_EQ(SetArrayElementFloat(1000, 1, -2.99), 0);
  EXPECT_EQ(SetArrayElementFloat(1000, 2, 1e300), 0);
  EXPECT_EQ(GetIntegerElement(1000, 0), 2);
  EXPECT_EQ(GetIntegerElement(1000, 1), -2);
  EXPECT_EQ(GetIntegerElement(1000, 2), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(SetArrayElementInt(1001, 1, -9), 0);
  EXPECT_EQ(GetFloatElement(1001, 1), -9.0);
  EXPECT_EQ(TakeError(), 0);

  // A number into a string or undeclared variable: 101140, result 0.
  EXPECT_EQ(SetArrayElementInt(1002, 0, 1), 0);
  EXPECT_EQ(TakeError(), 101140);
  EXPECT_EQ(SetArrayElementFloat(1002, 0, 1.0), 0);
  EXPECT_EQ(TakeError(), 101140);
  EXPECT_STREQ(GetStringElement(1002, 0), "");
  EXPECT_EQ(GetIntegerElement(1002, 0), 0);
  // The readers do not convert as the writers do: integer element 0 holds 2, yet the double reader
  // returns 0.0.
  EXPECT_EQ(GetFloatElement(1000, 0), 0.0);
}

TEST_F(VariablesTest, StringWriters) {
  DeclareString(1000, {2}, "abc");
  EXPECT_EQ(StoreStringElement(1000, 0, "0123456789"), 0);
  EXPECT_STREQ(GetStringElement(1000, 0), "0123456789");
  EXPECT_EQ(GetVarRecord(1000)->capacities[0], 11);
  // Shorter texts reuse the buffer.
  EXPECT_EQ(StoreStringElement(1000, 0, "xy"), 0);
  EXPECT_EQ(GetVarRecord(1000)->capacities[0], 11);
  EXPECT_STREQ(GetStringElement(1000, 0), "xy");
  // Exactly `length` bytes, even from the element's own text.
  EXPECT_EQ(StoreStringValue(1000, 1, GetStringElement(1000, 1) + 1, 1), 0);
  EXPECT_STREQ(GetStringElement(1000, 1), "b");
  const std::string longer = std::string(GetStringElement(1000, 0)) + "0123456789";
  // Twelve characters need 13 bytes, more than the 11 the buffer has, so it must grow. The next
  // call then stores the text onto itself.
  EXPECT_EQ(StoreStringValue(1000, 0, longer.c_str(), static_cast<uint32_t>(longer.size())), 0);
  EXPECT_EQ(StoreStringValue(1000, 0, GetStringElement(1000, 0), 12), 0);
  EXPECT_STREQ(GetStringElement(1000, 0), "xy0123456789");
  EXPECT_EQ(StoreStringElement(1000, 2, "x"), -1);
  EXPECT_EQ(TakeError(), 0);

  // Texts beyond the 16-bit capacity are cut, never inside a two-byte character.
  std::string huge = std::string(65533, 'a') + "\x82\xa0" + "tail";
  // At most 65534 bytes of text fit beside the terminator. The first byte of the pair would be
  // number 65534 and its second would not fit, so both are dropped and the capacity is 65534.
  EXPECT_EQ(StoreStringElement(1000, 1, huge.c_str()), 0);
  EXPECT_EQ(std::strlen(GetStringElement(1000, 1)), 65533u);
  EXPECT_EQ(GetVarRecord(1000)->capacities[1], 65534);
  huge = std::string(70000, 'b');
  EXPECT_EQ(StoreStringElement(1000, 1, huge.c_str()), 0);
  // Single-byte text can fill the whole space: 65534 bytes plus the terminator make 65535.
  EXPECT_EQ(std::strlen(GetStringElement(1000, 1)), 65534u);
  EXPECT_EQ(GetVarRecord(1000)->capacities[1], 65535);

  DeclareInt(1001, {}, 0);
  // Text into a number raises the same 101140 as a number into text, but returns -1 where the
  // numeric writers return 0.
  EXPECT_EQ(StoreStringElement(1001, 0, "x"), -1);
  EXPECT_EQ(TakeError(), 101140);
  EXPECT_EQ(StoreStringValue(1050, 0, "x", 1), -1);  // undeclared: no elements
  EXPECT_EQ(GetStringElement(1001, 0), nullptr);
}

TEST_F(VariablesTest, Resizing) {
  DeclareString(1000, {3}, "");
  for (int e = 0; e < 3; ++e) StoreStringElement(1000, e, std::string(1, static_cast<char>('a' + e)).c_str());
  // Kept to show that resizing moves the buffer pointers rather than copying the texts.
  const char* second = GetStringElement(1000, 1);
  ASSERT_EQ(ReallocVariableStorage(1000, 5), 0);
  EXPECT_EQ(GetStringElement(1000, 1), second);  // texts move over unchanged
  EXPECT_STREQ(GetStringElement(1000, 2), "c");
  EXPECT_STREQ(GetStringElement(1000, 4), "");
  // Added string elements get a buffer of their own, holding just the terminator.
  EXPECT_EQ(GetVarRecord(1000)->capacities[4], 1);
  EXPECT_EQ(GetVarRecord(1000)->dims[0], 5u);
  ASSERT_EQ(ReallocVariableStorage(1000, 2), 0);
  EXPECT_STREQ(GetStringElement(1000, 0), "a");
  EXPECT_STREQ(GetStringElement(1000, 1), "b");
  EXPECT_EQ(GetStringElement(1000, 2), nullptr);
  EXPECT_EQ(GetVarRecord(1000)->element_count, 2);

  DeclareInt(1001, {2}, 7);
  ASSERT_EQ(ReallocVariableStorage(1001, 4), 0);
  EXPECT_EQ(GetIntegerElement(1001, 1), 7);
  // Added numeric elements start at zero, not at the declared initial value of 7.
  EXPECT_EQ(GetIntegerElement(1001, 3), 0);
  DeclareFloat(1002, {2}, 1.5);
  ASSERT_EQ(ReallocVariableStorage(1002, 1), 0);
  EXPECT_EQ(GetFloatElement(1002, 0), 1.5);
  EXPECT_EQ(GetFloatElement(1002, 1), 0.0);
  EXPECT_EQ(TakeError(), 0);

  EXPECT_EQ(ReallocVariableStorage(1050, 3), 0);  // type 0: unchanged
  EXPECT_EQ(GetVarRecord(1050)->element_count, 0);
  // A refused resize does not keep the old contents: the count drops to 0, and below the texts of
  // variable 1000 are gone too.
  EXPECT_EQ(ReallocVariableStorage(1001, 0), -1);
  EXPECT_EQ(TakeError(), 101110);
  EXPECT_EQ(GetVarRecord(1001)->element_count, 0);
  EXPECT_EQ(ReallocVariableStorage(1000, 4000001), -1);
  EXPECT_EQ(TakeError(), 101100);
  EXPECT_EQ(GetStringElement(1000, 0), nullptr);
}

TEST_F(VariablesTest, UpperCasing) {
  // The byte 0x61 after 0x82 is the second half of a two-byte character and must stay, although
  // alone it is the letter a. The final 0x83 has no second half, so the scan must not step over
  // the terminator.
  char text[] = "ab\x82\x61z\x83";
  ToUpperSjis(text);
  EXPECT_STREQ(text, "AB\x82\x61Z\x83");
}

}  // namespace

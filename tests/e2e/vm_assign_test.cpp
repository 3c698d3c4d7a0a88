// Whole scripts that declare variables and assign to them: every operator on every type, system
// variables through the access table, and the numbered errors of declarations and assignments.
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "e2e/vm_game_fixture.h"
#include "script/commands/system_vars_iface.h"
#include "script/vars/assign.h"

namespace {

using kxw::ArgSpec;
using kxw::Bytecode;
using kxw::ScriptWriter;
namespace cmd = kxw::cmd;
namespace et = kxw::expr_type;

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Adds to the game fixture a way to run a short script and get back its first error. The tests
// then read the variables through Int, Float, Str or GetVarRecord.
class VmAssignTest : public VmGameTest {
 protected:
  // The access table outlives a script run, so it is reset here; otherwise a table installed by
  // one test would still answer in the next, and SystemWritesAreIgnoredUntilATableIsInstalled
  // would get errors.
  void TearDown() override {
    ResetSystemVarAccess();
    VmGameTest::TearDown();
  }

  // Runs one script (declarations `decls`, body written by `body`, then the end command) and
  // returns the first error raised (0 for none). Variables stay for inspection; the notices are
  // cleared so that the next run starts clean.
  int32_t Run(std::vector<kxw::VarDecl> decls, const std::function<void(ScriptWriter&)>& body) {
    kxw::GameSpec game;
    game.decls = std::move(decls);
    const int32_t error = RunScript(std::move(game), "assign.kxs", body);
    TheFakeNotices.Take();
    return error;
  }

  // Writes a declaration as an instruction of the script, unlike `decls`, which belong to the game
  // itself. Keyword 0 carries the name and its sizes, keyword 1 the initial value; value_type is
  // the type byte of the value only.
  static void Declare(ScriptWriter& s, uint8_t command, const Bytecode& name, const Bytecode& value,
                      uint8_t value_type = et::kInt) {
    s.Cmd(command, {kxw::Arg(0, name, et::kInt), kxw::Arg(1, value, value_type)});
  }
};

Bytecode F(double v) { return Bytecode().F64(v); }
// A reference to one array element: E(1006, {1, 2}) pushes 1 and then 2 between the array begin
// and the subscript end, first dimension first.
Bytecode E(uint16_t id, std::initializer_list<int64_t> idx) {
  Bytecode b;
  b.ArrayBegin(id);
  for (int64_t i : idx) b.Int(i);
  return b.SubscriptEnd();
}

TEST_F(VmAssignTest, IntegerOperators) {
  struct Case {
    uint8_t op;
    int64_t x;
    Bytecode value;
    int64_t want;
  };
  // Each row is `x op= value`. Sums and products wrap in 64 bits, so kMax + 1 is kMin and kMax * 2
  // is -2. Division drops the fraction toward 0 and the remainder takes the sign of x. A divisor
  // of 0 leaves the target as it was, and kMin by -1, which overflows in plain C++, gives kMin
  // with remainder 0.
  const std::vector<Case> cases = {
      {kAssignSet, 7, N(-3), -3},
      {kAssignAdd, kMax, N(1), kMin},
      {kAssignSub, kMin, N(1), kMax},
      {kAssignMul, kMax, N(2), -2},
      {kAssignDiv, 7, N(2), 3},
      {kAssignDiv, 7, N(0), 7},
      {kAssignDiv, kMin, N(-1), kMin},
      {kAssignMod, 7, N(0), 7},
      {kAssignMod, -7, N(2), -1},
      {kAssignMod, kMin, N(-1), 0},
      {kAssignAnd, 12, N(10), 8},
      {kAssignOr, 12, N(10), 14},
      {kAssignXor, 12, N(10), 6},
      {kAssignSet, 7, N(7).Int(0).Div(), 0},  // the evaluator's own division by 0 gives 0
      {kAssignSet, 0, F(-2.9), -2},           // a double literal in integer arithmetic
      {kAssignSet, 0, T("0x1F").ToNumber(), 31},
      {9, 7, N(1), 7},  // an operator byte above 8 stores nothing
  };
  std::vector<kxw::VarDecl> decls;
  // Case i has variable 1000 + i to itself, so one script runs the whole table and no case can
  // disturb the result of another.
  for (size_t i = 0; i < cases.size(); ++i) decls.push_back(IntVar(static_cast<uint16_t>(1000 + i), cases[i].x));
  EXPECT_EQ(Run(decls,
                [&](ScriptWriter& s) {
                  for (size_t i = 0; i < cases.size(); ++i) {
                    s.Assign(Ref(static_cast<uint16_t>(1000 + i)), cases[i].value, cases[i].op);
                  }
                }),
            0);
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(Int(static_cast<uint32_t>(1000 + i)), cases[i].want) << "case " << i;
}

TEST_F(VmAssignTest, DoubleOperators) {
  struct Case {
    uint8_t op;
    double x;
    Bytecode value;
    uint8_t type;
    double want;
  };
  // The remainder and the bit operators work on the operands cut to integers: 7.5 % 2.0 is 7 % 2 =
  // 1, and 7.5 & 3.9 is 7 & 3 = 3. A divisor of 0.5 is cut to 0, so that target keeps its full
  // 7.5, as it does when divided by 0. The first row gives 3.5 although its type byte says
  // integer: here the target decides the arithmetic.
  const std::vector<Case> cases = {
      {kAssignSet, 0.0, N(7).Int(2).Div(), et::kInt, 3.5},  // always double arithmetic
      {kAssignAdd, 7.5, F(0.25), et::kFloat, 7.75},
      {kAssignSub, 7.5, F(0.25), et::kFloat, 7.25},
      {kAssignMul, 7.5, N(2), et::kInt, 15.0},
      {kAssignDiv, 7.5, N(2), et::kInt, 3.75},
      {kAssignDiv, 7.5, N(0), et::kInt, 7.5},
      {kAssignMod, 7.5, F(2.0), et::kFloat, 1.0},
      {kAssignMod, 7.5, F(0.5), et::kFloat, 7.5},
      {kAssignAnd, 7.5, F(3.9), et::kFloat, 3.0},
      {kAssignOr, 4.5, F(3.9), et::kFloat, 7.0},
      {kAssignXor, 7.5, F(3.9), et::kFloat, 4.0},
      {kAssignSet, 0.0, T("1.9").ToNumber(), et::kString, 1.9},
  };
  std::vector<kxw::VarDecl> decls;
  for (size_t i = 0; i < cases.size(); ++i) decls.push_back(FloatVar(static_cast<uint16_t>(1000 + i), cases[i].x));
  EXPECT_EQ(Run(decls,
                [&](ScriptWriter& s) {
                  for (size_t i = 0; i < cases.size(); ++i) {
                    s.Assign(Ref(static_cast<uint16_t>(1000 + i)), cases[i].value, cases[i].op, cases[i].type);
                  }
                }),
            0);
  // The doubles are compared exactly, without a tolerance, so a result that is off in its last bit
  // fails its case.
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(Float(static_cast<uint32_t>(1000 + i)), cases[i].want) << "case " << i;
}

TEST_F(VmAssignTest, StringOperators) {
  EXPECT_EQ(Run({StrVar(1000, "ab"), StrVar(1001, "old"), StrVar(1002, "x"), StrVar(1003), IntVar(1004, 12)},
                [](ScriptWriter& s) {
                  // Two appends in a row show that the second one starts from the stored result of
                  // the first: "ab", "abcd", "abcd!".
                  s.Assign(Ref(1000), T("cd"), kAssignAdd, et::kString);
                  s.Assign(Ref(1000), T("!"), kAssignAdd, et::kString);
                  s.Assign(Ref(1001), T("new"), kAssignSet, et::kString);
                  s.Assign(Ref(1002), N(5), kAssignSet, et::kInt);  // a number gives the empty text
                  // Numbers become text by 0x73, in double arithmetic with six decimals.
                  s.Assign(Ref(1003), V(1004).ToString().Str("/").Add().Then(F(2.5).ToString()).Add(), kAssignSet,
                           et::kStringFloat);
                }),
            0);
  EXPECT_EQ(Str(1000), "abcd!");
  EXPECT_EQ(Str(1001), "new");
  EXPECT_EQ(Str(1002), "");
  EXPECT_EQ(Str(1003), "12.000000/2.500000");
}

TEST_F(VmAssignTest, StringAppendIsBoundedToTheWorkBuffer) {
  // 4000 + 200 characters would make 4200, but the append stops at 4095, one short of 4096. So 95
  // of the 200 b's are kept, and the cut raises no error.
  const std::string long_text(4000, 'a');
  EXPECT_EQ(Run({StrVar(1000)},
                [&](ScriptWriter& s) {
                  s.Assign(Ref(1000), T(long_text), kAssignSet, et::kString);
                  s.Assign(Ref(1000), T(std::string(200, 'b')), kAssignAdd, et::kString);
                }),
            0);
  EXPECT_EQ(Str(1000), long_text + std::string(95, 'b'));
}

TEST_F(VmAssignTest, TheTargetIsTheLastReferenceBeforeTheValue) {
  // The three elements start at 0, so the 40 and 41 read at the end can only come from the
  // assignments.
  kxw::VarDecl arr = IntVar(1002, 0, {3});
  EXPECT_EQ(Run({IntVar(1000, 1), IntVar(1001, 40), arr, IntVar(1003, 2)},
                [](ScriptWriter& s) {
                  // The value reads variable 1001 after the target has been named, and that later
                  // reference must not become the target: 1000 gets 40 + 2 = 42 and 1001 stays 40
                  // for the next lines.
                  s.Assign(Ref(1000), V(1001).Int(2).Add());  // a = b + 2
                  s.Assign(E(1002, {1}), V(1001));            // arr[1] = b
                  // The subscript of the target reads variable 1003, yet the reference that counts
                  // is the finished element. With c = 2 the sum 40 + 1 goes into arr[2], and c
                  // itself must still be 2 at the end.
                  s.Assign(Bytecode().ArrayBegin(1002).Then(V(1003)).SubscriptEnd(),
                           Bytecode().Elem(1002, {N(1)}).Int(1).Add());            // arr[c] = arr[1] + 1
                  // This reads the 41 stored just before, so b becomes 40 + 41 = 81; a write to
                  // the wrong element above would show up here too.
                  s.Assign(Ref(1001), Bytecode().Elem(1002, {N(2)}), kAssignAdd);  // b += arr[2]
                }),
            0);
  EXPECT_EQ(Int(1000), 42);
  EXPECT_EQ(Int(1002, 1), 40);
  EXPECT_EQ(Int(1002, 2), 41);
  EXPECT_EQ(Int(1001), 81);
  EXPECT_EQ(Int(1003), 2);
}

// Records the writes of the assignment command to system variables; ids 0x54 and 0x57 can be written.
struct SysWrites {
  static inline std::vector<std::pair<uint32_t, int64_t>> ints;
  static inline std::vector<std::string> texts;
  // A setter returns 0 when it takes the write and -1 when it refuses the id. The assignment
  // command turns the refusal into error 101150, which AssignmentErrors checks.
  static int SetInt(uint32_t id, int64_t e, int64_t v) {
    if (id != 0x54) return -1;
    ints.emplace_back(id, v);
    return 0;
  }
  static int SetString(uint32_t id, int64_t e, const char* text, uint32_t length) {
    if (id != 0x57) return -1;
    // The text is copied by its given length, so the record does not depend on the pointer staying
    // valid after the call.
    texts.emplace_back(text, length);
    return 0;
  }
};

TEST_F(VmAssignTest, SystemVariablesTakeTheValueAsItIs) {
  // The lists are static and outlast a test, so they are emptied before the counts below are
  // checked.
  SysWrites::ints.clear();
  SysWrites::texts.clear();
  // Only the last two entries, the integer and string setters, are filled. The script below
  // assigns to system variables but does not read them.
  InstallSystemVarAccess({nullptr, nullptr, nullptr, SysWrites::SetInt, SysWrites::SetString});
  // Variable 0x54 starts at 3 so that the outcomes differ: the setter must receive the plain 5,
  // whereas applying the += would send 8.
  EXPECT_EQ(Run({IntVar(0x54, 3), StrVar(0x57), FloatVar(0x0A)},
                [](ScriptWriter& s) {
                  s.Assign(Ref(0x54), N(5), kAssignAdd);  // the operator is not applied
                  s.Assign(Ref(0x57), T("msg"), kAssignAdd, et::kString);
                  s.Assign(Ref(0x0A), F(1.5), kAssignSet, et::kFloat);  // double: nothing, no error
                }),
            0);
  ASSERT_EQ(SysWrites::ints.size(), 1u);
  EXPECT_EQ(SysWrites::ints[0], (std::pair<uint32_t, int64_t>{0x54, 5}));
  ASSERT_EQ(SysWrites::texts.size(), 1u);
  EXPECT_EQ(SysWrites::texts[0], "msg");
  // The record itself is not written.
  EXPECT_EQ(GetVarRecord(0x54)->ints[0], 3);
}

TEST_F(VmAssignTest, SystemWritesAreIgnoredUntilATableIsInstalled) {
  // The same two ids give 101150 in AssignmentErrors, where a table is installed that refuses
  // them. Without a table the writes are dropped and the script runs on with error 0.
  EXPECT_EQ(Run({IntVar(0x31, 0), StrVar(0x5A)},
                [](ScriptWriter& s) {
                  s.Assign(Ref(0x31), N(5));
                  s.Assign(Ref(0x5A), T("x"), kAssignSet, et::kString);
                }),
            0);
}

TEST_F(VmAssignTest, AssignmentErrors) {
  struct Case {
    const char* what;
    std::vector<kxw::VarDecl> decls;
    std::function<void(ScriptWriter&)> body;
    int32_t error;
  };
  // Strings accept only set and add here. Variable 1000 without a declaration gives 101140, while
  // 2001 gives 108010 because no such variable exists at all. An array of 2 has the indexes 0 and
  // 1, so index 2 is the first one outside.
  const Case cases[] = {
      {"string -=",
       {StrVar(1000, "ab")},
       [](ScriptWriter& s) { s.Assign(Ref(1000), T("x"), kAssignSub, et::kString); },
       101140},
      {"string *=",
       {StrVar(1000, "ab")},
       [](ScriptWriter& s) { s.Assign(Ref(1000), T("x"), kAssignMul, et::kString); },
       101140},
      {"undeclared", {}, [](ScriptWriter& s) { s.Assign(Ref(1000), N(1)); }, 101140},
      {"no such variable", {}, [](ScriptWriter& s) { s.Assign(Ref(2001), N(1)); }, 108010},
      {"index outside", {IntVar(1000, 0, {2})}, [](ScriptWriter& s) { s.Assign(E(1000, {2}), N(1)); }, 107010},
      {"system int not writable", {IntVar(0x31)}, [](ScriptWriter& s) { s.Assign(Ref(0x31), N(1)); }, 101150},
      {"system string not writable",
       {StrVar(0x5A)},
       [](ScriptWriter& s) { s.Assign(Ref(0x5A), T("x"), 0, et::kString); },
       101150},
      {"value type", {IntVar(1000, 4)}, [](ScriptWriter& s) { s.Assign(Ref(1000), N(1), kAssignSet, 7); }, 900030},
      {"target type",
       {IntVar(1000, 4)},
       [](ScriptWriter& s) {
         // Written with Cmd so that the target's own type byte can be 0; the "value type" case
         // before it changes the type of the value instead.
         s.Cmd(cmd::kAssign, {kxw::Arg(0, Ref(1000), 0), kxw::Arg(1, N(1))});
       },
       900030},
      {"one record", {IntVar(1000, 4)}, [](ScriptWriter& s) { s.Cmd(cmd::kAssign, {kxw::Arg(0, Ref(1000))}); }, 900000},
      {"mixed operands", {IntVar(1000, 4)}, [](ScriptWriter& s) { s.Assign(Ref(1000), T("a").Int(1).Add()); }, 160010},
      {"not a number", {IntVar(1000, 4)}, [](ScriptWriter& s) { s.Assign(Ref(1000), T("12a").ToNumber()); }, 108210},
  };
  for (const Case& c : cases) {
    // Run leaves its variables behind, so each case starts from an emptied runtime. Otherwise
    // "undeclared" could find variable 1000 from the string cases before it.
    ResetScriptRuntime();
    ResetObjectTrees();
    // The table must be in place for the two "not writable" cases: with none installed the same
    // assignments end without an error.
    InstallSystemVarAccess({nullptr, nullptr, nullptr, SysWrites::SetInt, SysWrites::SetString});
    EXPECT_EQ(Run(c.decls, c.body), c.error) << c.what;
  }
  // A failed target stores nothing.
  ResetScriptRuntime();
  ResetObjectTrees();
  // Index 5 is outside an array of 2. Both elements must keep their 4, which shows that the index
  // is not moved to a valid one, and the second assignment must not run.
  EXPECT_EQ(Run({IntVar(1000, 4, {2}), IntVar(1001, 4)},
                [](ScriptWriter& s) {
                  s.Assign(E(1000, {5}), N(1));
                  s.Assign(Ref(1001), N(1));
                }),
            107010);
  EXPECT_EQ(Int(1000, 0), 4);
  EXPECT_EQ(Int(1000, 1), 4);
  EXPECT_EQ(Int(1001), 4) << "the engine stops after the failed instruction";
}

TEST_F(VmAssignTest, Declarations) {
  EXPECT_EQ(Run({IntVar(1010, 5)},
                [](ScriptWriter& s) {
                  Declare(s, cmd::kVarDeclareInt, kxw::DeclArray(1000, {2, 3}), N(4));
                  // The smallest 64-bit integer has to pass through the declaration unchanged.
                  Declare(s, cmd::kVarDeclareInt, kxw::DeclScalar(1001), N(kMin));
                  // The float declaration takes the evaluator of the value's own type: 7 / 2 in
                  // integer arithmetic is 3.
                  Declare(s, cmd::kVarDeclareFloat, kxw::DeclScalar(1002), N(7).Int(2).Div(), et::kInt);
                  // The same expression as the line before, but with the float type byte, gives
                  // 3.5. The type byte of the value decides here, unlike in an assignment to a
                  // double.
                  Declare(s, cmd::kVarDeclareFloat, kxw::DeclArray(1003, {2}), N(7).Int(2).Div(), et::kFloat);
                  Declare(s, cmd::kVarDeclareString, kxw::DeclArray(1004, {3}), T("abc"), et::kString);
                  // Sizes from variables; the value may read the variable being declared again.
                  Declare(s, cmd::kVarDeclareInt, Bytecode().ArrayBegin(1005).Then(V(1010)).SubscriptEnd(), N(1));
                  // The order matters: the size of 1005 was read above while 1010 was still 5. Now
                  // the old 5 is read for the new value, which makes 1010 equal to 6.
                  Declare(s, cmd::kVarDeclareInt, kxw::DeclScalar(1010), V(1010).Int(1).Add());
                  // Declaring again with another type replaces the storage.
                  Declare(s, cmd::kVarDeclareString, kxw::DeclScalar(1000), T("now text"), et::kString);
                  // Only element 2 is extended, so element 0 must still read "abc"; the elements
                  // do not share one text.
                  s.Assign(E(1004, {2}), T("!"), kAssignAdd, et::kString);
                  s.Assign(E(1005, {4}), N(9));
                }),
            0);
  EXPECT_EQ(Str(1000), "now text");
  // Variable 1000 was a 2 by 3 integer array at the start of the script, and no dimension of it
  // may be left on the string scalar.
  EXPECT_EQ(GetVarRecord(1000)->dim_count, 0);
  EXPECT_EQ(Int(1001), kMin);
  EXPECT_EQ(Float(1002), 3.0);
  EXPECT_EQ(Float(1003, 1), 3.5);
  EXPECT_EQ(Str(1004, 0), "abc");
  EXPECT_EQ(Str(1004, 2), "abc!");
  // The capacity of 4 is the three characters of "abc" plus one.
  EXPECT_EQ(GetVarRecord(1004)->capacities[0], 4);
  EXPECT_EQ(GetVarRecord(1005)->element_count, 5);
  EXPECT_EQ(Int(1005, 4), 9);
  EXPECT_EQ(Int(1005, 3), 1);
  EXPECT_EQ(Int(1010), 6);
}

// The new sizes are stored before the initial value is evaluated: a value that reads the variable
// being declared indexes it through the new sizes, bounded by the old element count.
TEST_F(VmAssignTest, DeclarationValueReadsThroughTheNewSizes) {
  EXPECT_EQ(Run({},
                [](ScriptWriter& s) {
                  // The last index runs fastest: (1, 2) under sizes (2, 3) is 1 * 3 + 2 = 5, and
                  // (2, 1) under sizes (3, 2) is 2 * 2 + 1 = 5. Both name the same stored number,
                  // the 42.
                  Declare(s, cmd::kVarDeclareInt, kxw::DeclArray(1006, {2, 3}), N(7));
                  s.Assign(E(1006, {1, 2}), N(42));  // flat element 5
                  // (2, 1) is outside the old sizes (2, 3) but is flat element 5 under (3, 2).
                  Declare(s, cmd::kVarDeclareInt, kxw::DeclArray(1006, {3, 2}), E(1006, {2, 1}));
                  Declare(s, cmd::kVarDeclareInt, kxw::DeclArray(1007, {5}), N(3));
                  // Element 7 fits the new size 10 but not the old count 5: it reads 0.
                  Declare(s, cmd::kVarDeclareInt, kxw::DeclArray(1007, {10}), E(1007, {7}).Int(1).Add());
                }),
            0);
  // The first and last elements are both 42, so the value read from the old storage has filled the
  // whole new array.
  EXPECT_EQ(Int(1006, 0), 42);
  EXPECT_EQ(Int(1006, 5), 42);
  EXPECT_EQ(GetVarRecord(1006)->element_count, 6);
  // The read outside the old count gives 0 and no error, so the elements become 0 + 1 = 1; reading
  // an old element would have given 3 + 1 = 4.
  EXPECT_EQ(Int(1007, 9), 1);
}

TEST_F(VmAssignTest, DeclarationErrors) {
  struct Case {
    const char* what;
    Bytecode name;
    int32_t error;
  };
  // 2000 * 2001 is 4,002,000 elements, too many, while the 4,000,000 at the end of this test are
  // accepted. The sizes -2 and -3 multiply to a harmless 6, so the sizes must be checked one by
  // one and not only by their product. N(5) is a plain number and leaves no reference to declare.
  const Case cases[] = {
      {"too many elements", kxw::DeclArray(1000, {2000, 2001}), 101100},
      {"size 0", kxw::DeclArray(1000, {0}), 101110},
      {"negative sizes", kxw::DeclArray(1000, {-2, -3}), 101110},
      {"no such variable", kxw::DeclScalar(2001), 108010},
      {"names nothing", N(5), 108010},
  };
  for (const Case& c : cases) {
    ResetScriptRuntime();
    ResetObjectTrees();
    EXPECT_EQ(Run({}, [&](ScriptWriter& s) { Declare(s, cmd::kVarDeclareInt, c.name, N(1)); }), c.error) << c.what;
    // A refused declaration must not leave its initial value 1 behind in variable 1000.
    EXPECT_EQ(GetIntegerElement(1000, 0), 0) << c.what;
  }
  ResetScriptRuntime();
  ResetObjectTrees();
  EXPECT_EQ(Run({},
                [&](ScriptWriter& s) {
                  Declare(s, cmd::kVarDeclareInt, kxw::DeclArray(1000, {2000, 2000}), N(3));
                }),
            0);
  // The largest accepted array is filled to its end: the last of 4,000,000 elements has index
  // 3,999,999.
  EXPECT_EQ(Int(1000, 3999999), 3);
}

}  // namespace

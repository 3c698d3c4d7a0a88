// Expressions that run as compiled code after their first evaluation: when a variable they read is
// redeclared, resized or reloaded between two evaluations of the same instruction, the second
// evaluation gives what the interpreter gives on the changed variable, value and error alike.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/runtime_test_support.h"
#include "script/expr/expr_eval.h"

namespace {

using kxw::Bytecode;
using kxw::ScriptWriter;
namespace cmd = kxw::cmd;
namespace et = kxw::expr_type;
namespace kw = kxw::kw;

constexpr uint16_t kX = 1000, kA = 1001, kOut = 1010, kK = 1011, kY = 1012;
constexpr uint8_t kInt = 1;

Bytecode E(uint16_t id, const Bytecode& index) {
  Bytecode b;
  b.ArrayBegin(id);
  b.Then(index);
  return b.SubscriptEnd();
}

class VmCompiledGuardTest : public RuntimeGameTest {
 protected:
  // loop 2 { k += 1; out[k] = expr; if k == 1 { change } }: the first evaluation compiles the
  // expression, the second runs after the change. The first error raised (0 for none).
  int32_t RunTwice(const Bytecode& expr, const std::function<void(ScriptWriter&)>& change) {
    return Run({Decl(kX, kInt, {}, 7), Decl(kA, kInt, {3}, 5), Decl(kOut, kInt, {3}), Decl(kK, kInt, {})},
               [&](ScriptWriter& s) {
                 s.Loop(N(2));
                 s.Assign(Ref(kK), N(1), 1);
                 s.Assign(E(kOut, V(kK)), expr);
                 s.If(V(kK).Int(1).Eq());
                 change(s);
                 s.EndIf();
                 s.EndLoop();
               });
  }

  // As RunTwice, with the value assigned to the integer scalar y first (the scalar assignment's own
  // path), then copied into out[k].
  int32_t RunTwiceIntoScalar(const Bytecode& expr, const std::function<void(ScriptWriter&)>& change) {
    return Run(
        {Decl(kX, kInt, {}, 7), Decl(kA, kInt, {3}, 5), Decl(kOut, kInt, {3}), Decl(kK, kInt, {}), Decl(kY, kInt, {})},
        [&](ScriptWriter& s) {
          s.Loop(N(2));
          s.Assign(Ref(kK), N(1), 1);
          s.Assign(Ref(kY), expr);
          s.Assign(E(kOut, V(kK)), V(kY));
          s.If(V(kK).Int(1).Eq());
          change(s);
          s.EndIf();
          s.EndLoop();
        });
  }

  // The interpreter on the variables as the run left them: value and first error.
  static std::pair<int64_t, int32_t> Interpret(const Bytecode& expr) {
    const int64_t v = EvalExprInt(expr.data(), expr.size());
    return {v, TakeError()};
  }

  static void Declare(ScriptWriter& s, uint8_t command, const Bytecode& name, const Bytecode& value,
                      uint8_t value_type = et::kInt) {
    s.Cmd(command, {kxw::Arg(0, name, et::kInt), kxw::Arg(1, value, value_type)});
  }
  static void Resize(ScriptWriter& s, int64_t n) {
    s.Cmd(cmd::kArrayEdit, {kxw::Arg(kw::kArrA, Ref(kA)), kxw::Arg(kw::kArrResize, N(n), et::kInt, 0)});
  }
};

TEST_F(VmCompiledGuardTest, ChangedVariablesReadAsTheInterpreterReadsThem) {
  struct Case {
    const char* name;
    Bytecode expr;
    std::function<void(ScriptWriter&)> change;
    int64_t first;
  };
  const std::vector<Case> cases = {
      {"scalar redeclared with a new value", V(kX).Int(1).Add(),
       [](ScriptWriter& s) { Declare(s, cmd::kVarDeclareInt, kxw::DeclScalar(kX), N(40)); }, 8},
      {"scalar redeclared as a double", V(kX).Int(1).Add(),
       [](ScriptWriter& s) { Declare(s, cmd::kVarDeclareFloat, kxw::DeclScalar(kX), Bytecode().F64(2.9), et::kFloat); },
       8},
      {"scalar redeclared as a string", V(kX).Int(1).Add(),
       [](ScriptWriter& s) { Declare(s, cmd::kVarDeclareString, kxw::DeclScalar(kX), T("ab"), et::kString); }, 8},
      {"scalar redeclared as an array", V(kX).Int(3).Mul().Int(1).Sub(),
       [](ScriptWriter& s) { Declare(s, cmd::kVarDeclareInt, kxw::DeclArray(kX, {4}), N(9)); }, 20},
      {"scalar alone, redeclared as a double", V(kX),
       [](ScriptWriter& s) {
         Declare(s, cmd::kVarDeclareFloat, kxw::DeclScalar(kX), Bytecode().F64(-2.9), et::kFloat);
       },
       7},
      {"element of an array resized smaller", E(kA, N(2)).Int(2).Mul(), [](ScriptWriter& s) { Resize(s, 2); }, 10},
      {"element of an array resized larger", E(kA, N(2)).Int(2).Mul(), [](ScriptWriter& s) { Resize(s, 5); }, 10},
      {"element indexed by a redeclared scalar", E(kA, V(kX).Int(5).Sub()).Int(1).Add(),
       [](ScriptWriter& s) { Declare(s, cmd::kVarDeclareInt, kxw::DeclScalar(kX), N(9)); }, 6},
      {"array redeclared with other dimensions", E(kA, N(1)),
       [](ScriptWriter& s) {
         Declare(s, cmd::kVarDeclareInt, kxw::DeclArray(kA, {2, 2}), N(3));
       },
       5},
      // A scalar beside an element indexed by a scalar under an operator with a literal.
      {"array of a scalar's element resized smaller", V(kX).Then(E(kA, V(kX).Int(2).Mod())).Add(),
       [](ScriptWriter& s) { Resize(s, 1); }, 12},
      {"scalar beside its element redeclared as a double", V(kX).Then(E(kA, V(kX).Int(2).Mod())).Add(),
       [](ScriptWriter& s) { Declare(s, cmd::kVarDeclareFloat, kxw::DeclScalar(kX), Bytecode().F64(2.9), et::kFloat); },
       12},
      {"array of a scalar's element redeclared as strings", V(kX).Then(E(kA, V(kX).Int(2).Mod())).Add(),
       [](ScriptWriter& s) { Declare(s, cmd::kVarDeclareString, kxw::DeclArray(kA, {3}), T("q"), et::kString); }, 12},
      {"array redeclared as strings", E(kA, N(1)).Int(1).Add(),
       [](ScriptWriter& s) { Declare(s, cmd::kVarDeclareString, kxw::DeclArray(kA, {3}), T("q"), et::kString); }, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const int32_t error = RunTwice(c.expr, c.change);
    EXPECT_EQ(Int(kOut, 1), c.first);
    const auto [want, want_error] = Interpret(c.expr);
    EXPECT_EQ(error, want_error);
    // A failed evaluation stores what the interpreter left in entry 0.
    EXPECT_EQ(Int(kOut, 2), want);

    // The same into an integer scalar: a failed value is still stored, as the interpreter left it,
    // and the engine stops before the copy.
    TearDown();
    SetUp();
    const int32_t scalar_error = RunTwiceIntoScalar(c.expr, c.change);
    EXPECT_EQ(Int(kOut, 1), c.first);
    const auto [scalar_want, scalar_want_error] = Interpret(c.expr);
    EXPECT_EQ(scalar_error, scalar_want_error);
    EXPECT_EQ(Int(kY), scalar_want);
    EXPECT_EQ(Int(kOut, 2), scalar_want_error == 0 ? scalar_want : 0);
  }
}

TEST_F(VmCompiledGuardTest, ChangedStorageGivesItsValueOrTheInterpretersError) {
  // The outcomes the comparisons above rest on, stated outright.
  EXPECT_EQ(RunTwice(V(kX).Int(1).Add(),
                     [](ScriptWriter& s) { Declare(s, cmd::kVarDeclareInt, kxw::DeclScalar(kX), N(40)); }),
            0);
  EXPECT_EQ(Int(kOut, 2), 41);
  TearDown();
  SetUp();
  EXPECT_EQ(RunTwice(E(kA, N(2)), [](ScriptWriter& s) { Resize(s, 2); }), 107010);
  TearDown();
  SetUp();
  EXPECT_EQ(
      RunTwice(V(kX).Int(1).Add(),
               [](ScriptWriter& s) { Declare(s, cmd::kVarDeclareString, kxw::DeclScalar(kX), T("ab"), et::kString); }),
      160010);
}

TEST_F(VmCompiledGuardTest, AssignmentTargetRedeclared) {
  // x += 1 runs through the integer-scalar assignment once, then x is a double, then a string.
  const int32_t error = Run({Decl(kX, kInt, {}, 7), Decl(kK, kInt, {})}, [](ScriptWriter& s) {
    s.Loop(N(3));
    s.Assign(Ref(kK), N(1), 1);
    s.Assign(Ref(kX), N(1), 1);
    s.If(V(kK).Int(1).Eq());
    Declare(s, cmd::kVarDeclareFloat, kxw::DeclScalar(kX), Bytecode().F64(2.5), et::kFloat);
    s.EndIf();
    s.If(V(kK).Int(2).Eq());
    Declare(s, cmd::kVarDeclareString, kxw::DeclScalar(kX), T("ab"), et::kString);
    s.EndIf();
    s.EndLoop();
  });
  // 8, then 2.5 + 1, then "ab" += 1: the value is evaluated as text, and a number adds nothing.
  EXPECT_EQ(error, 0);
  EXPECT_EQ(Str(kX), "ab");
  EXPECT_EQ(Int(kK), 3);
}

TEST_F(VmCompiledGuardTest, KeptAssignmentTargetFollowsItsVariable) {
  // t += 1 runs three times; after the first, the target changes. The kept target must be the
  // variable as it is now: element 0 of fresh storage, or the general path for another type.
  struct Case {
    const char* name;
    uint16_t target;
    std::function<void(ScriptWriter&)> change;
    int64_t want;
  };
  const std::vector<Case> cases = {
      {"scalar redeclared with a new value", kX,
       [](ScriptWriter& s) { Declare(s, cmd::kVarDeclareInt, kxw::DeclScalar(kX), N(40)); }, 42},
      {"scalar redeclared as an array", kX,
       [](ScriptWriter& s) { Declare(s, cmd::kVarDeclareInt, kxw::DeclArray(kX, {4}), N(9)); }, 11},
      {"array resized larger", kA, [](ScriptWriter& s) { Resize(s, 64); }, 8},
      {"array resized smaller", kA, [](ScriptWriter& s) { Resize(s, 1); }, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const uint16_t target = c.target;
    const int32_t error =
        Run({Decl(kX, kInt, {}, 7), Decl(kA, kInt, {3}, 5), Decl(kK, kInt, {})}, [&](ScriptWriter& s) {
          s.Loop(N(3));
          s.Assign(Ref(kK), N(1), 1);
          s.Assign(Ref(target), N(1), 1);
          s.If(V(kK).Int(1).Eq());
          c.change(s);
          s.EndIf();
          s.EndLoop();
        });
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Int(target, 0), c.want);
    EXPECT_EQ(Int(kK), 3);
  }
}

TEST_F(VmCompiledGuardTest, KeptAssignmentLeavesTheValuesLastReference) {
  // loop 3 { k += 1; y = value; label exists result=<empty> }: the empty result takes the reference
  // the assignment left, the value's last variable (an element, or a scalar), on the runs that
  // compile the value and keep the assignment as on the kept one after them. An element outside the
  // array on the kept run gives the interpreter's value and error.
  struct Case {
    const char* name;
    Bytecode value;
    int32_t error;
    int64_t y, x, a[3];  // y, x and a[1..3] afterwards
  };
  const std::vector<Case> cases = {
      {"an element last", V(kX).Then(E(kA, V(kK))).Add(), 0, 12, 7, {1, 1, 1}},
      {"a scalar last", E(kA, V(kK)).Then(V(kX)).Add(), 0, 6, 1, {5, 5, 5}},
      {"an element outside on the kept run", V(kX).Then(E(kA, V(kK).Int(1).Add())).Add(), 107010, 7, 7, {5, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const int32_t error = Run(
        {Decl(kX, kInt, {}, 7), Decl(kA, kInt, {4}, 5), Decl(kK, kInt, {}), Decl(kY, kInt, {})}, [&](ScriptWriter& s) {
          s.Label("here");
          s.Loop(N(3));
          s.Assign(Ref(kK), N(1), 1);
          s.Assign(Ref(kY), c.value);
          s.Cmd(cmd::kLabelExists, {kxw::IntArg(2, 1), kxw::Arg(1, Bytecode()), kxw::Arg(0, T("here"))});
          s.EndLoop();
        });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Int(kY), c.y);
    EXPECT_EQ(Int(kX), c.x);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Int(kA, i), c.a[i - 1]) << i;
  }
}

}  // namespace

// What a game's scripts can make the engine hold: with a small budget set, declarations and CG
// canvases that each fit their own limits but pass the budget fail with 100010 (a single one that
// is larger than the budget before anything of it is allocated), what is freed makes room again, an
// honest game runs as before, and every byte charged is given back when the game's state goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/cg_command_fixture.h"
#include "platform/memory_budget.h"
#include "script/vars/assign_op.h"
#include "support/writer/image_bmp_builder.h"
#include "support/writer/command_schema_runtime.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;
namespace et = kxw::expr_type;
using kxw::Bytecode;
using kxw::ScriptWriter;

constexpr uint64_t kMiB = uint64_t{1} << 20;

void Declare(ScriptWriter& s, uint8_t command, const Bytecode& name, const Bytecode& value,
             uint8_t value_type = et::kInt) {
  s.Cmd(command, {kxw::Arg(0, name, et::kInt), kxw::Arg(1, value, value_type)});
}
void DeclareInts(ScriptWriter& s, uint16_t id, int64_t count, int64_t value) {
  Declare(s, cmd::kVarDeclareInt, kxw::DeclArray(id, {count}), N(value));
}
void DeclareTexts(ScriptWriter& s, uint16_t id, int64_t count, const std::string& text) {
  Declare(s, cmd::kVarDeclareString, kxw::DeclArray(id, {count}), T(text), et::kString);
}
Bytecode E(uint16_t id, int64_t i) { return Bytecode().ArrayBegin(id).Int(i).SubscriptEnd(); }
void Resize(ScriptWriter& s, uint16_t id, int64_t size) {
  s.Cmd(cmd::kArrayEdit, {kxw::Arg(kw::kArrA, Ref(id)), kxw::IntArg(kw::kArrResize, size)});
}
// A folder with a canvas of w x h.
void Folder(ScriptWriter& s, const std::string& path, int64_t w, int64_t h) {
  s.Cmd(cmd::kCgSet, {kxw::StrArg(kw::kCgPath, path), kxw::IntArg(kw::kCgWidth, w), kxw::IntArg(kw::kCgHeight, h),
                      kxw::IntArg(kw::kCgOrder, 1)});
}

class ScriptMemoryBudgetTest : public CgGameTest {
 protected:
  void SetUp() override {
    saved_limit_ = ScriptMemoryLimit();
    baseline_ = ScriptMemoryInUse();
    CgGameTest::SetUp();
    SetScriptMemoryLimit(64 * kMiB);
  }
  void TearDown() override {
    CgGameTest::TearDown();
    // The variables, the CG tree and everything in them are gone, and so is every charge.
    EXPECT_EQ(ScriptMemoryInUse(), baseline_);
    SetScriptMemoryLimit(saved_limit_);
  }
  // Starts the next case afresh.
  void Again() {
    TearDown();
    SetUp();
  }
  static int64_t Count(uint32_t var) { return GetVarRecord(var)->element_count; }

 private:
  uint64_t saved_limit_ = 0;
  uint64_t baseline_ = 0;
};

// Each of these would be allocated whole today (the largest about 170 MB with the heap's share);
// with the budget nothing of it is, and the variable is left without storage.
TEST_F(ScriptMemoryBudgetTest, ADeclarationLargerThanTheBudgetIsRefusedWhole) {
  struct Case {
    const char* what;
    uint64_t limit_mib;
    std::function<void(ScriptWriter&)> declare;
  };
  const std::vector<Case> cases = {
      {"a million texts of 100 bytes", 64, [](ScriptWriter& s) { DeclareTexts(s, 1000, 1000000, std::string(100, 'x')); }},
      {"four million empty texts", 64, [](ScriptWriter& s) { DeclareTexts(s, 1000, 4000000, ""); }},
      {"four million integers", 16, [](ScriptWriter& s) { DeclareInts(s, 1000, 4000000, 7); }},
      {"2000 x 2000 reals", 16,
       [](ScriptWriter& s) { Declare(s, cmd::kVarDeclareFloat, kxw::DeclArray(1000, {2000, 2000}), N(1)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Again();
    SetScriptMemoryLimit(c.limit_mib * kMiB);
    const uint64_t before = ScriptMemoryInUse();
    EXPECT_EQ(Run({}, [&](ScriptWriter& s) {
                c.declare(s);
                s.Assign(Ref(1001), N(1));  // not reached: the error stops the engine
              }),
              100010);
    EXPECT_EQ(Count(1000), 0);
    EXPECT_EQ(Int(1001), 0);
    // Only the game's own small variables were charged meanwhile.
    EXPECT_LT(ScriptMemoryInUse() - before, kMiB);
  }
}

TEST_F(ScriptMemoryBudgetTest, ArraysThatAddUpPastTheBudgetFailAtTheOneThatPassesIt) {
  // Eight arrays of 8,000,000 bytes fit in 64 MiB, the ninth does not.
  EXPECT_EQ(Run({}, [](ScriptWriter& s) {
              for (uint16_t id = 1000; id < 1012; ++id) DeclareInts(s, id, 1000000, id);
            }),
            100010);
  for (uint16_t id = 1000; id < 1008; ++id) EXPECT_EQ(Int(id, 999999), id) << id;
  EXPECT_EQ(Count(1008), 0);
  EXPECT_EQ(Count(1009), 0);

  // Growing an array or a text is charged the same way.
  Again();
  EXPECT_EQ(Run({}, [](ScriptWriter& s) {
              DeclareInts(s, 1000, 4000000, 1);
              DeclareInts(s, 1001, 3000000, 2);
              Resize(s, 1001, 4000000);
            }),
            100010);
  EXPECT_EQ(Count(1001), 3000000);  // the array keeps what it had
  EXPECT_EQ(Int(1001, 2999999), 2);
  Again();
  EXPECT_EQ(Run({IntVar(1002)},
                [](ScriptWriter& s) {
                  DeclareInts(s, 1000, 4000000, 1);
                  DeclareTexts(s, 1001, 10000, "");
                  // 10,000 texts of 4000 bytes are 40 MB where 35 MB are left: some 8700 fit.
                  s.Loop(N(10000));
                  s.Assign(Bytecode().ArrayBegin(1001).Then(V(1002)).SubscriptEnd(), T(std::string(4000, 'y')), 0,
                           et::kString);
                  s.Assign(Ref(1002), N(1), kAssignAdd);
                  s.EndLoop();
                }),
            100010);
  const int64_t stored = Int(1002);
  EXPECT_GT(stored, 8000);
  EXPECT_LT(stored, 9500);
  EXPECT_EQ(Str(1001, stored - 1), std::string(4000, 'y'));
  EXPECT_EQ(Str(1001, stored), "");
}

// Declares a 32 MB array, frees it one way or another, and declares another: under a 48 MiB budget
// the second fits only when the first gave its bytes back.
TEST_F(ScriptMemoryBudgetTest, FreedStorageMakesRoomAgain) {
  struct Case {
    const char* what;
    std::function<void(ScriptWriter&)> take;
    std::function<void(ScriptWriter&)> release;
    int32_t error;
  };
  const std::vector<Case> cases = {
      {"nothing freed", [](ScriptWriter& s) { DeclareInts(s, 1000, 4000000, 1); }, [](ScriptWriter&) {}, 100010},
      {"declared again as a scalar", [](ScriptWriter& s) { DeclareInts(s, 1000, 4000000, 1); },
       [](ScriptWriter& s) { Declare(s, cmd::kVarDeclareInt, kxw::DeclScalar(1000), N(0)); }, 0},
      {"declared again as a text", [](ScriptWriter& s) { DeclareInts(s, 1000, 4000000, 1); },
       [](ScriptWriter& s) { Declare(s, cmd::kVarDeclareString, kxw::DeclScalar(1000), T("x"), et::kString); }, 0},
      {"resized to one element", [](ScriptWriter& s) { DeclareInts(s, 1000, 4000000, 1); },
       [](ScriptWriter& s) { Resize(s, 1000, 1); }, 0},
      {"texts declared again as a number", [](ScriptWriter& s) { DeclareTexts(s, 1000, 300000, std::string(64, 't')); },
       [](ScriptWriter& s) { Declare(s, cmd::kVarDeclareInt, kxw::DeclScalar(1000), N(0)); }, 0},
      {"texts resized to one", [](ScriptWriter& s) { DeclareTexts(s, 1000, 300000, std::string(64, 't')); },
       [](ScriptWriter& s) { Resize(s, 1000, 1); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Again();
    SetScriptMemoryLimit(48 * kMiB);
    EXPECT_EQ(Run({}, [&](ScriptWriter& s) {
                c.take(s);
                c.release(s);
                DeclareInts(s, 1001, 4000000, 9);
              }),
              c.error);
    EXPECT_EQ(Int(1001, 3999999), c.error ? 0 : 9);
  }
}

TEST_F(ScriptMemoryBudgetTest, CanvasesThatAddUpPastTheBudgetFailAndDeletedOnesMakeRoom) {
  // A 2048 x 2048 canvas holds about 16.8 MB: two fit in 40 MiB, a third does not.
  SetScriptMemoryLimit(40 * kMiB);
  EXPECT_EQ(Run({}, [](ScriptWriter& s) {
              for (const char* f : {"f0/", "f1/", "f2/", "f3/"}) Folder(s, f, 2048, 2048);
            }),
            100010);
  for (const char* f : {"W0/f0", "W0/f1"}) {
    ASSERT_NE(CgRecordOf(Node(f, 1)), nullptr) << f;
    EXPECT_NE(CgRecordOf(Node(f, 1))->pixels, nullptr) << f;
  }
  EXPECT_EQ(Node("W0/f2", 1), nullptr);
  EXPECT_EQ(Node("W0/f3", 1), nullptr);

  // Growing a canvas past the budget keeps the old one and its size.
  TheFakeNotices.Take();
  EXPECT_EQ(RunMore([](ScriptWriter& s) { s.Cmd(cmd::kCgSet, {kxw::StrArg(kw::kCgPath, "f1/"), kxw::IntArg(kw::kCgWidth, 4096)}); }),
            100010);
  const CgRecord* f1 = CgRecordOf(Node("W0/f1", 1));
  EXPECT_EQ(f1->width, 2048);
  EXPECT_NE(f1->pixels, nullptr);

  // A deleted folder gives its canvas back.
  TheFakeNotices.Take();
  EXPECT_EQ(RunMore([](ScriptWriter& s) {
              s.Cmd(cmd::kCgDelete, {kxw::StrArg(0, "f0/")});
              Folder(s, "f2/", 2048, 2048);
            }),
            0);
  EXPECT_EQ(Node("W0/f0", 1), nullptr);
  EXPECT_NE(CgRecordOf(Node("W0/f2", 1))->pixels, nullptr);
}

// Records count too: a game cannot pile up CGs without pixels to speak of.
TEST_F(ScriptMemoryBudgetTest, ManySmallCgsAddUpToo) {
  ASSERT_EQ(Run({}, [](ScriptWriter&) {}), 0);
  const uint64_t per_cg = sizeof(CgRecord) + CgPixelBufferSize(1, 1);
  SetScriptMemoryLimit(ScriptMemoryInUse() + 10 * per_cg + per_cg / 2);
  EXPECT_EQ(RunMore([](ScriptWriter& s) {
              for (int i = 0; i < 15; ++i) {
                s.Cmd(cmd::kCgSet, {kxw::StrArg(kw::kCgPath, "c" + std::to_string(i)), kxw::StrArg(kw::kCgFile, ""),
                                    kxw::IntArg(kw::kCgOrder, 1)});
              }
            }),
            100010);
  EXPECT_NE(Cg("W0/c9"), nullptr);
  EXPECT_EQ(Node("W0/c10"), nullptr);
}

// A picture loaded from a file that does not fit fails as a load without memory does: 104030 with
// its name. The same picture loads once there is room.
TEST_F(ScriptMemoryBudgetTest, APictureThatDoesNotFitFailsAsALoadWithoutMemory) {
  kxw::BmpFixture bmp;
  bmp.width = bmp.height = 32;
  bmp.pixels.assign(32 * 32, 0xFF336699u);
  AddFile("big.bmp", kxw::BuildBmp(bmp));
  ASSERT_EQ(Run({}, [](ScriptWriter&) {}), 0);
  const uint64_t room = sizeof(CgRecord) + CgPixelBufferSize(32, 32);
  const auto load = [](ScriptWriter& s) {
    s.Cmd(cmd::kCgSet, {kxw::StrArg(kw::kCgPath, "p"), kxw::StrArg(kw::kCgFile, "big"), kxw::IntArg(kw::kCgOrder, 1)});
  };
  SetScriptMemoryLimit(ScriptMemoryInUse() + room - 1);
  EXPECT_EQ(RunMore(load), 104030);
  TheFakeNotices.Take();
  SetScriptMemoryLimit(ScriptMemoryInUse() + room);
  EXPECT_EQ(RunMore(load), 0);
  ASSERT_NE(Cg("W0/p"), nullptr);
  EXPECT_EQ(CgPixel(Cg("W0/p"), 31, 31), 0xFF336699u);
}

// A game of ordinary size under the budget: numbers, texts, resizes and canvases as always.
TEST_F(ScriptMemoryBudgetTest, AnHonestGameRunsAsBefore) {
  EXPECT_EQ(Run({IntVar(1010, 5)},
                [](ScriptWriter& s) {
                  DeclareInts(s, 1000, 100000, 3);
                  DeclareTexts(s, 1001, 5000, "name");
                  s.Assign(E(1001, 4999), T(std::string(3000, 'z')), 0, et::kString);
                  Resize(s, 1000, 200000);
                  Resize(s, 1001, 10);
                  Declare(s, cmd::kVarDeclareFloat, kxw::DeclArray(1002, {300, 300}), N(2));
                  for (const char* f : {"a/", "b/", "c/"}) Folder(s, f, 1280, 720);
                  s.Cmd(cmd::kCgDelete, {kxw::StrArg(0, "b/")});
                  Folder(s, "d/", 1920, 1080);
                }),
            0);
  EXPECT_EQ(Int(1000, 99999), 3);
  EXPECT_EQ(Int(1000, 199999), 0);
  EXPECT_EQ(Count(1001), 10);
  EXPECT_EQ(Str(1001, 9), "name");
  EXPECT_EQ(Float(1002, 89999), 2.0);
  EXPECT_EQ(Int(1010), 5);
  for (const char* f : {"W0/a", "W0/c", "W0/d"}) EXPECT_NE(CgRecordOf(Node(f, 1))->pixels, nullptr) << f;
  EXPECT_LT(ScriptMemoryInUse(), 32 * kMiB);
}

}  // namespace

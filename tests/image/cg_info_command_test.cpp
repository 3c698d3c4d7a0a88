// The CG information command through writer-made scripts: attribute queries, the pixel queries on
// a game window and on the CG, the opaque area, and missing CGs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/cg_command_fixture.h"
#include "shell/window_records.h"
#include "support/writer/image_bmp_builder.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;
using kxw::ArgSpec;

constexpr uint16_t kOut = 1000;    // integer result
constexpr uint16_t kFloat = 1001;  // floating-point result
constexpr uint16_t kText = 1002;   // string result

class CgInfoTest : public CgGameTest {
 protected:
  void SetUp() override {
    CgGameTest::SetUp();
    ASSERT_EQ(CreateWindowRecords(), 0);
    for (WindowRecord* w : WindowRecordTable.records) w->logical_size.store({kWidth, kHeight});
  }
  void TearDown() override {
    ResetWindowRecords();
    CgGameTest::TearDown();
  }

  // Runs `setup`, then one information query into `into`; the first error raised.
  int32_t Query(const std::function<void(kxw::ScriptWriter&)>& setup, std::vector<ArgSpec> query,
                uint16_t into = kOut) {
    query.push_back(kxw::Arg(kw::kInfoCgResult, Ref(into)));
    return Run({IntVar(kOut, -99), FloatVar(kFloat, -9.5), StrVar(kText, "old")}, [&](kxw::ScriptWriter& s) {
      setup(s);
      s.Cmd(cmd::kCgGetInfo, query);
    });
  }

  // A query on "f/a" (after the arguments of `query`) and the integer it should give.
  struct IntQuery {
    std::vector<ArgSpec> query;
    int64_t expected;
  };
  // Each case on a fresh game holding the CGs of MakeCgs and the alpha image.
  void ExpectIntQueries(const std::vector<IntQuery>& cases);
};

ArgSpec SetPath(const std::string& p) { return StrArg(kw::kCgPath, p); }
ArgSpec InfoPath(const std::string& p) { return StrArg(kw::kInfoCgPath, p); }
ArgSpec Flag(uint8_t keyword, int64_t v = 1) { return IntArg(keyword, v); }

// A 32-bit BMP: 8 x 4 pixels, (x, y) = alpha in the top byte, colour 0x0000RRGG from x and y;
// only column 5 of rows 1 and 2 and column 6 of row 2 have alpha.
std::vector<uint8_t> AlphaBmp() {
  kxw::BmpFixture f;
  f.width = 8;
  f.height = 4;
  f.bits = 32;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool opaque = (x == 5 && (y == 1 || y == 2)) || (x == 6 && y == 2);
      f.pixels.push_back((opaque ? 0xC0000000u : 0u) | (uint32_t(x) << 16) | (uint32_t(y) << 8) | 0x33);
    }
  }
  return kxw::BuildBmp(f);
}

void MakeCgs(kxw::ScriptWriter& s) {
  s.Cmd(cmd::kCgSet, {SetPath("f/"), IntArg(kw::kCgWidth, 40), IntArg(kw::kCgHeight, 30), IntArg(kw::kCgOrder, 3),
                      IntArg(kw::kCgX, 10), IntArg(kw::kCgY, 5)});
  s.Cmd(cmd::kCgSet, {SetPath("f/a"), StrArg(kw::kCgFile, "alpha"), IntArg(kw::kCgOrder, 7), IntArg(kw::kCgX, 2),
                      IntArg(kw::kCgY, 3), IntArg(kw::kCgOpacity, 200), IntArg(kw::kCgMaskLevel, 100),
                      StrArg(kw::kCgMaskPath, "rule"), IntArg(kw::kCgMaskSoftness, 12), IntArg(kw::kCgBlend, 0xFE),
                      IntArg(kw::kCgVisible, 0xFF)});
}

void CgInfoTest::ExpectIntQueries(const std::vector<IntQuery>& cases) {
  for (const IntQuery& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.expected));
    TearDown();
    SetUp();
    AddFile("alpha.bmp", AlphaBmp());
    std::vector<ArgSpec> q = c.query;
    q.insert(q.begin(), InfoPath("f/a"));
    EXPECT_EQ(Query(MakeCgs, q), 0);
    EXPECT_EQ(Int(kOut), c.expected);
  }
}

TEST_F(CgInfoTest, AttributeQueries) {
  ExpectIntQueries({
      {{Flag(kw::kInfoCgExists)}, 1},
      {{Flag(kw::kInfoCgWidth), Flag(kw::kInfoCgExists)}, 1},  // existence is asked first
      {{Flag(kw::kInfoCgVisible)}, -1},                        // a signed byte
      {{Flag(kw::kInfoCgOpacity)}, 200},
      {{Flag(kw::kInfoCgMaskLevel)}, 100},
      {{Flag(kw::kInfoCgMaskSoftness)}, 12},
      {{Flag(kw::kInfoCgX)}, 2},
      {{Flag(kw::kInfoCgY), Flag(kw::kInfoCgX)}, 2},  // x comes before y
      {{Flag(kw::kInfoCgY)}, 3},
      {{Flag(kw::kInfoCgOrder)}, 7},
      {{Flag(kw::kInfoCgBlend)}, -2},
      {{Flag(kw::kInfoCgWidth)}, 8},
      {{Flag(kw::kInfoCgHeight)}, 4},
      {{Flag(kw::kInfoCgHeight), Flag(kw::kInfoCgMaskLevel)}, 100},
      {{}, 0},  // no query
  });

  TearDown();
  SetUp();
  AddFile("alpha.bmp", AlphaBmp());
  EXPECT_EQ(Query(MakeCgs, {InfoPath("f/a"), Flag(kw::kInfoCgMaskPath)}, kText), 0);
  EXPECT_EQ(Str(kText), "rule");
  // Folders are named with a trailing '/'.
  TearDown();
  SetUp();
  AddFile("alpha.bmp", AlphaBmp());
  EXPECT_EQ(Query(MakeCgs, {InfoPath("f/"), Flag(kw::kInfoCgWidth)}), 0);
  EXPECT_EQ(Int(kOut), 40);
}

TEST_F(CgInfoTest, MissingCgsGiveZeroOrEmptyText) {
  struct Case {
    std::vector<ArgSpec> query;
    uint16_t into;
  };
  const std::vector<Case> cases = {
      {{Flag(kw::kInfoCgWidth)}, kOut},       {{Flag(kw::kInfoCgWindowColour)}, kOut},
      {{Flag(kw::kInfoCgPointColour)}, kOut},  // no error for the missing point either
      {{Flag(kw::kInfoCgMaskPath)}, kText},   {{Flag(kw::kInfoCgExists)}, kText},
      {{Flag(kw::kInfoCgOpacity)}, kFloat},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    std::vector<ArgSpec> q = c.query;
    q.insert(q.begin(), InfoPath("nobody"));
    EXPECT_EQ(Query([](kxw::ScriptWriter&) {}, q, c.into), 0);
    EXPECT_EQ(Int(kOut), c.into == kOut ? 0 : -99);
    EXPECT_EQ(Str(kText), c.into == kText ? "" : "old");
    EXPECT_EQ(Float(kFloat), c.into == kFloat ? 0.0 : -9.5);
  }
}

TEST_F(CgInfoTest, PixelOfTheCgAndItsOpaqueArea) {
  ExpectIntQueries({
      {{Flag(kw::kInfoCgPointColour), IntArg(kw::kInfoCgPointX, 5), IntArg(kw::kInfoCgPointY, 2)}, 0x050233},
      // Fully transparent pixels hold the transparent colour after a load.
      {{Flag(kw::kInfoCgPointColour), IntArg(kw::kInfoCgPointX, 0), IntArg(kw::kInfoCgPointY, 0)}, 0x808080},
      {{Flag(kw::kInfoCgPointColour), IntArg(kw::kInfoCgPointX, 8), IntArg(kw::kInfoCgPointY, 0)}, -1},
      {{Flag(kw::kInfoCgPointColour), IntArg(kw::kInfoCgPointX, 0), IntArg(kw::kInfoCgPointY, -1)}, -1},
      {{Flag(kw::kInfoCgOpaqueEdge), IntArg(kw::kInfoCgPointX, 1)}, 1},
      {{Flag(kw::kInfoCgOpaqueEdge), IntArg(kw::kInfoCgPointX, 2)}, 2},
      {{Flag(kw::kInfoCgOpaqueEdge), IntArg(kw::kInfoCgPointX, 3)}, 5},
      {{Flag(kw::kInfoCgOpaqueEdge), IntArg(kw::kInfoCgPointX, 4)}, 6},
      {{Flag(kw::kInfoCgOpaqueEdge), IntArg(kw::kInfoCgPointX, 5)}, 0},
      {{Flag(kw::kInfoCgOpaqueEdge)}, 0},
  });

  // A CG without any pixel of alpha has no opaque area; a point query needs both coordinates.
  TearDown();
  SetUp();
  EXPECT_EQ(Query(
                [](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kCgSet, {SetPath("e"), StrArg(kw::kCgFile, "none"), IntArg(kw::kCgOrder, 1)});
                },
                {InfoPath("e"), Flag(kw::kInfoCgOpaqueEdge), IntArg(kw::kInfoCgPointX, 3)}),
            0);
  EXPECT_EQ(Int(kOut), -1);
  TearDown();
  SetUp();
  AddFile("alpha.bmp", AlphaBmp());
  EXPECT_EQ(Query(MakeCgs, {InfoPath("f/a"), Flag(kw::kInfoCgPointColour), IntArg(kw::kInfoCgPointX, 1)}), 101295);
  EXPECT_EQ(Int(kOut), -99);
}

TEST_F(CgInfoTest, PixelUnderAPointOfAGameWindow) {
  // f/a lies at (12, 8) on the window: its own place plus its folder's.
  struct Case {
    int64_t window;
    std::vector<ArgSpec> point;  // absent coordinates come from the cursor
    uint8_t query;
    int64_t expected;
  };
  const std::vector<Case> cases = {
      {0, {IntArg(kw::kInfoCgPointX, 17), IntArg(kw::kInfoCgPointY, 10)}, kw::kInfoCgWindowColour, 0x050233},
      {0, {IntArg(kw::kInfoCgPointX, 17), IntArg(kw::kInfoCgPointY, 10)}, kw::kInfoCgWindowAlpha, 0xC0},
      {0,
       {IntArg(kw::kInfoCgPointX, 17), IntArg(kw::kInfoCgPointY, 10)},
       kw::kInfoCgWindowPixel,
       static_cast<int32_t>(0xC0050233u)},
      {0, {IntArg(kw::kInfoCgPointX, 12), IntArg(kw::kInfoCgPointY, 8)}, kw::kInfoCgWindowPixel, 0x00808080},
      {0, {IntArg(kw::kInfoCgPointX, 11), IntArg(kw::kInfoCgPointY, 8)}, kw::kInfoCgWindowColour, -1},
      {0, {IntArg(kw::kInfoCgPointX, 20), IntArg(kw::kInfoCgPointY, 11)}, kw::kInfoCgWindowColour, -1},
      {0, {IntArg(kw::kInfoCgPointX, 19), IntArg(kw::kInfoCgPointY, 11)}, kw::kInfoCgWindowColour, 0x808080},
      // The cursor of window 0 is at (18, 10): column 6, row 2.
      {0, {}, kw::kInfoCgWindowColour, 0x060233},
      {-2, {IntArg(kw::kInfoCgPointY, 10)}, kw::kInfoCgWindowColour, 0x060233},
      // Window 7 is window 3, whose cursor lies outside the CG.
      {7, {}, kw::kInfoCgWindowColour, -1},
      {7, {IntArg(kw::kInfoCgPointX, 17), IntArg(kw::kInfoCgPointY, 10)}, kw::kInfoCgWindowColour, 0x050233},
      // Outside the window's logical size.
      {0, {IntArg(kw::kInfoCgPointX, kWidth), IntArg(kw::kInfoCgPointY, 10)}, kw::kInfoCgWindowColour, -1},
      {0, {IntArg(kw::kInfoCgPointX, -1), IntArg(kw::kInfoCgPointY, 10)}, kw::kInfoCgWindowColour, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.expected) + " window " + std::to_string(c.window));
    TearDown();
    SetUp();
    WindowRecordTable.records[0]->cursor_x.store(18);
    WindowRecordTable.records[0]->cursor_y.store(10);
    WindowRecordTable.records[3]->cursor_x.store(1);
    WindowRecordTable.records[3]->cursor_y.store(1);
    AddFile("alpha.bmp", AlphaBmp());
    std::vector<ArgSpec> q = c.point;
    q.insert(q.begin(), IntArg(c.query, c.window));
    q.insert(q.begin(), InfoPath("f/a"));
    EXPECT_EQ(Query(MakeCgs, q), 0);
    EXPECT_EQ(Int(kOut), c.expected);
  }
}

}  // namespace

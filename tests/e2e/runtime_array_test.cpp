// The array-edit and variable-information commands run from scripts.
#include <string>

#include "e2e/runtime_test_support.h"
#include "platform/text_sjis.h"

namespace {

using kxw::ScriptWriter;
namespace cmd = kxw::cmd;
namespace kw = kxw::kw;

constexpr uint8_t kInt = 1, kFloat = 2, kStr = 3;

std::string J(const char* utf8) { return Utf8ToCp932(utf8); }

class RuntimeArrayTest : public RuntimeGameTest {};

TEST_F(RuntimeArrayTest, ExtractAndDeleteCharacters) {
  struct Case {
    std::string text;
    int64_t start, count;
    bool extract;
    std::string want;  // the result, or "" with an error
    int32_t error;
  };
  const std::vector<Case> cases = {
      {J("あいう"), 2, 1, true, J("い"), 0}, {J("あいう"), 0, 1, true, J("あ"), 0},
      {J("あいう"), 3, 1, true, J("う"), 0}, {J("あいう"), 4, 1, true, "", 120010},
      {J("あいう"), 2, 3, true, "", 120020}, {J("あいう"), 2, 0, true, "", 0},
      {"abc", 2, 1, false, "ac", 0},         {"abc", 1, 3, false, "", 0},
      {"abc", 4, 1, false, "", 120110},      {"abc", 3, 2, false, "", 120120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.start) + " " + std::to_string(c.count));
    TearDown();
    SetUp();
    const int32_t error =
        Run({Decl(1000, kStr, {}, 0, c.text), Decl(1001, kStr, {}, 0, "unchanged")}, [&](ScriptWriter& s) {
          s.Cmd(cmd::kArrayEdit, {kxw::Arg(kw::kArrA, Ref(1000)), kxw::Arg(kw::kArrB, Ref(1001)),
                                  Flag(c.extract ? kw::kArrExtract : kw::kArrDeleteChars),
                                  kxw::IntArg(kw::kArrStart, c.start), kxw::IntArg(kw::kArrCount, c.count)});
        });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Str(1001), c.error ? "unchanged" : c.want);
    EXPECT_EQ(Str(1000), c.text);
  }
  // Without keyword 1 the result replaces A's own text.
  TearDown();
  SetUp();
  EXPECT_EQ(Run({Decl(1000, kStr, {2}, 0, "hello")},
                [&](ScriptWriter& s) {
                  s.Cmd(cmd::kArrayEdit, {kxw::Arg(kw::kArrA, E(1000, {1})), Flag(kw::kArrExtract),
                                          kxw::IntArg(kw::kArrStart, 2), kxw::IntArg(kw::kArrCount, 3)});
                }),
            0);
  EXPECT_EQ(Str(1000, 0), "hello");
  EXPECT_EQ(Str(1000, 1), "ell");
}

TEST_F(RuntimeArrayTest, NumberTextConversions) {
  EXPECT_EQ(
      Run({Decl(1000, kInt, {}, -12), Decl(1001, kFloat, {}), Decl(1002, kStr, {3}), Decl(1003, kStr, {}, 0, "0x10"),
           Decl(1004, kStr, {}, 0, "1.5"), Decl(1005, kInt, {2}), Decl(1006, kFloat, {})},
          [&](ScriptWriter& s) {
            s.Assign(Ref(1001), kxw::Bytecode().F64(0.5), 0, 2);
            auto conv = [&](const kxw::Bytecode& a, const kxw::Bytecode& b) {
              s.Cmd(cmd::kArrayEdit, {kxw::Arg(kw::kArrA, a), kxw::Arg(kw::kArrB, b), Flag(kw::kArrNumber)});
            };
            conv(Ref(1000), E(1002, {0}));
            conv(Ref(1001), E(1002, {1}));
            conv(Ref(1003), E(1005, {0}));
            conv(Ref(1004), E(1005, {1}));
            conv(Ref(1004), Ref(1006));
          }),
      0);
  EXPECT_EQ(Str(1002, 0), "-12");
  EXPECT_EQ(Str(1002, 1), "0.500000");
  EXPECT_EQ(Int(1005, 0), 16);
  EXPECT_EQ(Int(1005, 1), 1);
  EXPECT_EQ(Float(1006), 1.5);

  struct Bad {
    uint8_t type_a;
    std::string text;
    uint8_t type_b;
    int32_t error;
  };
  const Bad bad[] = {
      {kStr, "12a", kInt, 108210}, {kStr, J("１"), kInt, 108210}, {kInt, "", kFloat, 108200},
      {kStr, "x", kStr, 108200},   {kStr, "0x", kInt, 0},  // fails without a message
  };
  for (const Bad& b : bad) {
    TearDown();
    SetUp();
    EXPECT_EQ(Run({Decl(1000, b.type_a, {}, 3, b.text), Decl(1001, b.type_b, {}, 7, "keep")},
                  [&](ScriptWriter& s) {
                    s.Cmd(cmd::kArrayEdit,
                          {kxw::Arg(kw::kArrA, Ref(1000)), kxw::Arg(kw::kArrB, Ref(1001)), Flag(kw::kArrNumber)});
                  }),
              b.error)
        << b.text;
    if (b.type_b == kInt) { EXPECT_EQ(Int(1001), 7) << b.text; }
  }
}

TEST_F(RuntimeArrayTest, CaseAndWidth) {
  // (Half-width katakana cannot stand in a literal: the engine's text walkers take their bytes for
  // lead bytes. Their widths are covered by the table tests.)
  const std::string text = J("aＢ1 あｚ");
  struct Case {
    uint8_t keyword;
    std::string want;
  };
  const Case cases[] = {
      {kw::kArrUpper, J("AＢ1 あｚ")},      {kw::kArrUpperCp932, J("AＢ1 あＺ")},   {kw::kArrLower, J("aＢ1 あｚ")},
      {kw::kArrLowerCp932, J("aｂ1 あｚ")}, {kw::kArrFullWidth, J("ａＢ１　あｚ")}, {kw::kArrHalfWidth, J("aB1 あz")},
  };
  std::vector<kxw::VarDecl> decls = {Decl(1000, kStr, {}, 0, text), Decl(1001, kStr, {6})};
  EXPECT_EQ(Run(decls,
                [&](ScriptWriter& s) {
                  for (size_t i = 0; i < 6; ++i) {
                    s.Cmd(cmd::kArrayEdit,
                          {kxw::Arg(kw::kArrA, Ref(1000)), kxw::Arg(kw::kArrB, E(1001, {static_cast<int64_t>(i)})),
                           Flag(cases[i].keyword)});
                  }
                }),
            0);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Str(1001, static_cast<int64_t>(i)), cases[i].want) << i;
  // Text functions need string variables.
  TearDown();
  SetUp();
  EXPECT_EQ(Run({Decl(1000, kStr, {}, 0, "a"), Decl(1001, kInt, {})},
                [&](ScriptWriter& s) {
                  s.Cmd(cmd::kArrayEdit,
                        {kxw::Arg(kw::kArrA, Ref(1000)), kxw::Arg(kw::kArrB, Ref(1001)), Flag(kw::kArrUpper)});
                }),
            108220);
}

TEST_F(RuntimeArrayTest, ResizeInsertAndDeleteElements) {
  EXPECT_EQ(Run({Decl(1000, kInt, {3}), Decl(1001, kInt, {3}), Decl(1002, kInt, {3}), Decl(1003, kStr, {3}),
                 Decl(1004, kStr, {3})},
                [&](ScriptWriter& s) {
                  for (uint16_t v : {1000, 1001, 1002}) {
                    for (int i = 0; i < 3; ++i) s.Assign(E(v, {i}), N(i + 1));
                  }
                  for (uint16_t v : {1003, 1004}) {
                    for (int i = 0; i < 3; ++i)
                      s.Assign(E(v, {i}), T(std::string(1, static_cast<char>('a' + i))), 0, 3);
                  }
                  s.Cmd(cmd::kArrayEdit, {kxw::Arg(kw::kArrA, Ref(1000)), kxw::Arg(kw::kArrResize, N(2), 1, 1)});
                  s.Cmd(cmd::kArrayEdit, {kxw::Arg(kw::kArrA, Ref(1001)), kxw::IntArg(kw::kArrInsert, 1)});
                  s.Cmd(cmd::kArrayEdit, {kxw::Arg(kw::kArrA, Ref(1002)), kxw::IntArg(kw::kArrErase, 0)});
                  s.Cmd(cmd::kArrayEdit, {kxw::Arg(kw::kArrA, Ref(1003)), kxw::IntArg(kw::kArrInsert, 0)});
                  s.Cmd(cmd::kArrayEdit, {kxw::Arg(kw::kArrA, Ref(1004)), kxw::IntArg(kw::kArrErase, 1)});
                }),
            0);
  EXPECT_EQ(GetVarRecord(1000)->element_count, 5);
  EXPECT_EQ(Int(1000, 2), 3);
  EXPECT_EQ(Int(1000, 3), 0);
  EXPECT_EQ(Int(1000, 4), 0);
  EXPECT_EQ((std::vector<int64_t>{Int(1001, 0), Int(1001, 1), Int(1001, 2)}), (std::vector<int64_t>{1, 0, 2}));
  EXPECT_EQ((std::vector<int64_t>{Int(1002, 0), Int(1002, 1), Int(1002, 2)}), (std::vector<int64_t>{2, 3, 0}));
  EXPECT_EQ(Str(1003, 0) + "," + Str(1003, 1) + "," + Str(1003, 2), ",a,b");
  EXPECT_EQ(Str(1004, 0) + "," + Str(1004, 1) + "," + Str(1004, 2), "a,c,");
  EXPECT_TRUE(Notices().empty());

  // Edges: insert at or past the last element blanks it, delete past the end does nothing.
  TearDown();
  SetUp();
  EXPECT_EQ(Run({Decl(1000, kInt, {3}, 9), Decl(1001, kInt, {3}, 9)},
                [&](ScriptWriter& s) {
                  s.Cmd(cmd::kArrayEdit, {kxw::Arg(kw::kArrA, Ref(1000)), kxw::IntArg(kw::kArrInsert, 7)});
                  s.Cmd(cmd::kArrayEdit, {kxw::Arg(kw::kArrA, Ref(1001)), kxw::IntArg(kw::kArrErase, 3)});
                }),
            0);
  EXPECT_EQ(Int(1000, 2), 0);
  EXPECT_EQ(Int(1000, 1), 9);
  EXPECT_EQ(Int(1001, 2), 9);
}

// The resize operators '-=', '*=' and '/=' on integer and string arrays: texts kept up to the new
// size, new texts empty.
TEST_F(RuntimeArrayTest, ResizeOperatorsOnNumbersAndTexts) {
  struct Case {
    uint8_t type;
    uint8_t op;
    int64_t value;
    int64_t size;  // after the resize (the declared size is 4)
  };
  const Case cases[] = {{kInt, 2, 1, 3}, {kInt, 3, 2, 8}, {kInt, 4, 2, 2}, {kInt, 4, 0, 4}, {kInt, 1, 2, 6},
                        {kStr, 2, 3, 1}, {kStr, 3, 2, 8}, {kStr, 4, 3, 1}, {kStr, 0, 6, 6}, {kStr, 4, 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " op " << int(c.op) << " value " << c.value);
    TearDown();
    SetUp();
    EXPECT_EQ(
        Run({Decl(1000, c.type, {4})},
            [&](ScriptWriter& s) {
              for (int i = 0; i < 4; ++i) {
                if (c.type == kStr) {
                  s.Assign(E(1000, {i}), T(std::string(1, static_cast<char>('a' + i))), 0, kStr);
                } else {
                  s.Assign(E(1000, {i}), N(i + 1));
                }
              }
              s.Cmd(cmd::kArrayEdit, {kxw::Arg(kw::kArrA, Ref(1000)), kxw::Arg(kw::kArrResize, N(c.value), 1, c.op)});
            }),
        0);
    EXPECT_TRUE(Notices().empty());
    ASSERT_EQ(GetVarRecord(1000)->element_count, c.size);
    EXPECT_EQ(GetVarRecord(1000)->dims[0], static_cast<uint32_t>(c.size));
    for (int64_t i = 0; i < c.size; ++i) {
      if (c.type == kStr) {
        EXPECT_EQ(Str(1000, i), i < 4 ? std::string(1, static_cast<char>('a' + i)) : "") << i;
      } else {
        EXPECT_EQ(Int(1000, i), i < 4 ? i + 1 : 0) << i;
      }
    }
  }
  // '*=' 0 and '-=' the whole size leave no valid size.
  for (const auto& [op, value] : {std::pair{3, 0}, std::pair{2, 4}}) {
    TearDown();
    SetUp();
    EXPECT_EQ(Run({Decl(1000, kStr, {4}, 0, "t")},
                  [&, op = op, value = value](ScriptWriter& s) {
                    s.Cmd(cmd::kArrayEdit, {kxw::Arg(kw::kArrA, Ref(1000)),
                                            kxw::Arg(kw::kArrResize, N(value), 1, static_cast<uint8_t>(op))});
                  }),
              0);
    EXPECT_EQ(Notices(), std::vector<std::string>{Utf8ToCp932("変更後の配列サイズが不正です。")});
    EXPECT_EQ(GetVarRecord(1000)->element_count, 4);
    EXPECT_EQ(Str(1000, 3), "t");
  }
}

TEST_F(RuntimeArrayTest, ElementEditsNeedOneDimension) {
  struct Case {
    kxw::ArgSpec arg;
    const char* notice;
  };
  const Case cases[] = {
      {kxw::Arg(kw::kArrResize, N(0), 1, 0), "変更後の配列サイズが不正です。"},
      {kxw::Arg(kw::kArrResize, N(4), 1, 0),
       "配列サイズを変更しようとしましたが、この変数は１次元配列ではありません。"},
      {kxw::IntArg(kw::kArrInsert, 0), "配列挿入処理をしようとしましたが、この変数は１次元配列ではありません。"},
      {kxw::IntArg(kw::kArrErase, 0), "配列削除処理をしようとしましたが、この変数は１次元配列ではありません。"},
  };
  for (size_t i = 0; i < 4; ++i) {
    TearDown();
    SetUp();
    // The first case resizes a one-dimensional array to 0; the others work on a 2x2 array.
    const uint16_t target = i == 0 ? 1000 : 1001;
    EXPECT_EQ(Run({Decl(1000, kInt, {3}, 4), Decl(1001, kInt, {2, 2}, 4)},
                  [&](ScriptWriter& s) {
                    s.Cmd(cmd::kArrayEdit, {kxw::Arg(kw::kArrA, Ref(target)), cases[i].arg});
                  }),
              0);
    EXPECT_EQ(Notices(), std::vector<std::string>{J(cases[i].notice)}) << i;
    EXPECT_EQ(GetVarRecord(1000)->element_count, 3);
    EXPECT_EQ(Int(1001, 3), 4);
  }
}

TEST_F(RuntimeArrayTest, VariableInformation) {
  struct Case {
    std::vector<kxw::ArgSpec> args;
    int64_t want;
  };
  auto info = [](uint16_t var, std::vector<kxw::ArgSpec> more) {
    std::vector<kxw::ArgSpec> args = {kxw::Arg(kw::kInfoVar, Ref(var)), kxw::Arg(kw::kInfoDest, Ref(1100))};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const std::vector<Case> cases = {
      {info(1000, {Flag(kw::kInfoType)}), 1},
      {info(1003, {Flag(kw::kInfoType)}), 3},
      {info(1050, {Flag(kw::kInfoType)}), 0},
      {info(1001, {Flag(kw::kInfoDims)}), 2},
      {info(1001, {Flag(kw::kInfoDim1 + 1)}), 5},
      {info(1001, {Flag(kw::kInfoDim1 + 2)}), 0},
      {info(1000, {Flag(kw::kInfoDim1)}), 0},
      {info(1003, {Flag(kw::kInfoChars)}), 3},
      {info(1004, {Flag(kw::kInfoFirstChar)}), 2},
      {info(1003, {Flag(kw::kInfoFirstChar)}), 1},
      {info(1002, {Flag(kw::kInfoSearch), kxw::IntArg(kw::kInfoIntNeedle, 7)}), 1},
      {info(1002, {Flag(kw::kInfoSearch), kxw::IntArg(kw::kInfoIntNeedle, 7), kxw::IntArg(kw::kInfoStart, 2)}), 2},
      {info(1002, {Flag(kw::kInfoSearch), kxw::IntArg(kw::kInfoIntNeedle, 7), kxw::IntArg(kw::kInfoStart, 3)}), -1},
      {info(1002, {Flag(kw::kInfoSearch), kxw::IntArg(kw::kInfoIntNeedle, 7), kxw::IntArg(kw::kInfoStart, 9)}), -1},
      {info(1005, {Flag(kw::kInfoSearch), kxw::IntArg(kw::kInfoFloatNeedle, 2)}), 1},
      {info(1006, {Flag(kw::kInfoSearch), kxw::StrArg(kw::kInfoTextNeedle, "y")}), 2},
      // The first result keyword given decides.
      {info(1001, {Flag(kw::kInfoDims), Flag(kw::kInfoType)}), 1},
  };
  std::vector<kxw::VarDecl> decls = {Decl(1000, kInt, {}),
                                     Decl(1001, kInt, {3, 5}),
                                     Decl(1002, kInt, {3}),
                                     Decl(1003, kStr, {}, 0, J("aあb")),
                                     Decl(1004, kStr, {}, 0, J("あ")),
                                     Decl(1005, kFloat, {3}),
                                     Decl(1006, kStr, {3}, 0, "x"),
                                     Decl(1100, kInt, {}, -99)};
  for (size_t i = 0; i < cases.size(); ++i) {
    TearDown();
    SetUp();
    EXPECT_EQ(Run(decls,
                  [&](ScriptWriter& s) {
                    s.Assign(E(1002, {0}), N(5));
                    s.Assign(E(1002, {1}), N(7));
                    s.Assign(E(1002, {2}), N(7));
                    s.Assign(E(1005, {1}), N(2));
                    s.Assign(E(1006, {2}), T("y"), 0, 3);
                    s.Cmd(cmd::kVarInfo, cases[i].args);
                  }),
              0)
        << i;
    EXPECT_EQ(Int(1100), cases[i].want) << i;
  }
  // The answers into a double destination are stored as doubles; a string destination takes none
  // (101140).
  struct Into {
    std::vector<kxw::ArgSpec> args;
    double want;
  };
  const auto into = [](uint16_t var, uint16_t dest, std::vector<kxw::ArgSpec> more) {
    std::vector<kxw::ArgSpec> args = {kxw::Arg(kw::kInfoVar, Ref(var)), kxw::Arg(kw::kInfoDest, Ref(dest))};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const std::vector<Into> doubles = {
      {into(1001, 1101, {Flag(kw::kInfoType)}), 1},
      {into(1001, 1101, {Flag(kw::kInfoDims)}), 2},
      {into(1001, 1101, {Flag(kw::kInfoDim1 + 1)}), 5},
      {into(1004, 1101, {Flag(kw::kInfoFirstChar)}), 2},
      {into(1003, 1101, {Flag(kw::kInfoChars)}), 3},
      {into(1002, 1101, {Flag(kw::kInfoSearch), kxw::IntArg(kw::kInfoIntNeedle, 7)}), 1},
  };
  for (size_t i = 0; i < doubles.size(); ++i) {
    TearDown();
    SetUp();
    std::vector<kxw::VarDecl> with_double = decls;
    with_double.push_back(Decl(1101, kFloat, {}, -99));
    EXPECT_EQ(Run(with_double,
                  [&](ScriptWriter& s) {
                    s.Assign(E(1002, {1}), N(7));
                    s.Cmd(cmd::kVarInfo, doubles[i].args);
                  }),
              0)
        << i;
    EXPECT_EQ(Float(1101), doubles[i].want) << i;
  }
  for (const kxw::ArgSpec& query : {Flag(kw::kInfoType), Flag(kw::kInfoFirstChar), Flag(kw::kInfoChars)}) {
    TearDown();
    SetUp();
    std::vector<kxw::VarDecl> with_text = decls;
    with_text.push_back(Decl(1102, kStr, {}, 0, "keep"));
    EXPECT_EQ(Run(with_text, [&](ScriptWriter& s) { s.Cmd(cmd::kVarInfo, into(1003, 1102, {query})); }), 101140);
    EXPECT_EQ(Str(1102), "keep");
  }

  // An empty text has no first character; a number has no characters.
  TearDown();
  SetUp();
  EXPECT_EQ(Run({Decl(1000, kStr, {}), Decl(1100, kInt, {}, -99)},
                [&](ScriptWriter& s) { s.Cmd(cmd::kVarInfo, info(1000, {Flag(kw::kInfoFirstChar)})); }),
            101450);
  EXPECT_EQ(Int(1100), -99);
  TearDown();
  SetUp();
  EXPECT_EQ(Run({Decl(1000, kInt, {}), Decl(1100, kInt, {}, -99)},
                [&](ScriptWriter& s) { s.Cmd(cmd::kVarInfo, info(1000, {Flag(kw::kInfoChars)})); }),
            108220);
}

}  // namespace

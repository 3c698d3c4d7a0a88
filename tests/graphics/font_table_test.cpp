// The face list and the default faces of the text-style slots, with fake face lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/font_commands.h"
#include "graphics/font_table.h"
#include "platform/fake/fake_fonts.h"
#include "platform/text_sjis.h"
#include "script/vars/assign_op.h"

namespace {

class FontTableTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallFakeFonts(); }
  void TearDown() override {
    ResetFontTable();
    RemoveFakeFonts();
  }
  static FontFaceEntry Face(const char* utf8, uint8_t script = 0) {
    return FakeFace(Utf8ToCp932(utf8).c_str(), script, 0);
  }
  static std::string SlotFace(uint32_t slot) {
    FontSelectSlot(slot);
    const std::string name = Cp932ToUtf8(FontSlotFaceName());
    FontSelectSlot(0);
    return name;
  }
};

TEST_F(FontTableTest, DefaultFacesByTheirOrder) {
  struct Case {
    std::vector<FontFaceEntry> faces;
    std::string preferred;
    std::string expected;
  } cases[] = {
      {{Face("Alpha"), Face("ＭＳ 明朝"), Face("ＭＳ ゴシック"), Face("標準ゴシック")}, "Alpha", "ＭＳ ゴシック"},
      // Without the first name, the last of the others that is installed.
      {{Face("Alpha"), Face("ＭＳ 明朝"), Face("標準ゴシック")}, "Alpha", "ＭＳ 明朝"},
      // Without any of them, the face the system prefers for Japanese.
      {{Face("Alpha"), Face("IPAGothic")}, "IPAGothic", "IPAGothic"},
      // ... and without that one face 0.
      {{Face("Alpha"), Face("Beta")}, "", "Alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ResetFontTable();
    TheFakeFonts.faces = c.faces;
    TheFakeFonts.preferred = c.preferred;
    ASSERT_EQ(EnumerateFonts(), 0);
    EXPECT_EQ(FontCount(), static_cast<int32_t>(c.faces.size()));
    for (uint32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(SlotFace(slot), c.expected) << slot;
    EXPECT_EQ(FontTable.current_slot, 0u);
    EXPECT_EQ(TextStyleSlots[7].size, 20);
    EXPECT_EQ(TextStyleSlots[7].colour2, 0xFFFFFFu);
  }
}

TEST_F(FontTableTest, FaceFunctions) {
  TheFakeFonts.faces = {Face("Alpha", 0), Face("Alpha", 1), FakeFace("Prop", 1, 1)};
  ASSERT_EQ(EnumerateFonts(), 0);
  EXPECT_EQ(FontSelectByName("Alpha"), 1);
  EXPECT_EQ(FontSlotFaceIndex(), 0);  // the first entry of a name
  EXPECT_EQ(FontSetSlotFace(2), 1);
  EXPECT_EQ(FontSlotIsProportional(), 1);
  EXPECT_EQ(FontSetSlotFace(3), 0);
  EXPECT_EQ(FontSlotFaceIndex(), 2);
  EXPECT_EQ(FontScriptFlagAt(0), 0);
  EXPECT_EQ(FontScriptFlagAt(1), 1);
  EXPECT_EQ(FontFaceNameAt(3), nullptr);
  EXPECT_EQ(FontSelectByName("Missing"), 0);
  // A slot outside 0..7 selects nothing.
  FontSelectSlot(9);
  EXPECT_EQ(FontTable.current_slot, 0u);
}

TEST_F(FontTableTest, SettingOperators) {
  struct Case {
    uint8_t op;
    int64_t old_value, operand, expected;
  } cases[] = {
      {kAssignSet, 5, 300, 300},                                // '=' is held by the argument's range check, not here
      {kAssignAdd, 250, 10, 256}, {kAssignAdd, 10, -20, -10},   // '+=' is lowered only at the limit
      {kAssignSub, 5, 10, 0},     {kAssignSub, 250, -10, 260},  // '-=' is raised only at 0
      {kAssignMul, 100, 3, 256},  {kAssignMul, 100, -3, 0},    {kAssignDiv, 100, 0, 100},
      {kAssignDiv, 100, -1, 0},   {kAssignMod, 100, 7, 100},   {kAssignXor, 100, 7, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyFontSettingOp(c.op, c.old_value, c.operand, 256), c.expected)
        << int(c.op) << " " << c.old_value << " " << c.operand;
  }
}

}  // namespace

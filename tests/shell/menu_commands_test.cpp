// The menu commands through scripts: items in the menu tree, the menu bar and popups built from them,
// the answers of the information command and the menu command that a choice reports.
#include <gtest/gtest.h>

#include <string>

#include "script/errors/error_report.h"
#include "script/vars/assign_op.h"
#include "shell/menu_commands.h"
#include "shell/shell_command_fixture.h"

namespace {

// Most tests here write a short script with a lambda, let Run execute it and compare the error
// number it returns, where 0 means that nothing was refused. They then look at the results in the
// menu tree, the fake window host or the MenuCommand and PopupRequest variables. Scripts name
// paths without the M0 prefix, while lookups straight in the tree need it: "file/" in a script is
// the folder M0/file there.
class MenuCommandsTest : public ShellCommandTest {
 protected:
  // Writes one set command with path, text and order key. The key is always passed because a new
  // item without one is refused with 100240. Switches and ids go in through more, after these
  // three.
  static void Item(kxw::ScriptWriter& s, const std::string& path, const std::string& text, int64_t order,
                   std::vector<kxw::ArgSpec> more = {}) {
    std::vector<kxw::ArgSpec> args = {StrArg(kMenuPath, path), StrArg(kMenuText, text), IntArg(kMenuOrder, order)};
    for (auto& a : more) args.push_back(std::move(a));
    s.Cmd(cmd::kMenuItemSet, std::move(args));
  }
  // A file menu under M0: Open (id 11), a separator, Quit (id 13).
  static void FileMenu(kxw::ScriptWriter& s) {
    // The slash at the end makes a folder, which later lookups find as "M0/file" with 1 as the
    // last argument; items are looked up with 0.
    Item(s, "file/", "File", 1);
    Item(s, "file/open", "Open", 1, {IntArg(kMenuId, 11)});
    // An empty text is what makes this a separator. It gets no id, and the built bar shows it as a
    // disabled entry.
    Item(s, "file/sep", "", 2);
    Item(s, "file/quit", "Quit", 3, {IntArg(kMenuId, 13)});
  }
  static std::vector<std::string> Texts(const std::vector<HostMenuItem>& menu) {
    std::vector<std::string> out;
    // Separators are written as "-", so one list comparison checks the order, the texts and the
    // places of the separators together.
    for (const HostMenuItem& i : menu) out.push_back(i.separator ? "-" : i.text);
    return out;
  }
};

TEST_F(MenuCommandsTest, FileMenuBecomesTheMainWindowsMenuBar) {
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              FileMenu(s);
              s.Cmd(cmd::kWindow, {StrArg(kWinMenuBar, "file/")});
            }),
            0);
  const FakeWindow w = TheFakeWindowHost.Window(0);
  ASSERT_TRUE(w.has_menu_bar);
  // The set holds its menus in a flat list, so the bar's own entries must be looked up through the
  // root index.
  const std::vector<HostMenuItem>& bar = w.menu_bar.menus[size_t(w.menu_bar_root)];
  EXPECT_EQ(Texts(bar), (std::vector<std::string>{"Open", "-", "Quit"}));
  EXPECT_EQ(bar[0].id, 11u);
  EXPECT_TRUE(bar[0].enabled);
  EXPECT_FALSE(bar[1].enabled);
  EXPECT_EQ(bar[2].id, 13u);
  EXPECT_STREQ(MainWindowRecord()->menu_path, "M0/file");

  // A choice on the bar reaches the scripts as the menu command (its low 16 bits).
  HostEvent ev{};
  ev.kind = HostEventKind::kMenuCommand;
  ev.window = 0;
  // More than 16 bits on purpose: 0x12345 & 0xFFFF is 0x2345, which the scripts then see.
  ev.code = 0x12345;
  GameWindowMessage(&ev);
  EXPECT_EQ(MenuCommand.load(), 0x2345);
}

TEST_F(MenuCommandsTest, SwitchesAndSubmenusShowInTheBuiltMenu) {
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              Item(s, "m/", "M", 1);
              // A hidden item is left out of the built menu altogether, so the later ones move up:
              // Grey lands at index 0, Tick at 1, More at 2 and the empty folder at 3.
              Item(s, "m/hidden", "Hidden", 1, {IntArg(kMenuShown, 0)});
              Item(s, "m/grey", "Grey", 2, {IntArg(kMenuEnabled, 0)});
              Item(s, "m/tick", "Tick", 3, {IntArg(kMenuChecked, 1)});
              Item(s, "m/sub/", "More", 4);
              Item(s, "m/sub/deep", "Deep", 1, {IntArg(kMenuId, 0x100000007)});
              Item(s, "m/empty/", "Empty folder", 5);
              s.Cmd(cmd::kWindow, {StrArg(kWinMenuBar, "m/")});
            }),
            0);
  const FakeWindow w = TheFakeWindowHost.Window(0);
  ASSERT_TRUE(w.has_menu_bar);
  const auto& menus = w.menu_bar.menus;
  const std::vector<HostMenuItem>& top = menus[0];
  EXPECT_EQ(Texts(top), (std::vector<std::string>{"Grey", "Tick", "More", "Empty folder"}));
  EXPECT_FALSE(top[0].enabled);
  EXPECT_TRUE(top[1].checked);
  // Menu 0 is the folder itself, so its first submenu gets index 1. This has to be an ASSERT,
  // since menus[1] is read right after it.
  ASSERT_EQ(top[2].submenu, 1);
  EXPECT_EQ(Texts(menus[1]), (std::vector<std::string>{"Deep"}));
  // The built menu carries the id's low 32 bits.
  EXPECT_EQ(menus[1][0].id, 7u);
  // A folder without items is a plain item.
  EXPECT_EQ(top[3].submenu, -1);
}

// The key rules, case by case. Set and add may give negative keys, but subtract, multiply and
// divide fall back to 1 when the result is below it: 1 - 5 = -4 gives 1, and 3 * -2 = -6 gives 1.
// Dividing by zero and an operator such as xor leave the base as it was. Adding wraps at 32 bits,
// so 0x7FFFFFFF + 1 becomes INT32_MIN and is not raised to 1.
TEST_F(MenuCommandsTest, OrderKeyOperators) {
  struct Case {
    uint8_t op;
    int64_t base, value;
    int32_t key;
  };
  const Case cases[] = {
      {kAssignSet, 1, -1, -1},
      {kAssignAdd, 1, 5, 6},
      {kAssignSub, 1, 5, 1},
      {kAssignMul, 3, -2, 1},
      {kAssignMul, 0x10000, 0x10001, 0x10000},  // 64-bit product, cut to 32 bits
      {kAssignDiv, 9, 2, 4},
      {kAssignDiv, 9, 0, 9},
      {kAssignDiv, 9, -3, 1},
      {kAssignAdd, 0x7FFFFFFF, 1, INT32_MIN},
      {kAssignXor, 9, 1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.op) + " " + std::to_string(c.base) + " " + std::to_string(c.value));
    // The product 0x10000 * 0x10001 is 0x100010000; its low 32 bits are 0x10000, which is why that
    // case gives its base back.
    EXPECT_EQ(MenuOrderKey(c.op, c.base, c.value), c.key);
  }
}

TEST_F(MenuCommandsTest, NewItemsTakeTheirKeysFromOneAndAMissingKeyOrTextIsRefused) {
  const int32_t error = Run([](kxw::ScriptWriter& s) {
    // A new item has no key yet, so the operator works on a base of 1: 1 + 5 = 6 here, and 1 - 5 =
    // -4 for "minus", which ends as 1.
    s.Cmd(cmd::kMenuItemSet,
          {StrArg(kMenuPath, "plus"), StrArg(kMenuText, "P"), Arg(kMenuOrder, N(5), kxw::expr_type::kInt, kAssignAdd)});
    s.Cmd(cmd::kMenuItemSet, {StrArg(kMenuPath, "minus"), StrArg(kMenuText, "M"),
                              Arg(kMenuOrder, N(5), kxw::expr_type::kInt, kAssignSub)});
    s.Cmd(cmd::kMenuItemSet, {StrArg(kMenuPath, "negative"), StrArg(kMenuText, "N"), IntArg(kMenuOrder, -1)});
    // An existing item keeps its text without keyword 1 and moves with keyword 2.
    s.Cmd(cmd::kMenuItemSet, {StrArg(kMenuPath, "plus"), Arg(kMenuOrder, N(2), kxw::expr_type::kInt, kAssignMul)});
    // A new item without a text raises 100260, and no node may be left behind. An existing item
    // may leave the text out, as the command before shows.
    s.Cmd(cmd::kMenuItemSet, {StrArg(kMenuPath, "notext"), IntArg(kMenuOrder, 1)});
  });
  EXPECT_EQ(error, 100260);
  ObjectTreeNode* m0 = FindTreeNode(&MenuTreeRoot, "M0", 1);
  ASSERT_NE(m0, nullptr);
  // 1 + 5 = 6 from the first command, then 6 * 2 = 12 from the later one.
  EXPECT_EQ(FindTreeNode(m0, "plus", 0)->order_key, 12);
  EXPECT_STREQ(MenuItemOf(FindTreeNode(m0, "plus", 0))->text, "P");
  EXPECT_EQ(FindTreeNode(m0, "minus", 0)->order_key, 1);
  EXPECT_EQ(FindTreeNode(m0, "negative", 0)->order_key, -1);
  EXPECT_EQ(FindTreeNode(m0, "notext", 0), nullptr);
}

TEST_F(MenuCommandsTest, NewItemWithoutKeyRaises100240) {
  EXPECT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kMenuItemSet, {StrArg(kMenuPath, "nokey"), StrArg(kMenuText, "K")});
            }),
            100240);
  EXPECT_EQ(FindTreeNode(&MenuTreeRoot, "M0/nokey", 0), nullptr);
}

TEST_F(MenuCommandsTest, TextsAreCutAtACharacterBoundary) {
  // 259 ASCII bytes and a two-byte character would end at byte 261: the character is left out.
  const std::string text = std::string(259, 'a') + "\x82\xa0" + "tail";
  ASSERT_EQ(Run([&](kxw::ScriptWriter& s) { Item(s, "long", text, 1); }), 0);
  const MenuItemPayload* item = MenuItemOf(FindTreeNode(&MenuTreeRoot, "M0/long", 0));
  ASSERT_NE(item, nullptr);
  // The text ends at 259 bytes even though one more would fit: the cut neither keeps half of the
  // two-byte character nor pulls the "t" of the tail forward.
  EXPECT_EQ(std::string(item->text), std::string(259, 'a'));
}

TEST_F(MenuCommandsTest, TheHundredAndTwentyEighthMenuFailsTheBarAndLeavesNoBar) {
  // One menu for the folder and one per submenu: 126 submenus fit, 127 do not.
  for (int32_t submenus : {126, 127}) {
    SCOPED_TRACE(submenus);
    // Built straight in the tree, without a script, so the paths carry M0. The third argument of
    // CreateTreeNode is 1 for a folder and 0 for an item, and the fourth is the order key.
    ObjectTreeNode* folder = CreateTreeNode(&MenuTreeRoot, "M0/big", 1, submenus);
    ASSERT_NE(CreateNamedPayload(folder, "Big"), nullptr);
    for (int32_t i = 0; i < submenus; ++i) {
      const std::string sub = "M0/big/s" + std::to_string(i);
      ObjectTreeNode* s = CreateTreeNode(&MenuTreeRoot, sub.c_str(), 1, i);
      ASSERT_NE(CreateNamedPayload(s, "Sub"), nullptr);
      // Each subfolder needs an item, because an empty folder becomes a plain entry and would not
      // count as a menu.
      ASSERT_NE(CreateNamedPayload(CreateTreeNode(&MenuTreeRoot, (sub + "/x").c_str(), 0, 1), "X"), nullptr);
    }
    // A bar from before goes too when the new one cannot be built.
    HostMenuSet old;
    old.menus.push_back({HostMenuItem{}});
    HostWindowSetMenuBar(0, &old, 0);
    // The call returns 0 in both rounds, so only the window and the shared set tell whether the
    // bar was built: 1 + 126 = 127 menus succeed, 1 + 127 = 128 fail.
    EXPECT_EQ(BuildMenuBar("M0/big", MainWindowRecord()), 0);
    EXPECT_EQ(TheFakeWindowHost.Window(0).has_menu_bar, submenus == 126);
    if (submenus == 126) {
      EXPECT_EQ(TheFakeWindowHost.Window(0).menu_bar.menus.size(), 127u);
    } else {
      EXPECT_TRUE(MenuSets.sets[kMenuSetBar].menus.empty());
    }
    // The next round creates the same paths again and must start from an empty folder.
    DeleteMenuFolder(FindTreeNode(&MenuTreeRoot, "M0/big", 1));
  }
}

TEST_F(MenuCommandsTest, MissingMenuBarFolderRaises101250) {
  EXPECT_EQ(Run([](kxw::ScriptWriter& s) { s.Cmd(cmd::kWindow, {StrArg(kWinMenuBar, "nothing/")}); }), 101250);
  EXPECT_FALSE(TheFakeWindowHost.Window(0).has_menu_bar);
}

TEST_F(MenuCommandsTest, GetInfoAnswersTheFirstQueryGiven) {
  constexpr uint16_t kAnswers = 1000, kText = 1001, kMissing = 1002, kMissingText = 1003, kFloat = 1004;
  // Asks a single question about path: the query is a keyword switched on with 1, and the answer
  // goes into the variable or array element in target.
  auto info = [](kxw::ScriptWriter& s, const char* path, uint8_t query, kxw::Bytecode target) {
    s.Cmd(cmd::kMenuGetInfo, {Arg(kMenuInfoResult, target), StrArg(kMenuInfoPath, path), IntArg(query, 1)});
  };
  const int32_t error = Run(
      [&](kxw::ScriptWriter& s) {
        // The enabled switch and the id are wider than they need be to show the cut: 0x10005 is
        // answered as 5, while the id 0x123456789 comes back whole, unlike in a built menu.
        Item(s, "i", "Item", 7,
             {IntArg(kMenuShown, 1), IntArg(kMenuEnabled, 0x10005), IntArg(kMenuChecked, 1),
              IntArg(kMenuId, 0x123456789)});
        const kxw::Bytecode slots[] = {kxw::Bytecode().Elem(kAnswers, {N(0)}), kxw::Bytecode().Elem(kAnswers, {N(1)}),
                                       kxw::Bytecode().Elem(kAnswers, {N(2)}), kxw::Bytecode().Elem(kAnswers, {N(3)}),
                                       kxw::Bytecode().Elem(kAnswers, {N(4)}), kxw::Bytecode().Elem(kAnswers, {N(5)})};
        info(s, "i", kMenuInfoExists, slots[0]);
        info(s, "i", kMenuInfoShown, slots[1]);
        info(s, "i", kMenuInfoEnabled, slots[2]);
        info(s, "i", kMenuInfoOrder, slots[3]);
        info(s, "i", kMenuInfoChecked, slots[4]);
        info(s, "i", kMenuInfoId, slots[5]);
        info(s, "i", kMenuInfoText, Ref(kText));
        // Asking about an item that does not exist raises no error. A string target is emptied, as
        // kMissingText shows; kMissing is written again further down, so its final 1 belongs to
        // that later command.
        info(s, "nothing", kMenuInfoShown, Ref(kMissing));
        info(s, "nothing", kMenuInfoShown, Ref(kMissingText));
        info(s, "i", kMenuInfoExists, Ref(kFloat));
        // Shown and checked both asked: shown answers.
        s.Cmd(cmd::kMenuGetInfo, {Arg(kMenuInfoResult, Ref(kMissing)), StrArg(kMenuInfoPath, "i"),
                                  IntArg(kMenuInfoChecked, 1), IntArg(kMenuInfoShown, 1)});
        // A number into a string variable is refused.
        info(s, "i", kMenuInfoExists, Ref(kText));
      },
      {IntVar(kAnswers, -9, {6}), StrVar(kText, "old"), IntVar(kMissing, -9), StrVar(kMissingText, "old"),
       FloatVar(kFloat, 0.5)});
  // This is the error of the last command, number into string; kText still holds "Item"
  // afterwards.
  EXPECT_EQ(error, 101140);
  EXPECT_EQ(Int(kAnswers, 0), 1);
  EXPECT_EQ(Int(kAnswers, 1), 1);
  EXPECT_EQ(Int(kAnswers, 2), 5);  // the low 16 bits, signed
  EXPECT_EQ(Int(kAnswers, 3), 7);
  EXPECT_EQ(Int(kAnswers, 4), 1);
  EXPECT_EQ(Int(kAnswers, 5), 0x123456789);
  EXPECT_EQ(Str(kText), "Item");
  EXPECT_EQ(Int(kMissing), 1);
  EXPECT_EQ(Str(kMissingText), "");
  EXPECT_EQ(Float(kFloat), 1.0);
}

TEST_F(MenuCommandsTest, DeletingAFolderTakesItsItemsButNotTheBuiltBar) {
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              FileMenu(s);
              s.Cmd(cmd::kWindow, {StrArg(kWinMenuBar, "file/")});
              s.Cmd(cmd::kMenuDelete, {StrArg(kMenuShowPath, "file/")});
              // Deleting a path that is not there is no error, so the script still ends with 0.
              s.Cmd(cmd::kMenuDelete, {StrArg(kMenuShowPath, "nothere")});
            }),
            0);
  EXPECT_EQ(FindTreeNode(&MenuTreeRoot, "M0/file", 1), nullptr);
  // M0 itself stays, now without children.
  EXPECT_EQ(MenuTreeRoot.first_child->child_count, 0u);
  // The window has its own built menu, so its three entries outlive the folder they came from.
  EXPECT_EQ(TheFakeWindowHost.Window(0).menu_bar.menus[0].size(), 3u);
}

TEST_F(MenuCommandsTest, PopupShowsAtTheNextFrameEndAndReportsTheChoice) {
  {
    // The lock is held only in this small block, so it is free again before the script runs.
    std::lock_guard<std::mutex> g(TheFakeWindowHost.lock);
    TheFakeWindowHost.cursor_x = 300;
    TheFakeWindowHost.cursor_y = 200;
  }
  ASSERT_EQ(Run([](kxw::ScriptWriter& s) {
              FileMenu(s);
              // Neither show command leaves a request: the first has its open switch at 0, the
              // second names a missing folder, which is not an error. A set_index of 0 means that
              // no popup is waiting.
              s.Cmd(cmd::kMenuShow, {StrArg(kMenuShowPath, "file/"), IntArg(kMenuShowOpen, 0)});
              s.Cmd(cmd::kMenuShow, {StrArg(kMenuShowPath, "missing/"), IntArg(kMenuShowOpen, 1)});
            }),
            0);
  EXPECT_EQ(PopupRequest.set_index.load(), 0);

  // A choice of an item with a wide id reports its low 16 bits; a dismissed popup reports 0.
  for (uint32_t answer : {0x12345u, 0u}) {
    ObjectTreeNode* file = FindTreeNode(&MenuTreeRoot, "M0/file", 1);
    // The order matters: the set is built first, then requested, and only ShowRequestedPopup shows
    // it, reports the choice and clears the request.
    BuildPopupSet(kMenuSetPopup, file);
    RequestPopup(kMenuSetPopup);
    EXPECT_EQ(PopupRequest.set_index.load(), kMenuSetPopup);
    TheFakeWindowHost.popup_answer = answer;
    // A value that neither round reports, so that the 0 of a dismissed popup is seen to be
    // written.
    MenuCommand.store(99);
    ShowRequestedPopup();
    EXPECT_EQ(MenuCommand.load(), int64_t{answer & 0xFFFF});
    EXPECT_EQ(PopupRequest.set_index.load(), 0);
  }
  ASSERT_EQ(TheFakeWindowHost.popups.size(), 2u);
  const FakePopup& p = TheFakeWindowHost.popups[0];
  EXPECT_EQ(p.x, 300);
  EXPECT_EQ(p.y, 200);
  // In a popup set, menu 0 holds an entry with this fixed text, and the folder's items sit in the
  // menu that root points to.
  EXPECT_EQ(p.set.menus[0][0].text, "MENUSET");
  EXPECT_EQ(Texts(p.set.menus[size_t(p.root)]), (std::vector<std::string>{"Open", "-", "Quit"}));
}

}  // namespace

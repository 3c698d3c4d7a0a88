// Where file commands may write: engine paths resolved to real paths must lie under an allowed root;
// ".." parts, absolute paths, symlinks (a final one too, and one pointing nowhere) and CP932 pairs are
// resolved before the test. Also the stderr answers of the message box and the input dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host_path.h"
#include "platform/notice.h"
#include "support/test_folder.h"

namespace {

class WriteConfinement : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTestFolder("kx_roots_", &game_, &old_cwd_));
    std::string unused;
    ASSERT_TRUE(MakeTestFolder("kx_outside_", &outside_, &unused));
    std::filesystem::create_directories(game_ + "/Save");
    std::filesystem::current_path(game_);
    ForgetHostPathCache();
    SetWriteRoots({game_});
  }
  void TearDown() override {
    SetWriteRoots({});
    std::filesystem::remove_all(outside_);
    RemoveTestFolder(game_, old_cwd_);
    ForgetHostPathCache();
  }
  std::string game_, outside_, old_cwd_;
};

TEST_F(WriteConfinement, InsideAndOutside) {
  const std::string out_name = outside_.substr(outside_.rfind('/') + 1);
  ASSERT_EQ(symlink(outside_.c_str(), (game_ + "/out").c_str()), 0);
  ASSERT_EQ(symlink((outside_ + "/new.txt").c_str(), (game_ + "/dangling").c_str()), 0);
  ASSERT_EQ(symlink((game_ + "/Save").c_str(), (game_ + "/saves").c_str()), 0);
  struct Case {
    std::string path;
    bool allowed;
    std::string real;  // expected real path when allowed (relative to the game folder)
  };
  const std::vector<Case> cases = {
      {"save\\a.sd", true, "Save/a.sd"},
      {"new\\deeper\\x", true, "new/deeper/x"},
      {"save\\..\\x", true, "x"},
      {"saves\\b", true, "Save/b"},
      {"", false, ""},
      {"..\\x", false, ""},
      {"save\\..\\..\\x", false, ""},
      {"..\\" + out_name + "\\x", false, ""},
      {outside_ + "/x", false, ""},
      {"out\\x", false, ""},
      {"out", false, ""},
      {"dangling", false, ""},
      {"nothing\\..\\..\\x", false, ""},
      // 0x815F is a full-width backslash, not a separator: one name inside the game folder.
      {"..\x81\x5Fx", true, "..＼x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string real = "unchanged";
    EXPECT_EQ(HostPathForWrite(c.path.c_str(), &real), c.allowed);
    if (c.allowed) {
      EXPECT_EQ(real, c.real.empty() ? game_ : game_ + "/" + c.real);
    } else {
      EXPECT_EQ(real, "unchanged");
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(outside_));
}

TEST_F(WriteConfinement, NoRootsAllowNothing) {
  SetWriteRoots({});
  std::string real;
  EXPECT_FALSE(HostPathForWrite("x", &real));
  SetWriteRoots({"", outside_});
  EXPECT_TRUE(HostPathForWrite((outside_ + "/y").c_str(), &real));
}

TEST(StderrBoxes, AnswerTheDefaultButtonAndTheInitialText) {
  SetNoticeBackend(nullptr);
  const NoticeBackend* b = GetNoticeBackend();
  testing::internal::CaptureStderr();
  const MessageBoxRequest yes_no{"cap", "go?", BoxButtons::kYesNo, BoxIcon::kQuestion, 2};
  EXPECT_EQ(b->message_box(&yes_no), 2);
  const MessageBoxRequest ok{"cap", "fine", BoxButtons::kOk, BoxIcon::kNone, 3};
  EXPECT_EQ(b->message_box(&ok), 1);
  const InputDialogRequest input{"cap", "name?", "\x82\xA0\x82\xA2xyz", 5};
  std::string typed;
  EXPECT_EQ(b->input_dialog(&input, &typed), 1);
  // Nothing is typed: the first text comes back whole, longer than the limit as it is.
  EXPECT_EQ(typed, "\x82\xA0\x82\xA2xyz");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "cap: go? [No]\ncap: fine [OK]\ncap: name? [あいxyz]\n");
}

}  // namespace

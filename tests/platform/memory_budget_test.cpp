// The script memory budget: the player's KESTRIX_MEMORY_MB, charges and refunds at the limit, and
// heap blocks that carry their charge.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/charged_block.h"
#include "platform/memory_budget.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// Restores the limit the test program started with.
class MemoryBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_limit_ = ScriptMemoryLimit(); }
  void TearDown() override { SetScriptMemoryLimit(saved_limit_); }
  // Makes `room` bytes the whole of what is left.
  static void LeaveRoom(uint64_t room) { SetScriptMemoryLimit(ScriptMemoryInUse() + room); }

 private:
  uint64_t saved_limit_ = 0;
};

TEST(MemoryBudgetSetting, ThePlayersMegabytesOrHalfTheMachine) {
  constexpr uint64_t kMachine = uint64_t{16} << 30;
  struct Case {
    const char* text;  // null: unset
    uint64_t want;
    bool ignored;
  };
  const Case cases[] = {
      {nullptr, kMachine / 2, false},
      {"512", 512 * kMiB, false},
      {"1", kMiB, false},
      {"0064", 64 * kMiB, false},
      {"65536", uint64_t{64} << 30, false},  // more than the machine has: the player's choice
      {"17592186044415", (UINT64_MAX >> 20) << 20, false},
      // Anything else keeps the default, and the player is told.
      {"0", kMachine / 2, true},
      {"", kMachine / 2, true},
      {"lots", kMachine / 2, true},
      {"512MB", kMachine / 2, true},
      {" 512", kMachine / 2, true},
      {"+512", kMachine / 2, true},
      {"-1", kMachine / 2, true},
      {"1.5", kMachine / 2, true},
      {"17592186044416", kMachine / 2, true},  // its bytes do not fit 64 bits
      {"99999999999999999999999", kMachine / 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    bool ignored = !c.ignored;
    EXPECT_EQ(ScriptMemoryLimitFor(c.text, kMachine, &ignored), c.want);
    EXPECT_EQ(ignored, c.ignored);
  }
  // A machine whose memory cannot be read sets no limit of its own.
  bool ignored = true;
  EXPECT_EQ(ScriptMemoryLimitFor(nullptr, 0, &ignored), UINT64_MAX);
  EXPECT_FALSE(ignored);
  EXPECT_EQ(ScriptMemoryLimitFor("8", 0, &ignored), 8 * kMiB);
}

TEST_F(MemoryBudgetTest, ChargesStopAtTheLimitAndRefundsGiveRoomBack) {
  const uint64_t before = ScriptMemoryInUse();
  LeaveRoom(100);
  EXPECT_TRUE(ChargeScriptMemory(60));
  EXPECT_FALSE(ChargeScriptMemory(41));
  EXPECT_EQ(ScriptMemoryInUse(), before + 60);  // a refused charge takes nothing
  EXPECT_TRUE(ChargeScriptMemory(40));
  EXPECT_FALSE(ChargeScriptMemory(1));
  EXPECT_FALSE(ChargeScriptMemory(UINT64_MAX));
  RefundScriptMemory(60);
  EXPECT_TRUE(ChargeScriptMemory(60));
  RefundScriptMemory(100);
  EXPECT_EQ(ScriptMemoryInUse(), before);
  // A limit set below what is in use refuses everything until enough is refunded.
  EXPECT_TRUE(ChargeScriptMemory(50));
  SetScriptMemoryLimit(before + 10);
  EXPECT_FALSE(ChargeScriptMemory(1));
  RefundScriptMemory(50);
  EXPECT_TRUE(ChargeScriptMemory(10));
  RefundScriptMemory(10);
}

TEST_F(MemoryBudgetTest, ChargedBlocksCarryTheirChargeThroughResizes) {
  const uint64_t before = ScriptMemoryInUse();
  LeaveRoom(1000);
  auto* block = static_cast<uint8_t*>(ResizeChargedBlock(nullptr, 600));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  EXPECT_EQ(ScriptMemoryInUse(), before + 600);
  std::memset(block, 0x5A, 600);
  // Growth past what is left is refused before the heap is asked: the block stays as it was.
  EXPECT_EQ(ResizeChargedBlock(block, 1001), nullptr);
  EXPECT_EQ(ScriptMemoryInUse(), before + 600);
  EXPECT_EQ(block[599], 0x5A);
  // Growth within the budget charges only the difference and keeps the contents.
  block = static_cast<uint8_t*>(ResizeChargedBlock(block, 1000));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(ScriptMemoryInUse(), before + 1000);
  EXPECT_EQ(block[0], 0x5A);
  EXPECT_EQ(block[599], 0x5A);
  // A second block finds no room until the first shrinks.
  EXPECT_EQ(ResizeChargedBlock(nullptr, 1), nullptr);
  block = static_cast<uint8_t*>(ResizeChargedBlock(block, 10));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(ScriptMemoryInUse(), before + 10);
  void* other = ResizeChargedBlock(nullptr, 990);
  ASSERT_NE(other, nullptr);
  FreeChargedBlock(block);
  FreeChargedBlock(other);
  FreeChargedBlock(nullptr);
  EXPECT_EQ(ScriptMemoryInUse(), before);
}

}  // namespace

// Instance locks: one holder per name, later takers are refused and can ask the holder forward.
#include <gtest/gtest.h>

#include <string>

#include "platform/instance_lock.h"

namespace {

std::string Unique(const char* stem) { return std::string(stem) + "." + std::to_string(getpid()); }

TEST(InstanceLockTest, OneHolderPerNameAndComeForwardRequestsReachIt) {
  const std::string name = Unique("kx-test-lock");
  InstanceLock first;
  ASSERT_EQ(AcquireInstanceLock(&first, name.c_str(), true), kLockHeld);
  InstanceLock second;
  EXPECT_EQ(AcquireInstanceLock(&second, name.c_str(), true), kLockExists);
  EXPECT_EQ(second.fd, -1);

  EXPECT_EQ(TakeComeForwardRequests(&first), 0);
  EXPECT_EQ(AskLockHolderToComeForward(name.c_str()), 0);
  EXPECT_EQ(AskLockHolderToComeForward(name.c_str()), 0);
  EXPECT_EQ(TakeComeForwardRequests(&first), 2);
  EXPECT_EQ(TakeComeForwardRequests(&first), 0);

  // Another name is another lock.
  InstanceLock other;
  EXPECT_EQ(AcquireInstanceLock(&other, (name + "x").c_str(), false), kLockHeld);
  ReleaseInstanceLock(&other);

  ReleaseInstanceLock(&first);
  EXPECT_EQ(AskLockHolderToComeForward(name.c_str()), -1);
  ASSERT_EQ(AcquireInstanceLock(&second, name.c_str(), false), kLockHeld);
  // A lock taken without listening refuses come-forward requests.
  EXPECT_EQ(AskLockHolderToComeForward(name.c_str()), -1);
  ReleaseInstanceLock(&second);
  ReleaseInstanceLock(&second);  // twice is harmless
}

TEST(InstanceLockTest, LongNamesStayDistinct) {
  // Names longer than a socket address: they differ only at their start, which the kept tail
  // does not show; the hash of the whole name tells them apart.
  const std::string tail(300, 'p');
  const std::string a = Unique("a") + tail;
  const std::string b = Unique("b") + tail;
  InstanceLock la, lb, again;
  ASSERT_EQ(AcquireInstanceLock(&la, a.c_str(), true), kLockHeld);
  EXPECT_EQ(AcquireInstanceLock(&lb, b.c_str(), true), kLockHeld);
  EXPECT_EQ(AcquireInstanceLock(&again, a.c_str(), true), kLockExists);
  EXPECT_EQ(AskLockHolderToComeForward(b.c_str()), 0);
  EXPECT_EQ(TakeComeForwardRequests(&la), 0);
  EXPECT_EQ(TakeComeForwardRequests(&lb), 1);
  ReleaseInstanceLock(&la);
  ReleaseInstanceLock(&lb);
}

}  // namespace

// Interrupt registration: a SIGINT reaches every registered instance's
// callback, and removal stops it.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/net/net.h"

namespace {

// Registers a flag-setting callback, raises the interrupt and reads the flags. A positive number
// identifies a registration and is what removal takes; 0 means refused. std::raise returns only
// after the handler has run, so the flags can be read at once.
void setFlag(void *arg) { *static_cast<volatile int *>(arg) = 1; }

TEST(Net, SignalReachesEveryRegistrationUntilRemoved)
{
  volatile int a = 0, b = 0;
  int ra = znet::netSetInterruptHandler(setFlag, const_cast<int *>(&a));
  int rb = znet::netSetInterruptHandler(setFlag, const_cast<int *>(&b));
  ASSERT_GT(ra, 0);
  ASSERT_GT(rb, 0);
  ASSERT_NE(ra, rb);
  std::raise(SIGINT);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);

  // Both flags are cleared so that the second signal alone decides them.
  a = 0;
  b = 0;
  znet::netClearInterruptHandler(ra);
  std::raise(SIGINT);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  znet::netClearInterruptHandler(rb);
  znet::netClearInterruptHandler(rb);  // twice is harmless
  znet::netClearInterruptHandler(999);

  EXPECT_EQ(znet::netSetInterruptHandler(nullptr, nullptr), 0);
}

TEST(Net, TheTableHasALimit)
{
  volatile int flag = 0;
  int regs[znet::kMaxRegistrations];
  for (int &r : regs) {
    r = znet::netSetInterruptHandler(setFlag, const_cast<int *>(&flag));
    ASSERT_GT(r, 0);
  }
  EXPECT_EQ(znet::netSetInterruptHandler(setFlag, const_cast<int *>(&flag)), 0);
  // Emptying the table matters beyond this test, since the registrations point at a local flag.
  for (int r : regs) znet::netClearInterruptHandler(r);
  znet::netRaiseInterrupt();
  EXPECT_EQ(flag, 0);
}

}  // namespace

// The door's tests: the door runs in this process against a scripted
// caller on the emulated COM1, on a clock that moves only as the door waits.
#include <gtest/gtest.h>

#include "gantry/door.h"
#include "support/door_caller.h"

TEST(MyDoorTest, GreetsTheCallerAndThanksForAKey) {
  DoorCaller caller;
  caller.WaitFor("Press a key").Type("x").WaitFor("thank you.").WaitFor("Goodbye.");
  EXPECT_EQ(caller.Run(), 0);
  EXPECT_EQ(caller.Screen().Row(1), "Hello, " + std::string(fixtures::defaults::kUserName) + "!");
  EXPECT_EQ(caller.Screen().Row(2), "Press a key within 30 seconds: thank you.");
}

TEST(MyDoorTest, WithoutAKeyItSaysGoodbyeAfterThirtySeconds) {
  DoorCaller caller;
  caller.WaitFor("Press a key").WaitFor("no key came.", 31);
  EXPECT_EQ(caller.Run(), 0);
  EXPECT_NEAR(caller.SecondsSinceStart(), 30, 1);
}

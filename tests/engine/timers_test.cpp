/*
 * Drives engine::Timers with times the test supplies in milliseconds: after and every register
 * callbacks, and these run inside fire once the time passed to it reaches their due time. The
 * callbacks write to locals captured by reference, so a test reads back what ran, in which order
 * and how often.
 */
#include "engine/clock/timers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Timers;

TEST(Timers, FireOnFrameBoundariesInDueThenCreationOrder) {
  Timers timers;
  std::vector<std::string> fired;
  timers.after(0, 50, [&](int) { fired.push_back("b50"); });
  timers.after(0, 20, [&](int) { fired.push_back("a20"); });
  timers.after(0, 50, [&](int) { fired.push_back("c50"); });
  timers.fire(16.7);
  EXPECT_TRUE(fired.empty());
  timers.fire(33.3);
  EXPECT_EQ(fired, std::vector<std::string>{"a20"});
  timers.fire(50.0);
  EXPECT_EQ(fired, (std::vector<std::string>{"a20", "b50", "c50"}));
}

TEST(Timers, RepeatingTimerCatchesUpAndStopsAfterItsCount) {
  Timers timers;
  std::vector<int> counts;
  timers.every(0, 20, 5, [&](int n) { counts.push_back(n); });
  timers.fire(1000.0 / 60);  // 16.7: none due
  timers.fire(2000.0 / 60);  // 33.3: the 20 ms one
  timers.fire(3000.0 / 60);  // 50: the 40 ms one
  EXPECT_EQ(counts, (std::vector<int>{1, 2}));
  timers.fire(1000);  // 60, 80, 100: then it is spent
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(timers.size(), 0u);
}

TEST(Timers, ForeverTimerKeepsFiring) {
  Timers timers;
  int count = 0;
  // A count of 0 sets no limit. The single fire(1000) makes up the due times 100, 200 and so on to
  // 1000 inclusive, hence 10 calls.
  timers.every(0, 100, 0, [&](int) { ++count; });
  timers.fire(1000);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(timers.size(), 1u);
}

TEST(Timers, CancelBeforeAfterFiringAndTwiceIsHarmless) {
  Timers timers;
  int fired = 0;
  auto a = timers.after(0, 10, [&](int) { ++fired; });
  auto b = timers.after(0, 10, [&](int) { ++fired; });
  timers.cancel(a);
  timers.cancel(a);
  timers.fire(20);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timers.pending(b));
  timers.cancel(b);  // already fired
  timers.cancel(0);
  timers.fire(40);
  EXPECT_EQ(fired, 1);
}

TEST(Timers, CallbackMayCancelAnotherDueTimerAndAddNewOnes) {
  Timers timers;
  std::vector<std::string> fired;
  // Declared before its timer exists so that the first callback can capture it by reference; the
  // id is assigned before fire runs.
  engine::TimerId second = 0;
  timers.after(0, 10, [&](int) {
    fired.push_back("first");
    timers.cancel(second);
    // Due at 10 + 5 = 15, so the fire(10) still in progress leaves it for fire(15).
    timers.after(10, 5, [&](int) { fired.push_back("added"); });
  });
  second = timers.after(0, 10, [&](int) { fired.push_back("second"); });
  timers.fire(10);
  EXPECT_EQ(fired, (std::vector<std::string>{"first"}));
  timers.fire(15);
  EXPECT_EQ(fired, (std::vector<std::string>{"first", "added"}));
}

TEST(Timers, CancelOwnerLeavesOthers) {
  Timers timers;
  int mine = 0, theirs = 0;
  int ownerA = 0, ownerB = 0;
  // Both timers are due at 10, so the owner's address is what tells them apart.
  timers.after(
      0, 10, [&](int) { ++mine; }, &ownerA);
  timers.after(
      0, 10, [&](int) { ++theirs; }, &ownerB);
  timers.cancelOwner(&ownerA);
  timers.fire(10);
  EXPECT_EQ(mine, 0);
  EXPECT_EQ(theirs, 1);
}

}  // namespace

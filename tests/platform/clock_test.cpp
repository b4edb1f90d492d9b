/*
 * Drives the platform clock through a scripted backend, where the test sets and advances local
 * time and sleeps are counted and totalled instead of waited. The tests check that
 * SecondsSinceMidnight moves in timer steps of 1/18.2 s and restarts at midnight, that the date
 * and time texts follow the set time, and that LimitRate spaces passes. Each LimitRate test sets a
 * later date than the tests before it.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "platform/numbers.h"
#include "support/scripted_backend.h"

namespace {

using namespace std::chrono_literals;

class ClockTest : public testsupport::ConsoleFixture {};

// Turns a timer-tick count into float seconds; e.g. 786240 ticks is 43200 s times 18.2.
float Tick(double ticks) {
    return static_cast<float>(ticks / 18.2);
}

TEST_F(ClockTest, SecondsSinceMidnightMovesInTimerSteps) {
    backend().SetLocalTime(2026, 2, 3, 12, 0, 0.0);
    EXPECT_EQ(platform::SecondsSinceMidnight(), Tick(786240));  // 43200 s
    // One tick is about 54.95 ms, so 50 ms stays in the step and 5 ms more crosses into tick
    // 786241.
    backend().Advance(50ms);  // still inside the same step of 54.9 ms
    EXPECT_EQ(platform::SecondsSinceMidnight(), Tick(786240));
    backend().Advance(5ms);
    EXPECT_EQ(platform::SecondsSinceMidnight(), Tick(786241));

    backend().SetLocalTime(2026, 2, 3, 9, 30, 15.5);
    // 9:30:15.5 is 34215.5 s, and the tick count is that times 18.2, rounded down.
    EXPECT_EQ(platform::SecondsSinceMidnight(), Tick(std::floor(34215.5 * 18.2)));
}

TEST_F(ClockTest, MidnightStartsAgainAtZero) {
    backend().SetLocalTime(2026, 2, 3, 23, 59, 59.99);
    const float late = platform::SecondsSinceMidnight();
    EXPECT_GT(late, 86399.9f);
    EXPECT_LT(late, 86400.0f);
    backend().Advance(20ms);
    // 20 ms past 23:59:59.99 is past midnight, so the count starts again at zero.
    EXPECT_EQ(platform::SecondsSinceMidnight(), 0.0f);
    backend().Advance(55ms);
    const float first = platform::SecondsSinceMidnight();
    EXPECT_EQ(first, Tick(1));
    // The float value of one tick, widened to double, prints its float rounding in the digits.
    EXPECT_EQ(platform::RealText(static_cast<double>(first) - 0.0), " 5.494505539536476D-02");
}

TEST_F(ClockTest, DateAndTimeTexts) {
    backend().SetLocalTime(2026, 3, 7, 9, 5, 3.7);
    EXPECT_EQ(platform::DateText(), "03-07-2026");
    EXPECT_EQ(platform::TimeText(), "09:05:03");
    backend().SetLocalTime(2026, 12, 31, 23, 59, 59.0);
    EXPECT_EQ(platform::DateText(), "12-31-2026");
    EXPECT_EQ(platform::TimeText(), "23:59:59");
}

TEST_F(ClockTest, LimitRateAllowsAtMostNPassesASecond) {
    // A date later than any other test's, so no earlier pass is remembered as recent.
    backend().SetLocalTime(2031, 6, 1, 10, 0, 0.0);
    const auto start = backend().Now();
    // The first pass runs at once and each of the other 30 waits 1/30 s, about 1 s in all.
    for (int pass = 0; pass < 31; ++pass)
        platform::LimitRate(30);
    const auto spent = backend().Now() - start;
    EXPECT_GE(spent, 1s - 1ms);
    EXPECT_LT(spent, 1s + 10ms);
    EXPECT_EQ(backend().SleepCount(), 30);
}

TEST_F(ClockTest, LimitRateDoesNotSleepWhenThePassWasSlowEnough) {
    backend().SetLocalTime(2032, 6, 1, 10, 0, 0.0);
    // 40 ms already exceeds the 1/30 s (about 33.3 ms) gap, so the next pass does not sleep.
    platform::LimitRate(30);
    backend().Advance(40ms);
    platform::LimitRate(30);
    EXPECT_EQ(backend().SleepCount(), 0);
    backend().Advance(10ms);
    platform::LimitRate(30);  // 10 ms after the last pass: waits the rest of 1/30 s
    EXPECT_EQ(backend().SleepCount(), 1);
    EXPECT_NEAR(std::chrono::duration<double>(backend().TotalSlept()).count(), 1.0 / 30 - 0.010,
                1e-6);
}

TEST_F(ClockTest, LimitRateSurvivesAClockThatGoesBack) {
    backend().SetLocalTime(2033, 6, 1, 10, 0, 0.0);
    platform::LimitRate(30);
    // A step an hour back must not lead to any sleep.
    backend().SetLocalTime(2033, 6, 1, 9, 0, 0.0);
    platform::LimitRate(30);
    EXPECT_EQ(backend().SleepCount(), 0);
}

}  // namespace

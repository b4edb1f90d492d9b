/*
 * Exercises the platform error layer: trapped errors stored in ErrorNumber, the index check, and
 * fatal errors that show a "Critical Error" message and end the program. Fatal cases run through
 * RunUntilProgramEnded and are checked against the backend's recorded messages. Real signal faults
 * use gtest death tests with no backend installed.
 */
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "platform/backend.h"
#include "support/scripted_backend.h"

namespace {

class ErrorsTest : public testsupport::ConsoleFixture {};

// Each raised error overwrites ErrorNumber, and RuntimeErrorNumber reports the same value. No
// fatal message is produced.
TEST_F(ErrorsTest, TrappedErrorIsStoredAndTheCallerGoesOn) {
    platform::RaiseError(53);
    EXPECT_EQ(platform::ErrorNumber, 53);
    EXPECT_EQ(platform::RuntimeErrorNumber(), 53);
    platform::RaiseError(76);
    EXPECT_EQ(platform::ErrorNumber, 76);
    EXPECT_TRUE(backend().FatalMessages().empty());
}

// An index in [0, size) is returned unchanged; anything else returns -1 and sets error 9. A later
// valid call does not clear the number, hence the reset before the negative case.
TEST_F(ErrorsTest, IndexCheckRaisesNineOutsideTheTable) {
    EXPECT_EQ(platform::IndexCheck(0, 3), 0);
    EXPECT_EQ(platform::IndexCheck(2, 3), 2);
    EXPECT_EQ(platform::ErrorNumber, 0);
    EXPECT_EQ(platform::IndexCheck(3, 3), -1);
    EXPECT_EQ(platform::ErrorNumber, 9);
    platform::ErrorNumber = 0;
    EXPECT_EQ(platform::IndexCheck(-1, 3), -1);
    EXPECT_EQ(platform::ErrorNumber, 9);
}

TEST_F(ErrorsTest, FatalErrorsShowTheirMessageAndEndTheProgram) {
    const struct {
        void (*raise)();
        const char* text;
    } cases[] = {
        {[] { platform::RaiseError(257); }, "Out of memory"},
        {[] { platform::FatalOutOfMemory(); }, "Out of memory"},
        {[] { platform::FatalDivisionByZero(); }, "Division by zero"},
        // With the trap off nothing could resume: a raised error ends the program.
        {[] {
             platform::SetGlobalErrorTrap(false);
             platform::RaiseError(53);
         },
         "Unhandled error 53"},
    };
    // Every case must end with status 1 and add exactly one message captioned "Critical Error".
    for (const auto& c : cases) {
        const auto before = backend().FatalMessages().size();
        const auto status = testsupport::RunUntilProgramEnded(c.raise);
        EXPECT_EQ(status, 1) << c.text;
        ASSERT_EQ(backend().FatalMessages().size(), before + 1);
        EXPECT_EQ(backend().FatalMessages().back().caption, "Critical Error");
        EXPECT_EQ(backend().FatalMessages().back().text, c.text);
    }
    // The fatal runs leave ErrorNumber at 0 in the test process.
    EXPECT_EQ(platform::ErrorNumber, 0);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers stop at a division by zero or a huge allocation before the program's own trap
// could; the signal itself still reaches the trap.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Under the sanitizer, SIGFPE is raised by hand so the program's trap sees it. Otherwise the real
// division faults.
int Divide(int a, int b) {
    if (kSanitized)
        std::raise(SIGFPE);
    return a / b;
}

TEST(ArithmeticFaultDeathTest, DivisionByZeroEndsTheProgramWithItsMessage) {
    // The threadsafe style re-runs the test binary for the child rather than only forking.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without a backend, the fatal message is printed as "caption: text", which the pattern
    // matches. The volatile zero and the printf keep the division from being folded or dropped.
    EXPECT_EXIT(
        {
            platform::InstallBackend(nullptr);
            platform::TrapArithmeticFaults();
            volatile int zero = 0;
            std::printf("%d\n", Divide(7, zero));
        },
        ::testing::ExitedWithCode(1), "Critical Error: Division by zero");
}

// A request for 2^62 bytes cannot succeed; volatile keeps the size from being seen at compile
// time.
TEST(OutOfMemoryDeathTest, FailedAllocationEndsTheProgramWithItsMessage) {
    if (kSanitized)
        GTEST_SKIP() << "the address sanitizer ends a huge allocation itself";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::InstallBackend(nullptr);
            platform::TrapOutOfMemory();
            volatile std::size_t huge = std::size_t{1} << 62;
            char* p = new char[huge];
            std::printf("%p\n", static_cast<void*>(p));
        },
        ::testing::ExitedWithCode(1), "Critical Error: Out of memory");
}

}  // namespace

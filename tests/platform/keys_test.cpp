/*
 * Checks the key queue. PushKey accepts up to fifteen keys and refuses more, PollKey takes the
 * oldest key or gives an empty string, and WaitForKey blocks until a key arrives. Under
 * ConsoleFixture, a scripted backend feeds typed keys, idle polls and two-byte extended keys; each
 * poll draws one step, and the script throws ScriptExhausted once it runs out. KeyWaitTest
 * installs no backend, so a wait there ends only through PushKey from another thread or through
 * InterruptKeyWait.
 */
#include "platform/keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "support/scripted_backend.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ConsoleFixture;

class KeysTest : public ConsoleFixture {};

TEST_F(KeysTest, QueueHoldsFifteenEntriesAndDropsFurtherKeys) {
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(platform::PushKey(std::string(1, char('a' + i))));
    EXPECT_FALSE(platform::PushKey("z"));
    EXPECT_EQ(platform::WaitingKeyCount(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(platform::PollKey(), std::string(1, char('a' + i)));
    EXPECT_EQ(platform::PollKey(), "");
}

TEST_F(KeysTest, BurstTypingLosesWhatTheQueueCannotHold) {
    backend().SetBurstTyping(true);
    // With burst typing, all 20 keys arrive at once. The queue keeps the first 15 (a to o), and
    // the backend counts the other 5 as dropped.
    backend().Type("abcdefghijklmnopqrst");  // 20 keys
    std::string got;
    for (std::string key = platform::PollKey(); !key.empty(); key = platform::PollKey())
        got += key;
    EXPECT_EQ(got, "abcdefghijklmno");
    EXPECT_EQ(backend().DroppedKeys(), 5);
}

TEST_F(KeysTest, ScriptFeedsOneKeyAtATimeAndIdlePollsFindNothing) {
    backend().Type("ab");
    backend().Idle();
    backend().PressExtended(0x48);
    // Each poll consumes one script step. The count of 0 after the first poll shows that "b" has
    // not been queued yet, the Idle step gives the empty poll, and the extended key comes out as
    // NUL followed by its code byte.
    EXPECT_EQ(platform::PollKey(), "a");
    EXPECT_EQ(platform::WaitingKeyCount(), 0);
    EXPECT_EQ(platform::PollKey(), "b");
    EXPECT_EQ(platform::PollKey(), "");
    EXPECT_EQ(platform::PollKey(), std::string("\0\x48", 2));
}

TEST_F(KeysTest, WaitForKeyGivesTheFirstByte) {
    backend().PressExtended(0x4B);
    backend().Type("y");
    // WaitForKey returns only the first byte of an extended key. The next wait returns "y", not
    // the code byte.
    EXPECT_EQ(platform::WaitForKey(), std::string(1, '\0'));
    EXPECT_EQ(platform::WaitForKey(), "y");
}

TEST_F(KeysTest, AnExhaustedScriptEndsWaitsAndEndlessPolling) {
    EXPECT_THROW(platform::WaitForKey(), testsupport::ScriptExhausted);
    // With the idle limit set to 10, a loop of 100 polls on an empty script throws instead of
    // spinning forever.
    backend().SetIdlePollLimit(10);
    EXPECT_THROW(
        {
            for (int i = 0; i < 100; ++i)
                platform::PollKey();
        },
        testsupport::ScriptExhausted);
}

// With a backend that does not script keys, a wait ends by a key from another thread or by
// the window closing.
class KeyWaitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Removes the scripted backend and empties the queue, so keys left over from earlier tests
        // cannot satisfy the wait.
        platform::InstallBackend(nullptr);
        platform::ResetKeyQueue();
    }
    void TearDown() override { platform::ResetKeyQueue(); }

    static std::string WaitWithTimeout() {
        // Runs the wait on its own thread for at most 10 seconds. On timeout, InterruptKeyWait
        // releases it so that get() returns instead of hanging the whole suite.
        auto waiting = std::async(std::launch::async, [] { return platform::WaitForKey(); });
        if (waiting.wait_for(10s) != std::future_status::ready) {
            platform::InterruptKeyWait();
            ADD_FAILURE() << "WaitForKey did not wake up";
        }
        return waiting.get();
    }
};

TEST_F(KeyWaitTest, KeyFromAnotherThreadWakesTheWait) {
    std::thread typist([] {
        std::this_thread::sleep_for(30ms);
        platform::PushKey("k");
    });
    EXPECT_EQ(WaitWithTimeout(), "k");
    typist.join();
}

TEST_F(KeyWaitTest, InterruptEndsTheWaitWithNoKey) {
    std::thread closer([] {
        std::this_thread::sleep_for(30ms);
        platform::InterruptKeyWait();
    });
    EXPECT_EQ(WaitWithTimeout(), "");
    closer.join();
}

}  // namespace

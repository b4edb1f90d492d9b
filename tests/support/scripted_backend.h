// A backend for tests: keys come from a script, the clipboard is a string, titles, tunes,
// fonts and fatal messages are recorded, and the clock is simulated (SleepFor advances it
// without waiting), so a dialogue runs at full speed.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace testsupport {

// Thrown when the program waits for a key that the script does not hold: a test that would
// otherwise hang fails instead.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the key script ran out while the program waited") {}
};

class ScriptedBackend : public platform::Backend {
  public:
    using Clock = std::chrono::system_clock;

    ScriptedBackend();

    // --- The key script (unbounded). Keys move into the real key queue in KeysWanted, by
    // default one at a time, when the program finds the queue empty.
    void Type(const std::string& text);    // one entry per byte
    void Press(const std::string& entry);  // one entry as it is
    void PressExtended(int scanCode);      // the entry 0, scan code
    void Idle(int polls = 1);              // that many polls find no key
    std::size_t ScriptLeft() const;
    // Burst: the whole script goes into the queue at the first poll, as a typist far ahead
    // of the program would, so entries beyond the queue's 15 are dropped (and counted).
    void SetBurstTyping(bool burst);
    int DroppedKeys() const;
    // How many polls of an empty script are allowed before ScriptExhausted (a poll loop with
    // nothing left to read would run for ever); a key wait with an empty script throws at once.
    void SetIdlePollLimit(int polls);

    // --- Clipboard.
    void SetClipboard(const std::string& text);
    std::string Clipboard() const;

    // --- Records.
    std::vector<std::string> Titles() const;
    std::vector<std::string> Tunes() const;
    std::vector<int> FontsSelected() const;
    struct FatalMessage {
        std::string caption;
        std::string text;
    };
    std::vector<FatalMessage> FatalMessages() const;
    int ScreenChanges() const;

    // --- Simulated clock (starts at 12:00:00 local time on 15 January 2026).
    void SetNow(Clock::time_point now);
    // Local time of day on a given date.
    void SetLocalTime(int year, int month, int day, int hour, int minute, double second);
    void Advance(std::chrono::nanoseconds step);
    std::chrono::nanoseconds TotalSlept() const;
    int SleepCount() const;

    // --- Backend.
    void SetTitle(const std::string& title) override;
    void ScreenChanged() override;
    void FontSelected(int handle) override;
    void KeysWanted() override;
    std::string ReadClipboard() override;
    void WriteClipboard(const std::string& text) override;
    void PlayTune(const std::string& music) override;
    Clock::time_point Now() override;
    void SleepFor(std::chrono::nanoseconds duration) override;
    void ShowFatalMessage(const std::string& caption, const std::string& text) override;
    [[noreturn]] void EndProcess(int status) override;

  private:
    mutable std::mutex lock_;
    std::deque<std::string> script_;  // an empty entry is one idle poll
    bool burst_ = false;
    int dropped_ = 0;
    int idlePollLimit_ = 1000;
    int idlePolls_ = 0;
    std::string clipboard_;
    std::vector<std::string> titles_;
    std::vector<std::string> tunes_;
    std::vector<int> fonts_;
    std::vector<FatalMessage> fatal_;
    int screenChanges_ = 0;
    Clock::time_point now_;
    std::chrono::nanoseconds slept_{0};
    int sleeps_ = 0;
};

// Installs a fresh ScriptedBackend, opens the 100x40 screen, switches the error trap on and
// clears ErrorNumber, the key queue and the numbered files; undoes it all afterwards.
//
// A test that needs a backend of its own (one that looks at the screen when a key is wanted,
// say) passes a maker of it to the constructor:
//     class PromptTest : public ConsoleFixture {
//       protected:
//         PromptTest() : ConsoleFixture([] { return std::make_unique<WatchingBackend>(); }) {}
//     };
// backend() then refers to that object; backendAs<WatchingBackend>() gives it by its own type.
class ConsoleFixture : public ::testing::Test {
  protected:
    using BackendMaker = std::function<std::unique_ptr<ScriptedBackend>()>;

    ConsoleFixture();
    explicit ConsoleFixture(BackendMaker makeBackend);

    void SetUp() override;
    void TearDown() override;
    ScriptedBackend& backend() { return *backend_; }
    template <class Backend>
    Backend& backendAs() {
        return dynamic_cast<Backend&>(*backend_);
    }
    // Row `row` of the screen without its trailing blanks.
    static std::string Row(int row);

  private:
    BackendMaker makeBackend_;
    ScriptedBackend* backend_ = nullptr;
};

// Row `row` of the screen without its trailing blanks.
std::string ScreenRow(int row);

// Runs `routine` until the program ends. Returns the status given to EndProcess, or nullopt
// (with a test failure recorded) when the routine returned or the key script ran out.
std::optional<int> RunUntilProgramEnded(const std::function<void()>& routine);

}  // namespace testsupport

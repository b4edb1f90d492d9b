/*
 * Implements a test backend whose clock, key input, clipboard and records are driven from the test
 * rather than from the system. The test queues key entries, and KeysWanted hands them to
 * platform::PushKey when the program polls. Hooks such as SetTitle, PlayTune and FontSelected only
 * append to lists that the test reads back later. One mutex guards all of the state, so the test
 * thread and the program's thread can both call in. ConsoleFixture installs a fresh backend around
 * each test, and RunUntilProgramEnded turns EndProcess's exception into a status.
 */
#include "scripted_backend.h"

#include <ctime>
#include <utility>

#include "platform/devices.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/texts.h"

namespace testsupport {

ScriptedBackend::ScriptedBackend() {
    // Each backend starts at the same local instant, so time-dependent output repeats from run to
    // run.
    SetLocalTime(2026, 1, 15, 12, 0, 0);
}

// Each byte becomes its own entry, so typing "ab" queues two one-character entries.
void ScriptedBackend::Type(const std::string& text) {
    std::lock_guard guard(lock_);
    for (char c : text)
        script_.emplace_back(1, c);
}

void ScriptedBackend::Press(const std::string& entry) {
    // An empty entry is dropped here because in the script it would stand for an idle poll.
    if (entry.empty())
        return;
    std::lock_guard guard(lock_);
    script_.push_back(entry);
}

void ScriptedBackend::PressExtended(int scanCode) {
    // The entry has two bytes, a zero and then the scan code, so scan code 72 gives bytes 0 and
    // 72.
    std::string entry(1, '\0');
    entry += static_cast<char>(scanCode);
    std::lock_guard guard(lock_);
    script_.push_back(entry);
}

void ScriptedBackend::Idle(int polls) {
    std::lock_guard guard(lock_);
    // Each empty entry makes one poll go by without a key.
    for (int i = 0; i < polls; ++i)
        script_.emplace_back();
}

std::size_t ScriptedBackend::ScriptLeft() const {
    std::lock_guard guard(lock_);
    return script_.size();
}

void ScriptedBackend::SetBurstTyping(bool burst) {
    std::lock_guard guard(lock_);
    burst_ = burst;
}

int ScriptedBackend::DroppedKeys() const {
    std::lock_guard guard(lock_);
    return dropped_;
}

void ScriptedBackend::SetIdlePollLimit(int polls) {
    std::lock_guard guard(lock_);
    idlePollLimit_ = polls;
}

void ScriptedBackend::SetClipboard(const std::string& text) {
    std::lock_guard guard(lock_);
    clipboard_ = text;
}

std::string ScriptedBackend::Clipboard() const {
    std::lock_guard guard(lock_);
    return clipboard_;
}

std::vector<std::string> ScriptedBackend::Titles() const {
    std::lock_guard guard(lock_);
    return titles_;
}

std::vector<std::string> ScriptedBackend::Tunes() const {
    std::lock_guard guard(lock_);
    return tunes_;
}

std::vector<int> ScriptedBackend::FontsSelected() const {
    std::lock_guard guard(lock_);
    return fonts_;
}

std::vector<ScriptedBackend::FatalMessage> ScriptedBackend::FatalMessages() const {
    std::lock_guard guard(lock_);
    return fatal_;
}

int ScriptedBackend::ScreenChanges() const {
    std::lock_guard guard(lock_);
    return screenChanges_;
}

void ScriptedBackend::SetNow(Clock::time_point now) {
    std::lock_guard guard(lock_);
    now_ = now;
}

void ScriptedBackend::SetLocalTime(int year, int month, int day, int hour, int minute,
                                   double second) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    // mktime takes whole seconds only, so the seconds, fractions included, are added afterwards;
    // 30.5 gives 12:00:00 plus 30.5 s.
    fields.tm_sec = 0;
    // A value of -1 lets mktime decide whether daylight saving applies on that date.
    fields.tm_isdst = -1;
    const std::time_t start = std::mktime(&fields);
    SetNow(Clock::from_time_t(start) +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(second)));
}

void ScriptedBackend::Advance(std::chrono::nanoseconds step) {
    std::lock_guard guard(lock_);
    now_ += std::chrono::duration_cast<Clock::duration>(step);
}

std::chrono::nanoseconds ScriptedBackend::TotalSlept() const {
    std::lock_guard guard(lock_);
    return slept_;
}

int ScriptedBackend::SleepCount() const {
    std::lock_guard guard(lock_);
    return sleeps_;
}

void ScriptedBackend::SetTitle(const std::string& title) {
    std::lock_guard guard(lock_);
    titles_.push_back(title);
}

void ScriptedBackend::ScreenChanged() {
    std::lock_guard guard(lock_);
    ++screenChanges_;
}

void ScriptedBackend::FontSelected(int handle) {
    std::lock_guard guard(lock_);
    fonts_.push_back(handle);
}

void ScriptedBackend::KeysWanted() {
    std::deque<std::string> moving;
    {
        std::lock_guard guard(lock_);
        if (script_.empty()) {
            // A key wait would sleep for ever; a poll loop gets some slack first.
            if (platform::InKeyWait() || ++idlePolls_ > idlePollLimit_)
                throw ScriptExhausted();
            return;
        }
        // Any real script entry resets the count of empty polls, so the limit applies only to
        // consecutive ones.
        idlePolls_ = 0;
        // An idle entry uses up this poll and delivers no key.
        if (script_.front().empty()) {
            script_.pop_front();
            return;
        }
        if (burst_) {
            // Idle entries are discarded in burst mode, and only keys are moved.
            for (auto& entry : script_) {
                if (!entry.empty())
                    moving.push_back(std::move(entry));
            }
            script_.clear();
        } else {
            moving.push_back(std::move(script_.front()));
            script_.pop_front();
        }
    }
    // Keys are pushed after the lock is released, so the mutex is not held while platform::PushKey
    // runs; each refused push is counted as dropped.
    int dropped = 0;
    for (const auto& entry : moving) {
        if (!platform::PushKey(entry))
            ++dropped;
    }
    std::lock_guard guard(lock_);
    dropped_ += dropped;
}

std::string ScriptedBackend::ReadClipboard() {
    return Clipboard();
}

void ScriptedBackend::WriteClipboard(const std::string& text) {
    SetClipboard(text);
}

void ScriptedBackend::PlayTune(const std::string& music) {
    std::lock_guard guard(lock_);
    tunes_.push_back(music);
}

ScriptedBackend::Clock::time_point ScriptedBackend::Now() {
    std::lock_guard guard(lock_);
    return now_;
}

void ScriptedBackend::SleepFor(std::chrono::nanoseconds duration) {
    std::lock_guard guard(lock_);
    // A negative duration neither moves the clock nor counts as a sleep, while a zero duration
    // does count.
    if (duration.count() < 0)
        return;
    now_ += std::chrono::duration_cast<Clock::duration>(duration);
    slept_ += duration;
    ++sleeps_;
}

void ScriptedBackend::ShowFatalMessage(const std::string& caption, const std::string& text) {
    std::lock_guard guard(lock_);
    fatal_.push_back({caption, text});
}

void ScriptedBackend::EndProcess(int status) {
    // Throwing unwinds the program's stack to RunUntilProgramEnded instead of exiting the test
    // process.
    throw platform::ProgramEnded{status};
}

ConsoleFixture::ConsoleFixture()
    : ConsoleFixture([] { return std::make_unique<ScriptedBackend>(); }) {}

ConsoleFixture::ConsoleFixture(BackendMaker makeBackend) : makeBackend_(std::move(makeBackend)) {}

void ConsoleFixture::SetUp() {
    // The old backend is removed first, so the built-in font selection is not recorded by either
    // backend.
    platform::InstallBackend(nullptr);
    platform::UseFont(platform::kBuiltinFont);  // before the new backend, which records fonts
    auto backend = makeBackend_();
    // The raw pointer is kept before ownership moves to the platform, and it stays valid until
    // TearDown uninstalls the backend.
    backend_ = backend.get();
    platform::InstallBackend(std::move(backend));
    platform::ResetKeyQueue();
    platform::CloseAllFiles();
    platform::OpenTextScreen(100, 40);
    platform::SetGlobalErrorTrap(true);
    platform::ErrorNumber = 0;
}

void ConsoleFixture::TearDown() {
    platform::CloseAllFiles();
    platform::ResetKeyQueue();
    platform::SetGlobalErrorTrap(false);
    platform::ErrorNumber = 0;
    // backend_ is cleared together with the uninstall, because the object it pointed to is no
    // longer owned here.
    platform::InstallBackend(nullptr);
    backend_ = nullptr;
}

std::string ScreenRow(int row) {
    return platform::TrimRight(platform::RowText(row));
}

std::string ConsoleFixture::Row(int row) {
    return ScreenRow(row);
}

std::optional<int> RunUntilProgramEnded(const std::function<void()>& routine) {
    try {
        routine();
    } catch (const platform::ProgramEnded& ended) {
        // Any exception other than these two passes through to the test framework.
        return ended.status;
    } catch (const ScriptExhausted& exhausted) {
        ADD_FAILURE() << exhausted.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "the routine returned instead of ending the program";
    return std::nullopt;
}

}  // namespace testsupport

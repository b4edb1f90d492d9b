/*
 * Turns the backend's wall-clock time into local time-of-day values and paces polling loops. Local
 * splits a time point into calendar fields and the fraction of its second, and the text and
 * seconds functions read those fields. LimitRate keeps the time of the last pass under a lock, so
 * loops on any thread share one pace.
 */
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>

#include "platform/backend.h"

namespace platform {

namespace {

using Clock = std::chrono::system_clock;

constexpr double kTicksPerSecond = 18.2;

struct LocalTime {
    std::tm fields{};
    double fraction = 0;  // of the current second, 0 to below 1
};

LocalTime Local(Clock::time_point now) {
    LocalTime local;
    auto whole = std::chrono::floor<std::chrono::seconds>(now);
    local.fraction = std::chrono::duration<double>(now - whole).count();
    const std::time_t seconds = Clock::to_time_t(whole);
    localtime_r(&seconds, &local.fields);
    return local;
}

std::mutex paceLock;
std::optional<Clock::time_point> lastPass;

}  // namespace

float SecondsSinceMidnight() {
    const LocalTime local = Local(CurrentBackend().Now());
    const double seconds = local.fields.tm_hour * 3600.0 + local.fields.tm_min * 60.0 +
                           std::min(local.fields.tm_sec, 59) + local.fraction;
    const double ticks = std::floor(seconds * kTicksPerSecond);
    const auto result = static_cast<float>(ticks / kTicksPerSecond);
    // A tick that rounds up to a whole day is midnight already.
    return result >= 86400.0f ? 0.0f : result;
}

void LimitRate(int passesPerSecond) {
    if (passesPerSecond <= 0)
        return;
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / passesPerSecond));
    std::lock_guard guard(paceLock);
    Backend& backend = CurrentBackend();
    const auto now = backend.Now();
    // When called again within one interval, it sleeps until the due time and records that due
    // time rather than the wake time, so passes stay on an even grid; at 30 per second each pass
    // comes about 33 ms after the last.
    if (lastPass && now >= *lastPass && now < *lastPass + interval) {
        const auto due = *lastPass + interval;
        backend.SleepFor(due - now);
        lastPass = due;
        return;
    }
    // First pass, a late pass, or a clock that went back: no wait.
    lastPass = now;
}

std::string DateText() {
    const LocalTime local = Local(CurrentBackend().Now());
    char text[48];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.fields.tm_mon + 1,
                  local.fields.tm_mday, local.fields.tm_year + 1900);
    return text;
}

std::string TimeText() {
    const LocalTime local = Local(CurrentBackend().Now());
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.fields.tm_hour, local.fields.tm_min,
                  std::min(local.fields.tm_sec, 59));
    return text;
}

}  // namespace platform

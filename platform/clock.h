// Time of day and pace, through the backend's clock.
#pragma once

#include <string>

namespace platform {

// Local time of day in seconds, in steps of 1/18.2 s, single precision, 0 again at midnight.
float SecondsSinceMidnight();
// Sleeps so that a loop calling it makes at most `passesPerSecond` passes a second.
void LimitRate(int passesPerSecond);
std::string DateText();  // "MM-DD-YYYY"
std::string TimeText();  // "HH:MM:SS"

}  // namespace platform

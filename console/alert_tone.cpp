/*
 * Sends the fixed alert tune to the platform's tune player.
 */
#include "console/alert_tone.h"

#include "platform/devices.h"

namespace console {

namespace {
constexpr const char* kAlertTune = "V25O2L8C";
}

void AlertTone() {
    platform::PlayTune(kAlertTune);
}

}  // namespace console

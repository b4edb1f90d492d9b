// A stand-in main routine for the program until the console front end provides its own.
#include "platform/desktop/stand_in.h"

#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace platform::desktop {

void StandInMain() {
    SetWindowCaption("Quandrelle Cypher - Morvallen variation");
    OpenTextScreen(100, 40);
    SetForegroundColor(15);
    PrintText("Quandrelle Cypher  ", false);
    SetForegroundColor(12);
    PrintText("(Morvallen variation)", true);
    SetForegroundColor(7);
    PrintText("", true);
    PrintText("Press keys; ESC ends.", true);
    SetCursorVisible(true);
    for (;;) {
        const std::string key = PollKey();
        if (key == "\x1b") break;
        if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32) PrintText(key, false);
        LimitRate(30);
    }
    EndProgram();
}

}  // namespace platform::desktop

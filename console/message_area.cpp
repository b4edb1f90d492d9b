#include "console/message_area.h"

#include <string>

#include "cipher/shared_state.h"
#include "cipher/text_helpers.h"
#include "console/dialogue_state.h"
#include "console/palette.h"
#include "platform/screen.h"
#include "platform/texts.h"

namespace console {

namespace {

constexpr std::int64_t kLongestLine = 77;
constexpr std::int64_t kCutWindow = kLongestLine + 1;  // a blank right after a full line is a cut
constexpr const char* kIndent = "   ";

// Takes the next line off the front of `message`: cut at the last blank among its first 78
// characters, the blanks at the cut dropped. A stretch without any blank there (a long path)
// is cut after 77 characters, so every line fits and every pass takes something.
std::string TakeLine(std::string& message) {
    if (static_cast<std::int64_t>(message.size()) <= kLongestLine) {
        std::string line;
        line.swap(message);
        return line;
    }
    const std::string window = platform::LeftPart(message, kCutWindow);
    const std::int16_t cut = cipher::LastPosition(window, " ", 0);
    if (cut == 0) {
        std::string line = platform::LeftPart(message, kLongestLine);
        message = platform::MidPart(message, kLongestLine + 1);
        return line;
    }
    std::string line = platform::LeftPart(window, cut - 1);
    message = platform::TrimLeft(platform::MidPart(message, cut));
    return line;
}

void PrintWrapped(std::string message) {
    bool continued = false;
    while (!message.empty()) {
        const std::string line = TakeLine(message);
        if (continued)
            platform::PrintText(kIndent, false);
        platform::PrintText(line, true);
        continued = true;
    }
}

}  // namespace

void MessageArea() {
    if (!cipher::WarningMessage.empty()) {
        platform::PrintText("", true);
        PrintWrapped(cipher::WarningMessage);
    }
    if (!cipher::ErrorMessage.empty()) {
        platform::SetForegroundColor(kErrorColour);
        platform::PrintText("", true);
        PrintWrapped(cipher::ErrorMessage);
        platform::SetForegroundColor(kTextColour);
    }
    cipher::WarningMessage.clear();
    cipher::ErrorMessage.clear();
    Dialogue.Mode.clear();
}

}  // namespace console

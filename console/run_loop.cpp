// Stand-in until the dialogue lands: waits for ESC so that the program can be quit.
#include "console/run_loop.h"

#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/texts.h"

namespace console {

void RunLoop() {
    for (;;) {
        const std::string entry = platform::PollKey();
        // Only a one-byte ESC counts; an extended key starts with 0.
        if (entry.size() == 1 && platform::CodeOfChar(entry) == 27) {
            return;
        }
        platform::LimitRate(30);
    }
}

}  // namespace console

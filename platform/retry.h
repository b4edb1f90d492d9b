// System calls that a signal may interrupt are simply made again: an interruption is not a
// failure the user should hear of.
#pragma once

#include <cerrno>

namespace platform {

// Calls `call` until it returns something other than -1 with errno EINTR.
template <class Call>
auto RetryInterrupted(Call call) {
    for (;;) {
        const auto result = call();
        if (!(result == -1 && errno == EINTR)) {
            return result;
        }
    }
}

}  // namespace platform

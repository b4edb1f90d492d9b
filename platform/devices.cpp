/*
 * Forwards the window caption, clipboard reads and writes, and tunes to the backend that
 * CurrentBackend returns, looked up anew on every call.
 */
#include "platform/devices.h"

#include "platform/backend.h"

namespace platform {

void SetWindowCaption(const std::string& title) {
    CurrentBackend().SetTitle(title);
}

std::string ReadClipboard() {
    return CurrentBackend().ReadClipboard();
}

void WriteClipboard(const std::string& text) {
    CurrentBackend().WriteClipboard(text);
}

void PlayTune(const std::string& music) {
    CurrentBackend().PlayTune(music);
}

}  // namespace platform

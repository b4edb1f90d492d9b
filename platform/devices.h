// The devices outside the process that the program reaches through the backend: the window's
// caption, the clipboard and the tone. Program thread.
#pragma once

#include <string>

namespace platform {

void SetWindowCaption(const std::string& title);

std::string ReadClipboard();
void WriteClipboard(const std::string& text);
void PlayTune(const std::string& music);

}  // namespace platform

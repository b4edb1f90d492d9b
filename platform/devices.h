// Window title, fonts, clipboard, tone and program end, as the program sees them.
#pragma once

#include <string>

#include "platform/fonts.h"  // LoadFontFile and UseFont, for the callers that came here for them

namespace platform {

void SetWindowCaption(const std::string& title);

std::string ReadClipboard();
void WriteClipboard(const std::string& text);
void PlayTune(const std::string& music);

// Closes every file, shows "Press any key to continue" on the last row, discards keys typed
// ahead, waits for one key and ends the program.
[[noreturn]] void EndProgram();

// Start-up of the runtime: makes the folder that holds the executable the working folder.
void MakeExecutableFolderCurrent();

}  // namespace platform

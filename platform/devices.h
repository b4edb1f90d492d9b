// Window title, fonts, clipboard, tone and program end, as the program sees them.
#pragma once

#include <string>

namespace platform {

void SetWindowCaption(const std::string& title);
// A TrueType face from the file held in memory at a pixel height; options "MONOSPACE".
// Returns a handle of 32 or above, or -1 without an error when the file cannot be read or is
// not a font.
int LoadFontFile(const std::string& path, int pixelHeight, const std::string& options);
// Selects a loaded font; -1 (or any unknown handle) raises error 258.
void UseFont(int handle);

std::string ReadClipboard();
void WriteClipboard(const std::string& text);
void PlayTune(const std::string& music);

// Closes every file, shows "Press any key to continue" on the last row, discards keys typed
// ahead, waits for one key and ends the program.
[[noreturn]] void EndProgram();

// Start-up of the runtime: makes the folder that holds the executable the working folder.
void MakeExecutableFolderCurrent();

}  // namespace platform

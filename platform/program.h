// The start and the end of the program as the runtime gives them. Program thread.
#pragma once

namespace platform {

// Start-up of the runtime: makes the folder that holds the executable the working folder.
void MakeExecutableFolderCurrent();

// Closes every file, shows "Press any key to continue" on the last row, discards keys typed
// ahead, waits for one key and ends the program.
[[noreturn]] void EndProgram();

}  // namespace platform

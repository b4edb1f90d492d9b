// Files by number 1 to 255, as the runtime offers them. Failures are numbered errors: 53 file
// not found, 76 path not found, 70 permission denied or locked, 68 device unavailable, 64 bad
// file name, 58 already exists, 55 already open, 75 when nothing nearer is known; a failed write
// 61 disk full (a file-size limit too), 57 device I/O error, else 75.
#pragma once

#include <cstdint>
#include <string>

// RemoveTemporaryFiles, which the window calls when the program ends.
#include "platform/temporary_files.h"

namespace platform {

enum class FileMode {
    ByteRead,       // binary, read access; the file must exist
    Output,         // text output; creates or truncates
    ByteReadWrite,  // binary, read and write access; opens or creates
    Append,         // text output at the end; opens or creates
};

// -1 only for an existing regular file (or a link to one); never an error.
bool IsExistingFile(const std::string& name);
void OpenFile(int number, const std::string& name, FileMode mode);
void CloseFile(int number);  // a number that is not open is ignored
void CloseAllFiles();
std::int64_t FileLength(int number);  // 0 for a number that is not open
// Reads up to `size` bytes from the start of the file; returns the count read.
std::int64_t ReadBlock(int number, void* data, std::int64_t size);
// Writes `size` bytes from the start of the file; returns false after raising an error.
bool WriteBlock(int number, const void* data, std::int64_t size);
// Writes a text, with CR LF when `lineEnd`.
void PrintToFile(int number, const std::string& text, bool lineEnd);

// The error number a failed open or write with this errno becomes.
int OpenErrorNumber(int errnoValue);
int WriteErrorNumber(int errnoValue);

}  // namespace platform

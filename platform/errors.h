// Numbered errors. A failing operation calls RaiseError and returns a neutral result; with the
// program-wide trap on, the number lands in ErrorNumber and the caller goes on with its next step.
#pragma once

#include <cstdint>

namespace platform {

// The number of the last trapped error (shared with the program, which clears and tests it).
extern std::int16_t ErrorNumber;

// The numbers the runtime raises.
constexpr int kErrorIllegalFunctionCall = 5;
constexpr int kErrorOutOfMemoryNumber = 7;  // a request refused for want of memory
constexpr int kErrorSubscript = 9;
constexpr int kErrorDeviceTimeout = 24;
constexpr int kErrorBadFileNumber = 52;
constexpr int kErrorFileNotFound = 53;
constexpr int kErrorBadFileMode = 54;
constexpr int kErrorFileAlreadyOpen = 55;
constexpr int kErrorDeviceIo = 57;
constexpr int kErrorFileAlreadyExists = 58;
constexpr int kErrorDiskFull = 61;
constexpr int kErrorBadFileName = 64;
constexpr int kErrorTooManyFiles = 67;
constexpr int kErrorDeviceUnavailable = 68;
constexpr int kErrorPermissionDenied = 70;
constexpr int kErrorFeatureUnavailable = 73;
constexpr int kErrorRenameAcrossDisks = 74;
constexpr int kErrorPathFileAccess = 75;
constexpr int kErrorPathNotFound = 76;
constexpr int kErrorOutOfMemory = 257;  // fatal
constexpr int kErrorInvalidHandle = 258;

void SetGlobalErrorTrap(bool on);
bool GlobalErrorTrapOn();
// Raises a numbered error. 257 ends the program with "Out of memory".
void RaiseError(int number);
// The number of the error being handled (the last one raised).
int RuntimeErrorNumber();
// Returns `index` when it lies in 0..count-1; otherwise raises error 9 and returns -1, so a
// read uses element 0 and a store is skipped.
std::int64_t IndexCheck(std::int64_t index, std::int64_t count);

// A write to a pipe whose reader has gone, or beyond the file-size limit, fails with an error
// the program reports (EPIPE, EFBIG) instead of killing the process. Called at the platform's
// start-up, whatever the backend; process-wide.
void IgnoreWriteSignals();

// Makes an integer division by zero anywhere end the program with FatalDivisionByZero.
void TrapArithmeticFaults();
// Makes a failed allocation anywhere (operator new) end the program with FatalOutOfMemory.
void TrapOutOfMemory();
[[noreturn]] void FatalDivisionByZero();  // "Division by zero", caption "Critical Error"
[[noreturn]] void FatalOutOfMemory();     // "Out of memory", caption "Critical Error"

}  // namespace platform

#include "platform/errors.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/backend.h"

namespace platform {

std::int16_t ErrorNumber = 0;

namespace {
std::atomic<bool> trapOn{false};
std::atomic<int> lastError{0};

constexpr const char* kFatalCaption = "Critical Error";

[[noreturn]] void EndWithMessage(const std::string& text) {
    CurrentBackend().ShowFatalMessage(kFatalCaption, text);
    CurrentBackend().EndProcess(1);
    std::abort();  // a backend whose EndProcess came back
}

extern "C" void OnArithmeticFault(int) {
    // The faulting instruction would run again if this returned, so the end happens here.
    FatalDivisionByZero();
}

// Memory held back so that the message can still be shown once an allocation has failed.
char* memoryReserve = nullptr;

void OnAllocationFailure() {
    // A failure while the message is shown must not come back here.
    std::set_new_handler(nullptr);
    delete[] memoryReserve;
    memoryReserve = nullptr;
    FatalOutOfMemory();
}
}  // namespace

void SetGlobalErrorTrap(bool on) {
    trapOn = on;
}

bool GlobalErrorTrapOn() {
    return trapOn;
}

void RaiseError(int number) {
    if (number == kErrorOutOfMemory)
        FatalOutOfMemory();
    lastError = number;
    if (trapOn) {
        ErrorNumber = static_cast<std::int16_t>(number);
        return;
    }
    // Without the trap nothing could resume after the failed step.
    EndWithMessage("Unhandled error " + std::to_string(number));
}

int RuntimeErrorNumber() {
    return lastError;
}

std::int64_t IndexCheck(std::int64_t index, std::int64_t count) {
    if (index >= 0 && index < count)
        return index;
    RaiseError(kErrorSubscript);
    return -1;
}

void IgnoreWriteSignals() {
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

void TrapArithmeticFaults() {
    struct sigaction action {};
    action.sa_handler = OnArithmeticFault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_NODEFER;
    sigaction(SIGFPE, &action, nullptr);
}

void TrapOutOfMemory() {
    if (memoryReserve == nullptr)
        memoryReserve = new char[std::size_t{1} << 20];
    std::set_new_handler(OnAllocationFailure);
}

void FatalDivisionByZero() {
    EndWithMessage("Division by zero");
}

void FatalOutOfMemory() {
    EndWithMessage("Out of memory");
}

}  // namespace platform

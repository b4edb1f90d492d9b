/*
 * Gives Backend its default clock, sleep, fatal message and exit, and keeps the process-wide
 * backend in a lazily created slot that starts as a DefaultBackend whose SetTitle does nothing.
 */
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/errors.h"

namespace platform {

std::chrono::system_clock::time_point Backend::Now() {
    return std::chrono::system_clock::now();
}

void Backend::SleepFor(std::chrono::nanoseconds duration) {
    std::this_thread::sleep_for(duration);
}

void Backend::ShowFatalMessage(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

void Backend::EndProcess(int status) {
    std::exit(status);
}

namespace {
class DefaultBackend final : public Backend {
  public:
    void SetTitle(const std::string&) override {}
};

std::unique_ptr<Backend>& Slot() {
    static std::unique_ptr<Backend> backend = std::make_unique<DefaultBackend>();
    return backend;
}
}  // namespace

Backend& CurrentBackend() {
    return *Slot();
}

void InstallBackend(std::unique_ptr<Backend> backend) {
    IgnoreWriteSignals();
    // Passing null puts a fresh default backend back, so CurrentBackend never dereferences an
    // empty slot; write signals are ignored first.
    Slot() = backend ? std::move(backend) : std::make_unique<DefaultBackend>();
}

}  // namespace platform

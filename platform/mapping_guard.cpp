#include "platform/mapping_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform {

namespace {

// Requests go one at a time; a few places leave room for tests that hold more.
constexpr int kSlots = 4;

struct Slot {
    std::atomic<bool> taken{false};
    // Empty while begin >= end: set begin first and end last, and clear end first.
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> lost{false};
};

Slot slots[kSlots];
struct sigaction previous {};
std::uintptr_t pageSize = 4096;
std::once_flag installed;

void OnBusError(int signalNumber, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : slots) {
        if (at >= slot.begin.load() && at < slot.end.load()) {
            // A system call and atomics only, as a handler may. Once the page is ours the
            // access that faulted is made again and succeeds.
            void* page = reinterpret_cast<void*>(at & ~(pageSize - 1));
            if (::mmap(page, pageSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
                slot.lost.store(true);
                return;
            }
        }
    }
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(signalNumber, info, context);
    } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signalNumber);
    } else {
        // The default action, when the access is made again.
        ::signal(SIGBUS, SIG_DFL);
    }
}

void Install() {
    const long size = ::sysconf(_SC_PAGESIZE);
    if (size > 0) {
        pageSize = static_cast<std::uintptr_t>(size);
    }
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    ::sigaction(SIGBUS, &action, &previous);
}

}  // namespace

void MappingGuard::Guard(void* begin, std::size_t size) {
    Forget();
    std::call_once(installed, Install);
    for (int i = 0; i < kSlots; ++i) {
        bool free = false;
        if (slots[i].taken.compare_exchange_strong(free, true)) {
            const auto from = reinterpret_cast<std::uintptr_t>(begin);
            slots[i].lost.store(false);
            slots[i].begin.store(from);
            slots[i].end.store(from + size);
            slot_ = i;
            return;
        }
    }
}

void MappingGuard::Release() {
    if (slot_ < 0) {
        return;
    }
    Slot& slot = slots[slot_];
    slot.end.store(0);
    slot.begin.store(0);
    lost_ = lost_ || slot.lost.load();
    slot.taken.store(false);
    slot_ = -1;
}

bool MappingGuard::Lost() const {
    return lost_ || (slot_ >= 0 && slots[slot_].lost.load());
}

}  // namespace platform

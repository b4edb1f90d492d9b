// Preloaded into the program: refuses every std::thread after the first QC_ALLOW_STD_THREADS
// (none when unset), as a system out of threads would. Threads that libraries start with
// pthread_create themselves are left alone, so the window still opens.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

std::atomic<long> gStarted{0};

bool FromStandardLibrary(void* (*routine)(void*)) {
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(routine), &info) != 0 && info.dli_fname != nullptr &&
           std::strstr(info.dli_fname, "libstdc++") != nullptr;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*routine)(void*), void* argument) {
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (FromStandardLibrary(routine)) {
        const char* allowed = std::getenv("QC_ALLOW_STD_THREADS");
        if (gStarted.fetch_add(1) >= (allowed ? std::atol(allowed) : 0))
            return EAGAIN;
    }
    return real(thread, attributes, routine, argument);
}

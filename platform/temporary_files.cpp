// Temporary files that must not outlive the program. The window thread calls
// RemoveTemporaryFiles when the window closes, possibly while the program thread is writing one,
// so every change to the list and every create, rename or unlink of a listed file happens under
// one lock.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/durable_file.h"
#include "platform/files.h"

namespace platform {

namespace {

// Recursive: running out of memory while the list grows ends the program, which removes the
// listed files on the same thread.
std::recursive_mutex& RegistryLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Set once the files have been removed for the program's end: no new one may appear after.
bool closed = false;

std::vector<std::string>& Registry() {
    static std::vector<std::string> paths;
    return paths;
}

// Callers hold the lock.
bool Erase(const std::string& path) {
    auto& paths = Registry();
    const auto it = std::find(paths.begin(), paths.end(), path);
    if (it == paths.end()) {
        return false;
    }
    paths.erase(it);
    return true;
}

}  // namespace

void RegisterTemporaryFile(const std::string& path) {
    const std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    if (!closed && std::find(Registry().begin(), Registry().end(), path) == Registry().end()) {
        Registry().push_back(path);
    }
}

void ForgetTemporaryFile(const std::string& path) {
    const std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    Erase(path);
}

void RemoveTemporaryFiles() {
    const std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    for (const auto& path : Registry()) {
        ::unlink(path.c_str());
    }
    Registry().clear();
    closed = true;
}

int CreateTemporaryFile(const std::string& path, mode_t mode, int& fd) {
    const std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    fd = -1;
    if (closed) {
        return ECANCELED;  // the program is ending
    }
    Registry().reserve(Registry().size() + 1);
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        return errno;
    }
    Registry().push_back(path);
    return 0;
}

int RenameTemporaryFile(const std::string& path, const std::string& target) {
    const std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    if (std::find(Registry().begin(), Registry().end(), path) == Registry().end()) {
        return ENOENT;  // removed by the window closing
    }
    if (std::rename(path.c_str(), target.c_str()) != 0) {
        return errno;
    }
    Erase(path);
    return 0;
}

void DiscardTemporaryFile(const std::string& path) {
    const std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    if (Erase(path)) {
        ::unlink(path.c_str());
    }
}

void AllowTemporaryFilesAgain() {
    const std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    closed = false;
}

bool IsTemporaryFile(const std::string& path) {
    const std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    return std::find(Registry().begin(), Registry().end(), path) != Registry().end();
}

}  // namespace platform

/*
 * Keeps one locked list of (folder descriptor, name) pairs for temporary files, and makes every
 * create, link, rename and unlink of a listed name while holding that lock, so
 * RemoveTemporaryFiles on another thread cannot run in the middle of a save. A name is listed when
 * it is created or linked; a successful rename, a discard or a forget takes it off again. Once
 * RemoveTemporaryFiles has run, the closed flag makes creating and linking return ECANCELED, and
 * renaming a removed name returns ENOENT, until AllowTemporaryFilesAgain clears the flag.
 */
#include "platform/temporary_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/retry.h"

namespace platform {

namespace {

struct ListedName {
    int folder;
    std::string name;
    // Entries are equal only when both the descriptor and the name match, so one name reached
    // through two descriptors of the same folder makes two entries.
    bool operator==(const ListedName&) const = default;
};

struct Registry {
    // Recursive: running out of memory while the list grows ends the program, which removes
    // the listed files on the same thread.
    std::recursive_mutex lock;
    std::vector<ListedName> names;
    bool closed = false;  // the files were removed for the program's end
};

Registry& Names() {
    static Registry registry;
    return registry;
}

// This flag is read and set on its own, without the registry lock.
std::atomic<bool> namedOnly{false};

// Callers hold the lock.
bool Erase(Registry& r, const ListedName& entry) {
    // Only the first matching entry is removed; the result tells DiscardTemporaryFile whether the
    // name was still listed.
    const auto it = std::find(r.names.begin(), r.names.end(), entry);
    if (it == r.names.end()) {
        return false;
    }
    r.names.erase(it);
    return true;
}

// The unnamed file `fd` linked in as `name`: through /proc, which needs no privilege, else
// through the descriptor itself, which needs a capability.
int LinkDescriptor(int fd, int folder, const std::string& name) {
    // "/proc/self/fd/" is 14 bytes and an int has at most 11 characters, well within 40.
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (RetryInterrupted([&] {
            return ::linkat(AT_FDCWD, path, folder, name.c_str(), AT_SYMLINK_FOLLOW);
        }) == 0) {
        return 0;
    }
    // errno is saved before the second attempt, so a failure of both links reports the /proc
    // attempt's error.
    const int error = errno;
    // An existing name makes the descriptor link fail the same way, so it is not tried.
    if (error == EEXIST) {
        return error;
    }
    if (RetryInterrupted([&] { return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH); }) ==
        0) {
        return 0;
    }
    return error;
}

}  // namespace

int CreateNamedTemporaryFile(int folder, const std::string& name, int& fd) {
    Registry& r = Names();
    const std::lock_guard guard(r.lock);
    // Every failure, ECANCELED included, leaves fd at -1.
    fd = -1;
    if (r.closed) {
        return ECANCELED;
    }
    // Room is reserved before the file exists, so the vector need not grow after a file has been
    // created.
    r.names.reserve(r.names.size() + 1);
    // O_CREAT with O_EXCL fails with EEXIST on an existing name, and O_NOFOLLOW refuses a final
    // symbolic link.
    fd = RetryInterrupted([&] {
        return ::openat(folder, name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    });
    if (fd < 0) {
        return errno;
    }
    r.names.push_back({folder, name});
    return 0;
}

int LinkTemporaryFile(int folder, int fd, const std::string& name, bool listed) {
    Registry& r = Names();
    const std::lock_guard guard(r.lock);
    if (r.closed) {
        return ECANCELED;
    }
    r.names.reserve(r.names.size() + 1);
    if (const int error = LinkDescriptor(fd, folder, name); error != 0) {
        return error;
    }
    // An unlisted link is the final output name, so RemoveTemporaryFiles never unlinks it.
    if (listed) {
        r.names.push_back({folder, name});
    }
    return 0;
}

int RenameTemporaryFile(int folder, const std::string& name, const std::string& target,
                        bool noReplace) {
    Registry& r = Names();
    const std::lock_guard guard(r.lock);
    const ListedName entry{folder, name};
    if (std::find(r.names.begin(), r.names.end(), entry) == r.names.end()) {
        return ENOENT;  // removed by the program's end
    }
    int result = RetryInterrupted([&] {
        return ::renameat2(folder, name.c_str(), folder, target.c_str(),
                           noReplace ? RENAME_NOREPLACE : 0u);
    });
    if (result != 0 && noReplace && errno == EINVAL) {
        // A file system without the flag: a link never replaces anything either.
        result = RetryInterrupted(
            [&] { return ::linkat(folder, name.c_str(), folder, target.c_str(), 0); });
        // The old name is unlinked only once the target exists, so the data always keeps a name.
        if (result == 0) {
            ::unlinkat(folder, name.c_str(), 0);
        }
    }
    // errno comes from the last failing call: renameat2, or linkat in the fallback.
    if (result != 0) {
        return errno;
    }
    // On failure the name stays listed, so RemoveTemporaryFiles still unlinks it at the end.
    Erase(r, entry);
    return 0;
}

int DiscardTemporaryFile(int folder, const std::string& name) {
    Registry& r = Names();
    const std::lock_guard guard(r.lock);
    // A name that is no longer listed gives 0 without touching the file system.
    if (!Erase(r, {folder, name})) {
        return 0;
    }
    // ENOENT counts as success because the name is gone either way.
    if (RetryInterrupted([&] { return ::unlinkat(folder, name.c_str(), 0); }) != 0 &&
        errno != ENOENT) {
        return errno;
    }
    return 0;
}

void ForgetTemporaryFile(int folder, const std::string& name) {
    Registry& r = Names();
    const std::lock_guard guard(r.lock);
    Erase(r, {folder, name});
}

bool IsTemporaryFile(int folder, const std::string& name) {
    Registry& r = Names();
    const std::lock_guard guard(r.lock);
    return std::find(r.names.begin(), r.names.end(), ListedName{folder, name}) != r.names.end();
}

void RemoveTemporaryFiles() {
    Registry& r = Names();
    const std::lock_guard guard(r.lock);
    // Unlink results are ignored: every entry is dropped whether or not its unlink worked.
    for (const auto& entry : r.names) {
        ::unlinkat(entry.folder, entry.name.c_str(), 0);
    }
    r.names.clear();
    // Set under the same lock, so a create or link waiting on it returns ECANCELED.
    r.closed = true;
}

void AllowTemporaryFilesAgain() {
    Registry& r = Names();
    const std::lock_guard guard(r.lock);
    r.closed = false;
}

void UseNamedTemporaryFilesOnly(bool on) {
    namedOnly = on;
}

bool NamedTemporaryFilesOnly() {
    return namedOnly;
}

}  // namespace platform

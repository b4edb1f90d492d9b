/*
 * Creates a uniquely named folder under /tmp and removes it with all its contents on destruction,
 * first restoring owner rights that a test may have taken away. WorkingFolder also switches the
 * working folder into it and switches back before the base removes it.
 */
#include "support/temporary_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace testsupport {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder() {
    char pattern[] = "/tmp/qc-test-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so afterwards the array holds the name of the folder
    // it made.
    if (::mkdtemp(pattern) == nullptr) {
        throw fs::filesystem_error("cannot make a temporary folder", pattern,
                                   std::error_code(errno, std::generic_category()));
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // Tests take rights away from folders to see failures; give them back so that all goes.
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    // Rights are added when an entry is visited, before the iterator descends into it, so locked
    // subfolders can still be listed. Every error is ignored so the destructor never throws.
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Symlinks are skipped so that rights are never changed on anything outside the folder.
        if (!it->is_symlink(ignored) && it->is_directory(ignored)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(path_, ignored);
}

// The base is built first, so path() already exists; the previous folder is saved before the
// switch.
WorkingFolder::WorkingFolder() : home_(fs::current_path()) {
    fs::current_path(path());
}

WorkingFolder::~WorkingFolder() {
    std::error_code ignored;
    // This runs before the base destructor, so the process has left the folder by the time it is
    // deleted.
    fs::current_path(home_, ignored);
}

}  // namespace testsupport

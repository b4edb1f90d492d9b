/*
 * Mounts a private tmpfs at a folder and detaches it on destruction. On a refused mount, the errno
 * text is kept in why_ and mounted_ stays false, so nothing is unmounted later.
 */
#include "support/tmpfs.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

Tmpfs::Tmpfs(const std::filesystem::path& folder, const std::string& options)
    : folder_(folder), options_(options) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    // nosuid and nodev keep the test file system from honouring set-id bits or device files.
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options_.c_str()) != 0) {
        why_ = std::string("mounting a tmpfs is refused here: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

Tmpfs::~Tmpfs() {
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
}

bool Tmpfs::RemountReadOnly() {
    // A remount must repeat the flags and options, or those settings would not be carried over.
    if (::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                options_.c_str()) != 0) {
        why_ = std::string("remounting read-only is refused here: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace testsupport

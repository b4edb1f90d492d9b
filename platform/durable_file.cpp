#include "platform/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <utility>

#include "platform/errors.h"
#include "platform/files.h"

namespace platform {

namespace {

constexpr int kMaxLinks = 40;          // as the kernel's own limit on a chain of links
constexpr std::size_t kMaxBase = 100;  // of the name kept in the temporary name

// An open or create in the output's folder: a folder that is missing, or a path through a
// file, is "path not found".
int CreateErrorNumber(int errnoValue) {
    if (errnoValue == ENOENT || errnoValue == ENOTDIR) {
        return kErrorPathNotFound;
    }
    return OpenErrorNumber(errnoValue);
}

std::size_t LastSlash(const std::string& path) {
    return path.rfind('/');
}

// "dir/" of "dir/name", "" of "name", "/" of "/name".
std::string FolderPrefix(const std::string& path) {
    const auto slash = LastSlash(path);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
    const auto slash = LastSlash(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links of the last component, so that the file they point to is replaced
// and the links stay. Returns 0 or an errno value; `exists` tells whether the target exists.
int ResolveTarget(const std::string& name, std::string& target, struct stat& info, bool& exists) {
    target = name;
    for (int links = 0; links <= kMaxLinks; ++links) {
        if (::lstat(target.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                exists = false;
                return 0;  // a new file, or a link to a file yet to be made
            }
            return errno;
        }
        if (!S_ISLNK(info.st_mode)) {
            exists = true;
            return 0;
        }
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const auto length = ::readlink(target.c_str(), link.data(), link.size());
        if (length < 0) {
            return errno;
        }
        if (static_cast<std::size_t>(length) >= link.size()) {
            continue;  // the link changed under us; read it again
        }
        link.resize(static_cast<std::size_t>(length));
        target = link.starts_with('/') ? link : FolderPrefix(target) + link;
    }
    return ELOOP;
}

std::string UniqueSuffix() {
    static std::atomic<std::uint64_t> counter{[] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
               static_cast<std::uint64_t>(::getpid()) ^
               static_cast<std::uint64_t>(
                   std::chrono::steady_clock::now().time_since_epoch().count());
    }()};
    // A large odd step spreads consecutive names; only uniqueness matters, O_EXCL checks it.
    const auto value = counter.fetch_add(0x9E3779B97F4A7C15ULL);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

DurableReplace::DurableReplace(std::string name) : name_(std::move(name)) {}

DurableReplace::~DurableReplace() {
    Abandon();
}

bool DurableReplace::Fail(int number) {
    Abandon();
    RaiseError(number);
    return false;
}

void DurableReplace::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        DiscardTemporaryFile(temporary_);
        temporary_.clear();
    }
}

bool DurableReplace::Create() {
    Abandon();
    special_ = false;
    replacing_ = false;
    struct stat info {};
    bool exists = false;
    if (const int error = ResolveTarget(name_, target_, info, exists); error != 0) {
        return Fail(CreateErrorNumber(error));
    }
    if (BaseName(target_).empty()) {
        return Fail(kErrorBadFileName);
    }
    if (exists) {
        if (S_ISDIR(info.st_mode)) {
            return Fail(OpenErrorNumber(EISDIR));
        }
        // The file must be one we may write, as a truncating open would demand; opening it
        // without truncation changes nothing in it.
        const int probe = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (probe < 0) {
            // A pipe without a reader gives ENXIO here: device unavailable, not a wait.
            return Fail(OpenErrorNumber(errno));
        }
        ::close(probe);
        if (!S_ISREG(info.st_mode)) {
            special_ = true;  // a device or pipe: renaming a file over it would be wrong
            return true;
        }
        replacing_ = true;
        mode_ = info.st_mode & 07777;
        owner_ = info.st_uid;
        group_ = info.st_gid;
    }

    // Hidden, beside the target (a rename stays within one file system), short enough that a
    // long output name still leaves room for it.
    const std::string base = BaseName(target_).substr(0, kMaxBase);
    int fd = -1;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        temporary_ = FolderPrefix(target_) + "." + base + "." + UniqueSuffix() + ".tmp";
        // Only we may read it until it carries the replaced file's bits; a new file gets the
        // usual 0666 less the umask from the kernel, as a plain create would.
        error = CreateTemporaryFile(temporary_, replacing_ ? 0600 : 0666, fd);
    }
    if (error != 0) {
        temporary_.clear();
        return Fail(CreateErrorNumber(error));
    }
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
        const int statError = errno;
        ::close(fd);
        return Fail(OpenErrorNumber(statError));
    }
    device_ = made.st_dev;
    inode_ = made.st_ino;
    ::close(fd);
    return true;
}

bool DurableReplace::Open() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (special_) {
        // Never wait for a pipe's reader (it may have gone since the probe); once open, the
        // writes may wait as usual.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) {
            return Fail(OpenErrorNumber(errno));
        }
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            const int error = errno;
            ::close(fd_);
            fd_ = -1;
            return Fail(OpenErrorNumber(error));
        }
        return true;
    }
    if (temporary_.empty()) {
        return Fail(kErrorBadFileNumber);
    }
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd_ < 0) {
        return Fail(CreateErrorNumber(errno));
    }
    // The name must still be the file we made, not something put in its place meanwhile.
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || info.st_dev != device_ || info.st_ino != inode_ ||
        !S_ISREG(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        ForgetTemporaryFile(temporary_);  // not ours any more: leave it alone
        temporary_.clear();
        return Fail(kErrorPathFileAccess);
    }
    return true;
}

bool DurableReplace::Commit(const void* data, std::int64_t size) {
    if (fd_ < 0 || size < 0) {
        return Fail(kErrorBadFileNumber);
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::int64_t done = 0;
    while (done < size) {
        const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(size - done, 1 << 30));
        const auto written = ::write(fd_, bytes + done, chunk);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(WriteErrorNumber(errno));
        }
        if (written == 0) {
            return Fail(WriteErrorNumber(ENOSPC));
        }
        done += written;
    }
    if (special_) {
        const int closed = ::close(fd_);
        fd_ = -1;
        return closed == 0 || errno == EINTR || Fail(WriteErrorNumber(errno));
    }
    if (replacing_) {
        // Ownership as before where we may set it; the bits after it, since a change of owner
        // clears the set-id bits.
        if ((owner_ != ::geteuid() || group_ != ::getegid()) &&
            ::fchown(fd_, owner_, group_) != 0) {
            // not ours to give away: the file stays ours, with the same bits
        }
        if (::fchmod(fd_, mode_) != 0) {
            return Fail(OpenErrorNumber(errno));
        }
    }
    if (::fsync(fd_) != 0) {
        return Fail(WriteErrorNumber(errno));
    }
    // Some file systems report a failed write only at the close.
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR) {
        return Fail(WriteErrorNumber(errno));
    }
    if (const int error = RenameTemporaryFile(temporary_, target_); error != 0) {
        return Fail(error == EXDEV ? kErrorRenameAcrossDisks : OpenErrorNumber(error));
    }
    temporary_.clear();
    // Makes the rename itself durable. The new content is in place by now, so a failure here
    // is not reported as a failed save, which would suggest the old content were still there.
    const std::string folder = FolderPrefix(target_).empty() ? "." : FolderPrefix(target_);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        if (::fsync(dir) != 0) {
            // see above
        }
        ::close(dir);
    }
    return true;
}

}  // namespace platform

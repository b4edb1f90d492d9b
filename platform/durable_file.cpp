#include "platform/durable_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/ahead_writer.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/retry.h"
#include "platform/temporary_files.h"

namespace platform {

namespace {

constexpr std::size_t kMaxBase = 100;  // of the output's name kept in a temporary name
constexpr int kNameAttempts = 100;
constexpr mode_t kNewFileMode = 0666;  // less the umask or as a default ACL says, as a create
constexpr mode_t kPrivateMode = 0600;
constexpr mode_t kModeBits = 07777;
constexpr int kOutputFlags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
constexpr std::int64_t kChunk = std::int64_t{1} << 30;
// Prepared bytes that are not to be the result leave their file in pieces of this size.
constexpr std::int64_t kMovePiece = std::int64_t{8} << 20;

// Smaller contents are not written ahead: waking a thread of its own costs more than the
// writing it would overlap (2 ms of a 5 ms request of 1 MiB, on a virtual machine).
constexpr std::int64_t kWriteAheadMinBytes = std::int64_t{8} << 20;
std::atomic<bool> writingAhead{false};

// An open or create in the output's folder: a folder that is missing, or a path through a
// file, is "path not found".
int CreateErrorNumber(int errnoValue) {
    if (errnoValue == ENOENT || errnoValue == ENOTDIR) {
        return kErrorPathNotFound;
    }
    return OpenErrorNumber(errnoValue);
}

// No room for the result: a second copy may not fit where writing in place would.
bool IsCapacity(int errnoValue) {
    return errnoValue == ENOSPC || errnoValue == EDQUOT || errnoValue == EFBIG;
}

// The file system does not offer this (an unnamed file, a reservation, a flush).
bool IsUnsupported(int errnoValue) {
    return errnoValue == EOPNOTSUPP || errnoValue == ENOSYS || errnoValue == EINVAL ||
           errnoValue == EISDIR;
}

// A link or rename that this file system or this mount refuses, where writing in place works.
bool IsRefusedHere(int errnoValue) {
    return IsUnsupported(errnoValue) || errnoValue == EPERM || errnoValue == EXDEV ||
           errnoValue == EBUSY || errnoValue == EMLINK || errnoValue == ENOENT;
}

// Whether a tmpfs gives its files huge pages: by its mount's option, or for every mount by the
// system's setting.
bool TmpfsHasHugePages(dev_t device) {
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/shmem_enabled");
    std::string line;
    std::getline(setting, line);
    if (line.find("[force]") != std::string::npos) {
        return true;
    }
    if (line.find("[deny]") != std::string::npos) {
        return false;
    }
    // "id parent major:minor root point options [tags] - type source super-options"
    const std::string number = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::ifstream mounts("/proc/self/mountinfo");
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, which;
        fields >> id >> parent >> which;
        if (which == number) {
            const auto options = line.substr(line.rfind(' ') + 1);
            return options.find("huge=always") != std::string::npos ||
                   options.find("huge=within_size") != std::string::npos ||
                   options.find("huge=advise") != std::string::npos;
        }
    }
    return false;
}

// Whether the new content is better made in its file's own pages than in memory of its own.
// A write into a mapped, fully reserved range must not fail at the fault (that would be SIGBUS,
// not an error): tmpfs allocates the pages at the reservation, ext4 and XFS the blocks, as
// unwritten extents; copy-on-write and network file systems may need room or a server at the
// fault. And the pages must be large (ext4 and XFS cache files in large pieces): measured on a
// virtual machine, copying into and running over 4 KiB pages cost three times the copy saved.
bool WorthMapping(int folder, const struct stat& info) {
    struct statfs fileSystem {};
    if (::fstatfs(folder, &fileSystem) != 0) {
        return false;
    }
    switch (static_cast<unsigned long>(fileSystem.f_type)) {
        case TMPFS_MAGIC:
            return TmpfsHasHugePages(info.st_dev);
        case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
        case XFS_SUPER_MAGIC:
            return true;
        default:
            return false;
    }
}

// "dir" of "dir/name", "." of "name", "/" of "/name".
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::uint64_t Seed() {
    std::uint64_t seed =
        static_cast<std::uint64_t>(::getpid()) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        std::random_device device;
        seed ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (...) {
        // no source of randomness: the names are still unique, O_EXCL checks them
    }
    return seed;
}

std::string UniqueSuffix() {
    static std::atomic<std::uint64_t> counter{Seed()};
    // A large odd step spreads consecutive names; only uniqueness matters.
    const auto value = counter.fetch_add(0x9E3779B97F4A7C15ULL);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// 0 or the errno of the failure; from the descriptor's position.
int WriteAll(int fd, const void* data, std::int64_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const auto chunk = static_cast<std::size_t>(std::min(size, kChunk));
        const auto done = RetryInterrupted([&] { return ::write(fd, bytes, chunk); });
        if (done < 0) {
            return errno;
        }
        if (done == 0) {
            return ENOSPC;
        }
        bytes += done;
        size -= done;
    }
    return 0;
}

// The names of the extended attributes (ACLs among them) of `fd`; 0 or an errno value.
int ListAttributes(int fd, std::vector<std::string>& names) {
    names.clear();
    for (;;) {
        const auto size = RetryInterrupted([&] { return ::flistxattr(fd, nullptr, 0); });
        if (size < 0) {
            return errno == EOPNOTSUPP ? 0 : errno;
        }
        std::string list(static_cast<std::size_t>(size), '\0');
        const auto got =
            RetryInterrupted([&] { return ::flistxattr(fd, list.data(), list.size()); });
        if (got < 0) {
            if (errno == ERANGE) {
                continue;  // grew meanwhile
            }
            return errno;
        }
        list.resize(static_cast<std::size_t>(got));
        for (std::size_t start = 0; start < list.size();) {
            const auto end = list.find('\0', start);
            const auto stop = end == std::string::npos ? list.size() : end;
            if (stop > start) {
                names.push_back(list.substr(start, stop - start));
            }
            start = stop + 1;
        }
        return 0;
    }
}

int ReadAttribute(int fd, const std::string& name, std::string& value) {
    for (;;) {
        const auto size =
            RetryInterrupted([&] { return ::fgetxattr(fd, name.c_str(), nullptr, 0); });
        if (size < 0) {
            return errno;
        }
        value.assign(static_cast<std::size_t>(size), '\0');
        const auto got = RetryInterrupted(
            [&] { return ::fgetxattr(fd, name.c_str(), value.data(), value.size()); });
        if (got < 0) {
            if (errno == ERANGE) {
                continue;
            }
            return errno;
        }
        value.resize(static_cast<std::size_t>(got));
        return 0;
    }
}

// The process's umask, read without changing it where the kernel tells it.
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

}  // namespace

void PreferWritingAhead(bool on) {
    writingAhead.store(on);
}

DurableReplace::DurableReplace(std::string name) : name_(std::move(name)) {}

DurableReplace::~DurableReplace() {
    Abandon();
    DropPrepared();
}

std::uint8_t* DurableReplace::Prepare(std::int64_t size) {
    DropPrepared();
    guard_.Forget();
    if (size <= 0 || NamedTemporaryFilesOnly() || name_.empty() ||
        name_.find('\0') != std::string::npos) {
        return nullptr;  // an unnamed file only: a named one could be left behind
    }
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 ||
        (limit.rlim_cur != RLIM_INFINITY && static_cast<rlim_t>(size) > limit.rlim_cur)) {
        return nullptr;
    }
    // Where step 1 would replace the output: a single-link regular file, or no file at all, in
    // the folder of the name or of the file its links lead to. Looked at by name only: opening
    // the output could mean something to a device or a pipe.
    std::string path = name_;
    struct stat target {
    }, entry{};
    bool isNew = false;
    if (::stat(name_.c_str(), &target) == 0) {
        if (!S_ISREG(target.st_mode) || target.st_nlink != 1 ||
            ::lstat(name_.c_str(), &entry) != 0) {
            return nullptr;
        }
        if (S_ISLNK(entry.st_mode)) {
            char* real = ::realpath(name_.c_str(), nullptr);
            if (real == nullptr) {
                return nullptr;
            }
            path = real;
            std::free(real);
        }
    } else if (errno == ENOENT && ::lstat(name_.c_str(), &entry) != 0 && errno == ENOENT) {
        isNew = true;
    } else {
        return nullptr;
    }
    const std::string base = BaseOf(path);
    const int folder = RetryInterrupted(
        [&] { return ::open(FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
    if (folder < 0) {
        return nullptr;
    }
    struct stat there {};
    const mode_t mode = isNew ? kNewFileMode : kPrivateMode;
    const bool found =
        isNew ? ::fstatat(folder, base.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT
              : ::fstatat(folder, base.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                    SameFile(there, target);
    int file = -1;
    bool map = false;
    if (!base.empty() && found && ::fstat(folder, &preparedFolder_) == 0 &&
        (isNew || preparedFolder_.st_dev == target.st_dev)) {
        map = !writingAhead.load() && WorthMapping(folder, preparedFolder_);
        if (!map && !writingAhead.load() && size < kWriteAheadMinBytes) {
            ::close(folder);
            return nullptr;
        }
        file = RetryInterrupted(
            [&] { return ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode); });
    }
    ::close(folder);
    if (file < 0) {
        return nullptr;
    }
    // Another's file can only be replaced by one given to its owner; the rest of its attributes
    // are the steps' concern.
    struct stat mine {};
    bool ok = ::fstat(file, &mine) == 0 &&
              (isNew || (mine.st_uid == target.st_uid && mine.st_gid == target.st_gid) ||
               ::fchown(file, target.st_uid, target.st_gid) == 0);
    if (!map) {
        // Its room is reserved while the content is made; a file that cannot have it is not
        // taken, and the steps find out for themselves.
        ahead_ = ok ? AheadWriter::Start(file, size) : nullptr;
        if (!ahead_) {
            ::close(file);
            return nullptr;
        }
        preparedSize_ = size;
        preparedFile_ = file;
        preparedMode_ = mode;
        return nullptr;
    }
    // Mapped only once every byte has its room: a page without it would be SIGBUS when touched.
    ok = ok && RetryInterrupted([&] { return ::fallocate(file, 0, 0, size); }) == 0;
    void* mapped = MAP_FAILED;
    const auto bytes = static_cast<std::size_t>(size);
    if (ok) {
        mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    }
    if (mapped == MAP_FAILED) {
        ::close(file);
        return nullptr;
    }
#ifdef MADV_HUGEPAGE
    ::madvise(mapped, bytes, MADV_HUGEPAGE);  // a hint, for a tmpfs that offers huge pages
#endif
    prepared_ = static_cast<std::uint8_t*>(mapped);
    guard_.Guard(prepared_, bytes);
    preparedBytes_ = bytes;
    preparedSize_ = size;
    preparedFile_ = file;
    preparedMode_ = mode;
    return prepared_;
}

// The prepared file as the new content's file, when it was made for this way and this folder
// and has its room.
bool DurableReplace::TakePrepared(mode_t mode) {
    struct stat here {};
    if (preparedFile_ < 0 || HoldsPrepared() || mode != preparedMode_ ||
        ::fstat(folder_, &here) != 0 || !SameFile(here, preparedFolder_)) {
        return false;
    }
    if (ahead_ && ahead_->Reserved() != 0) {
        DropPrepared();
        return false;
    }
    temporary_ = preparedFile_;
    return true;
}

void DurableReplace::WriteAhead(const std::uint8_t* data, std::int64_t from, std::int64_t to) {
    if (ahead_) {
        ahead_->Offer(data, from, to);
    }
}

// The content written ahead into the prepared file, when Commit's bytes are the ones offered:
// what was not offered yet goes now, and the writes are waited for. `written` tells whether the
// file holds the content; false with `number` for a failure the usual write would have had.
bool DurableReplace::FinishAhead(const void* data, std::int64_t size, bool& written, int& number) {
    written = false;
    if (!ahead_ || !HoldsPrepared()) {
        return true;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (size != preparedSize_ || !ahead_->AllFrom(bytes)) {
        ahead_.reset();  // written over the usual way
        return true;
    }
    if (!ahead_->Covers(size)) {
        ahead_->Offer(bytes, 0, size);
    }
    const int error = ahead_->Finish();
    ahead_.reset();
    if (error != 0) {
        number = error;
        return false;
    }
    written = true;
    return true;
}

// Prepared bytes that will not be the result leave their file for memory of their own, at the
// same address where it can be had, and the file goes with its room. Returns where `data` is now.
const void* DurableReplace::MovePrepared(const void* data) {
    if (preparedFile_ < 0 || HoldsPrepared()) {
        return data;
    }
    if (data != prepared_) {
        DropPrepared();
        return data;
    }
    void* moved =
        ::mmap(nullptr, preparedBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (moved == MAP_FAILED) {
        return data;  // written from the file's pages, its room held meanwhile
    }
#ifdef MADV_HUGEPAGE
    ::madvise(moved, preparedBytes_, MADV_HUGEPAGE);
#endif
    auto* to = static_cast<std::uint8_t*>(moved);
    for (std::int64_t at = 0; at < preparedSize_; at += kMovePiece) {
        const std::int64_t length = std::min(kMovePiece, preparedSize_ - at);
        std::memcpy(to + at, prepared_ + at, static_cast<std::size_t>(length));
        // Freed as it goes, so that memory and room are never held twice.
        RetryInterrupted([&] {
            return ::fallocate(preparedFile_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at,
                               length);
        });
    }
    guard_.Release();
    if (::mremap(moved, preparedBytes_, preparedBytes_, MREMAP_MAYMOVE | MREMAP_FIXED, prepared_) !=
        MAP_FAILED) {
        moved = prepared_;
    } else {
        ::munmap(prepared_, preparedBytes_);
    }
    prepared_ = static_cast<std::uint8_t*>(moved);
    ::close(preparedFile_);
    preparedFile_ = -1;
    return prepared_;
}

void DurableReplace::DropPrepared() {
    ahead_.reset();  // before its bytes or its file can go
    guard_.Release();
    if (prepared_ != nullptr) {
        ::munmap(prepared_, preparedBytes_);
    }
    // A file taken for the result stays the steps' to close.
    if (preparedFile_ >= 0 && !HoldsPrepared()) {
        ::close(preparedFile_);
    }
    prepared_ = nullptr;
    preparedBytes_ = 0;
    preparedSize_ = 0;
    preparedFile_ = -1;
}

bool DurableReplace::Fail(int number) {
    Abandon();
    RaiseError(number);
    return false;
}

void DurableReplace::Abandon() {
    DropCreated();
    CloseAll();
}

std::string DurableReplace::TemporaryPath() const {
    if (temporaryName_.empty()) {
        return {};
    }
    if (folderPath_ == ".") {
        return temporaryName_;
    }
    return folderPath_ + (folderPath_.ends_with('/') ? "" : "/") + temporaryName_;
}

void DurableReplace::DropTemporary() {
    if (!temporaryName_.empty()) {
        if (DiscardTemporaryFile(folder_, temporaryName_) != 0) {
            cleanupNote_ = " The temporary file '" + TemporaryPath() + "' was left behind.";
        }
        temporaryName_.clear();
    }
    if (temporary_ >= 0) {
        if (!HoldsPrepared()) {
            ::close(temporary_);
        } else {
            ahead_.reset();
        }
        temporary_ = -1;
    }
}

// A new output made by its name for writing in place goes again when the write fails, if the
// name still holds it.
void DurableReplace::DropCreated() {
    if (!created_) {
        return;
    }
    created_ = false;
    struct stat mine {
    }, there{};
    if (output_ >= 0 && folder_ >= 0 && ::fstat(output_, &mine) == 0 &&
        ::fstatat(folder_, base_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(mine, there)) {
        ::unlinkat(folder_, base_.c_str(), 0);
    }
}

void DurableReplace::CloseAll() {
    DropTemporary();
    for (int* fd : {&output_, &folder_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

bool DurableReplace::Create() {
    Abandon();
    way_ = Way::Undecided;
    isNew_ = false;
    cleanupNote_.clear();
    if (name_.empty() || name_.find('\0') != std::string::npos) {
        return Fail(kErrorBadFileName);
    }
    // The kernel follows the links and makes its checks; a pipe without a reader refuses at
    // once instead of waiting.
    const int fd = RetryInterrupted([&] { return ::open(name_.c_str(), kOutputFlags); });
    if (fd >= 0) {
        return TakeOpened(fd);
    }
    if (errno != ENOENT) {
        return Fail(CreateErrorNumber(errno));
    }
    return CreateNew();
}

bool DurableReplace::CreateNew() {
    base_ = BaseOf(name_);
    if (base_.empty()) {
        return Fail(kErrorBadFileName);
    }
    if (!OpenFolder(FolderOf(name_))) {
        return Fail(CreateErrorNumber(errno));
    }
    struct stat there {};
    if (::fstatat(folder_, base_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        // Something the open could not reach has the name: a link to a file yet to be made
        // (the kernel makes it, as a plain create would), or a file that appeared just now.
        CloseAll();
        const int fd = RetryInterrupted(
            [&] { return ::open(name_.c_str(), kOutputFlags | O_CREAT, kNewFileMode); });
        if (fd < 0) {
            return Fail(CreateErrorNumber(errno));
        }
        return TakeOpened(fd);
    }
    if (errno != ENOENT) {
        return Fail(CreateErrorNumber(errno));
    }
    isNew_ = true;
    if (const int error = MakeTemporary(kNewFileMode); error != 0) {
        return Fail(CreateErrorNumber(error));
    }
    way_ = Way::Replace;
    return true;
}

bool DurableReplace::TakeOpened(int fd) {
    output_ = fd;
    if (::fstat(output_, &old_) != 0) {
        return Fail(OpenErrorNumber(errno));
    }
    if (!S_ISREG(old_.st_mode)) {
        way_ = Way::Stream;
        return true;
    }
    way_ = Way::InPlace;
    if (old_.st_nlink != 1 || !FindFolder()) {
        return true;
    }
    const int error = MakeTemporary(kPrivateMode);
    if (error == ECANCELED) {
        return Fail(OpenErrorNumber(error));  // the program is ending
    }
    if (error != 0) {
        return true;  // no new file possible beside it (a folder we may not write, no room)
    }
    // An unnamed file takes the old one's owner, bits and attributes at once, which tells
    // whether they can be had before anything is written; a named one only once it is
    // complete, so that until then it is ours alone.
    if (temporaryName_.empty() && !CopyAttributes()) {
        DropTemporary();
        return true;
    }
    way_ = Way::Replace;
    return true;
}

bool DurableReplace::OpenFolder(const std::string& path) {
    if (folder_ >= 0) {
        ::close(folder_);
    }
    folderSyncable_ = true;
    folder_ =
        RetryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (folder_ < 0 && errno == EACCES) {
        // A folder we may search but not list: still a place to work in, without its flush.
        folderSyncable_ = false;
        folder_ = RetryInterrupted(
            [&] { return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
    }
    if (folder_ < 0) {
        return false;
    }
    folderPath_ = path;
    return true;
}

// The folder in which the opened output has its name: the name's own folder, or, when the
// kernel followed a link, the folder it found the file in. The file must be there under that
// name and on the folder's own device (a file mounted over a name cannot be renamed over).
bool DurableReplace::FindFolder() {
    const auto holds = [this](const std::string& folder, const std::string& base) {
        struct stat there {
        }, self{};
        if (base.empty() || !OpenFolder(folder) ||
            ::fstatat(folder_, base.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(there, old_) || ::fstat(folder_, &self) != 0 || self.st_dev != old_.st_dev) {
            return false;
        }
        base_ = base;
        return true;
    };
    if (holds(FolderOf(name_), BaseOf(name_))) {
        return true;
    }
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", output_);
    std::string where(PATH_MAX, '\0');
    const auto length = ::readlink(link, where.data(), where.size());
    if (length > 0 && static_cast<std::size_t>(length) < where.size()) {
        where.resize(static_cast<std::size_t>(length));
        if (where.starts_with('/') && holds(FolderOf(where), BaseOf(where))) {
            return true;
        }
    }
    if (folder_ >= 0) {
        ::close(folder_);
        folder_ = -1;
    }
    return false;
}

int DurableReplace::MakeTemporary(mode_t mode) {
    if (TakePrepared(mode)) {
        return 0;
    }
    if (!NamedTemporaryFilesOnly()) {
        temporary_ = RetryInterrupted(
            [&] { return ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode); });
        if (temporary_ >= 0) {
            return 0;
        }
        if (!IsUnsupported(errno)) {
            return errno;
        }
    }
    // Hidden, beside the output, short enough that a long output name leaves room for it.
    int error = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
        const std::string name = "." + base_.substr(0, kMaxBase) + "." + UniqueSuffix() + ".tmp";
        error = CreateNamedTemporaryFile(folder_, name, temporary_);
        if (error == 0) {
            temporaryName_ = name;
        }
    }
    return error;
}

// The old file's owner, group, bits, ACL and extended attributes onto the new one; false when
// any of them cannot be had, so that the new file would differ.
bool DurableReplace::CopyAttributes() {
    struct stat now {};
    if (::fstat(temporary_, &now) != 0) {
        return false;
    }
    // The owner first, since a change of owner clears the set-id bits.
    if ((now.st_uid != old_.st_uid || now.st_gid != old_.st_gid) &&
        ::fchown(temporary_, old_.st_uid, old_.st_gid) != 0) {
        return false;
    }
    if (::fchmod(temporary_, old_.st_mode & kModeBits) != 0) {
        return false;
    }
    std::vector<std::string> wanted, present;
    if (ListAttributes(output_, wanted) != 0 || ListAttributes(temporary_, present) != 0) {
        return false;
    }
    // What the folder gave the new file by default and the old one lacks goes.
    for (const auto& name : present) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
            ::fremovexattr(temporary_, name.c_str()) != 0) {
            return false;
        }
    }
    std::string value;
    for (const auto& name : wanted) {
        if (ReadAttribute(output_, name, value) != 0 ||
            ::fsetxattr(temporary_, name.c_str(), value.data(), value.size(), 0) != 0) {
            return false;
        }
    }
    // Setting an ACL may have dropped the set-group-id bit; anything short of equal is not had.
    if (::fstat(temporary_, &now) != 0 || now.st_uid != old_.st_uid || now.st_gid != old_.st_gid ||
        (now.st_mode & kModeBits) != (old_.st_mode & kModeBits)) {
        return false;
    }
    return true;
}

bool DurableReplace::Open() {
    if (way_ == Way::Undecided) {
        return Fail(kErrorBadFileNumber);
    }
    if (output_ >= 0) {
        // Opened without waiting; from now on the writes may wait as usual.
        const int flags = ::fcntl(output_, F_GETFL);
        if (flags < 0 || ::fcntl(output_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            return Fail(OpenErrorNumber(errno));
        }
    }
    if (temporary_ >= 0) {
        // Checked through its descriptor: a file of ours, without a name unless we gave it one.
        struct stat info {};
        if (::fstat(temporary_, &info) != 0) {
            return Fail(OpenErrorNumber(errno));
        }
        if (!S_ISREG(info.st_mode) || (temporaryName_.empty() && info.st_nlink != 0)) {
            return Fail(kErrorPathFileAccess);
        }
    }
    return true;
}

bool DurableReplace::Commit(const void* data, std::int64_t size) {
    if (size < 0 || way_ == Way::Undecided || (output_ < 0 && temporary_ < 0)) {
        return Fail(kErrorBadFileNumber);
    }
    // Prepared bytes in the new content's file are the content already.
    const bool made = HoldsPrepared() && data == prepared_ && size == preparedSize_;
    const bool fromPrepared = prepared_ != nullptr && data == prepared_;
    if (!made) {
        data = MovePrepared(data);
    }
    // Bytes made in the prepared file's pages but lost to its file system are not a result.
    if (fromPrepared && guard_.Lost()) {
        return Fail(kErrorDeviceIo);
    }
    if (way_ == Way::Stream) {
        return WriteStream(data, size);
    }
    if (way_ == Way::Replace) {
        int number = 0;
        const Outcome outcome = WriteReplacement(data, size, made, number);
        if (outcome == Outcome::Done) {
            CloseAll();
            DropPrepared();
            return true;
        }
        if (outcome == Outcome::Failed) {
            return Fail(number);
        }
        DropTemporary();
        data = MovePrepared(data);
        if (isNew_) {
            // No unnamed file can be linked in here: the new file is made by its name.
            output_ = RetryInterrupted([&] {
                return ::openat(folder_, base_.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                kNewFileMode);
            });
            if (output_ < 0) {
                return Fail(CreateErrorNumber(errno));
            }
            created_ = true;
            if (::fstat(output_, &old_) != 0) {
                return Fail(OpenErrorNumber(errno));
            }
        }
        way_ = Way::InPlace;
    }
    return WriteInPlace(data, size);
}

DurableReplace::Outcome DurableReplace::WriteReplacement(const void* data, std::int64_t size,
                                                         bool made, int& number) {
    const auto noRoom = [&](int errnoValue) {
        if (isNew_) {
            number = WriteErrorNumber(errnoValue);
            return Outcome::Failed;
        }
        return Outcome::InPlaceInstead;  // which needs no room for a second copy
    };
    bool ahead = false;
    int aheadError = 0;
    if (!made && !FinishAhead(data, size, ahead, aheadError)) {
        if (IsCapacity(aheadError)) {
            return noRoom(aheadError);
        }
        number = WriteErrorNumber(aheadError);
        return Outcome::Failed;
    }
    if (made || ahead) {
        // Written now, as far as anyone can tell: made at Prepare, it would show that time.
        ::futimens(temporary_, nullptr);
    } else {
        if (size > 0 &&
            RetryInterrupted([&] { return ::fallocate(temporary_, 0, 0, size); }) != 0) {
            if (IsCapacity(errno)) {
                return noRoom(errno);
            }
            if (!IsUnsupported(errno)) {
                number = WriteErrorNumber(errno);
                return Outcome::Failed;
            }
        }
        if (const int error = WriteAll(temporary_, data, size); error != 0) {
            if (IsCapacity(error)) {
                return noRoom(error);
            }
            number = WriteErrorNumber(error);
            return Outcome::Failed;
        }
        // A prepared file made for another length is cut to this one.
        if (HoldsPrepared() && size != preparedSize_ &&
            RetryInterrupted([&] { return ::ftruncate(temporary_, size); }) != 0) {
            number = WriteErrorNumber(errno);
            return Outcome::Failed;
        }
    }
    // Again after the writes, which drop the set-id bits and file capabilities of a file whose
    // writer may not keep them.
    if (!isNew_ && !CopyAttributes()) {
        return Outcome::InPlaceInstead;
    }
    if (isNew_ && !temporaryName_.empty() &&
        ::fchmod(temporary_, kNewFileMode & ~CurrentUmask()) != 0) {
        number = OpenErrorNumber(errno);
        return Outcome::Failed;
    }
    if (RetryInterrupted([&] { return ::fsync(temporary_); }) != 0) {
        if (IsCapacity(errno)) {
            return noRoom(errno);
        }
        number = WriteErrorNumber(errno);
        return Outcome::Failed;
    }

    struct stat mine {
    }, there{};
    if (::fstat(temporary_, &mine) != 0) {
        number = OpenErrorNumber(errno);
        return Outcome::Failed;
    }
    // The output must still be the file looked at in step 1.
    if (!isNew_ && (::fstatat(folder_, base_.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
                    !SameFile(there, old_))) {
        number = kErrorPathFileAccess;
        return Outcome::Failed;
    }
    if (temporaryName_.empty() && isNew_) {
        // Complete, so it gets the output's name at once; a link never replaces a file.
        const int error = LinkTemporaryFile(folder_, temporary_, base_, false);
        if (error != 0) {
            if (IsRefusedHere(error) && error != ENOENT) {
                return Outcome::InPlaceInstead;
            }
            number = error == EEXIST ? kErrorFileAlreadyExists : OpenErrorNumber(error);
            return Outcome::Failed;
        }
    } else {
        if (temporaryName_.empty()) {
            int error = EEXIST;
            std::string name;
            for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
                name = "." + base_.substr(0, kMaxBase) + "." + UniqueSuffix() + ".tmp";
                error = LinkTemporaryFile(folder_, temporary_, name, true);
            }
            if (error != 0) {
                if (IsRefusedHere(error)) {
                    return Outcome::InPlaceInstead;
                }
                number = OpenErrorNumber(error);
                return Outcome::Failed;
            }
            temporaryName_ = name;
        }
        // Renamed by its name, so the name must still be the file written.
        if (::fstatat(folder_, temporaryName_.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
            number = errno == ENOENT ? kErrorPathFileAccess : OpenErrorNumber(errno);
            return Outcome::Failed;
        }
        if (!SameFile(there, mine)) {
            ForgetTemporaryFile(folder_, temporaryName_);  // not ours any more: left alone
            temporaryName_.clear();
            number = kErrorPathFileAccess;
            return Outcome::Failed;
        }
        const int error = RenameTemporaryFile(folder_, temporaryName_, base_, isNew_);
        if (error != 0) {
            if (!isNew_ && IsRefusedHere(error) && error != ENOENT) {
                return Outcome::InPlaceInstead;
            }
            number = error == EXDEV    ? kErrorRenameAcrossDisks
                     : error == EEXIST ? kErrorFileAlreadyExists
                                       : OpenErrorNumber(error);
            return Outcome::Failed;
        }
        temporaryName_.clear();
    }
    // Makes the new name durable. The new content is in place by now, so a failure here is not
    // reported as a failed save, which would suggest the old content were still there.
    if (folderSyncable_ && RetryInterrupted([&] { return ::fsync(folder_); }) != 0) {
        // see above
    }
    wroteAhead_ = ahead;
    return Outcome::Done;
}

bool DurableReplace::WriteInPlace(const void* data, std::int64_t size) {
    // A write beyond the file-size limit would stop part way, after bytes have changed.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) > limit.rlim_cur) {
        return Fail(WriteErrorNumber(EFBIG));
    }
    // The room first, so that a full disk refuses before any byte changes.
    if (size > 0 &&
        RetryInterrupted([&] { return ::fallocate(output_, FALLOC_FL_KEEP_SIZE, 0, size); }) != 0 &&
        !IsUnsupported(errno)) {
        return Fail(WriteErrorNumber(errno));
    }
    if (::lseek(output_, 0, SEEK_SET) != 0) {
        return Fail(WriteErrorNumber(errno));
    }
    if (const int error = WriteAll(output_, data, size); error != 0) {
        return Fail(WriteErrorNumber(error));
    }
    if (RetryInterrupted([&] { return ::ftruncate(output_, size); }) != 0) {
        return Fail(WriteErrorNumber(errno));
    }
    if (RetryInterrupted([&] { return ::fsync(output_); }) != 0 && !IsUnsupported(errno)) {
        return Fail(WriteErrorNumber(errno));
    }
    created_ = false;
    // Some file systems report a failed write only at the close.
    const int closed = ::close(output_);
    output_ = -1;
    if (closed != 0 && errno != EINTR) {
        return Fail(WriteErrorNumber(errno));
    }
    CloseAll();
    return true;
}

bool DurableReplace::WriteStream(const void* data, std::int64_t size) {
    if (const int error = WriteAll(output_, data, size); error != 0) {
        return Fail(WriteErrorNumber(error));
    }
    if (S_ISBLK(old_.st_mode) && RetryInterrupted([&] { return ::fsync(output_); }) != 0 &&
        !IsUnsupported(errno)) {
        return Fail(WriteErrorNumber(errno));
    }
    const int closed = ::close(output_);
    output_ = -1;
    if (closed != 0 && errno != EINTR) {
        return Fail(WriteErrorNumber(errno));
    }
    CloseAll();
    return true;
}

}  // namespace platform

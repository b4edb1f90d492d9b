// Numbered files over POSIX descriptors.
//
// An open of a folder fails with 75 (path/file access error): the name exists but cannot be
// used as a file. Opens never wait: O_NONBLOCK keeps a named pipe without a writer from
// blocking the open, and it is cleared again once the file is open.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>

#include "platform/errors.h"

namespace platform {

namespace {

// One numbered file: fd is -1 while the number is free, and mode records the FileMode it was
// opened with.
struct OpenFileSlot {
    int fd = -1;
    FileMode mode = FileMode::ByteRead;
};

// Indexed directly by file number, so entry 0 is never used because ValidNumber admits only 1 to
// 255. The lock guards each read and store of a slot, but not the use of a descriptor after it has
// been read.
struct FileTable {
    std::mutex lock;
    std::array<OpenFileSlot, 256> slots;
};

// A function-local static, so the table exists on first use whatever the order of start-up.
FileTable& Files() {
    static FileTable table;
    return table;
}

bool ValidNumber(int number) {
    return number >= 1 && number <= 255;
}

// -1 when the number is not open.
int DescriptorOf(int number) {
    if (!ValidNumber(number))
        return -1;
    FileTable& t = Files();
    std::lock_guard guard(t.lock);
    return t.slots[static_cast<std::size_t>(number)].fd;
}

bool FolderExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Gives the folder part of a name, used to tell a missing file from a missing folder: "a/b/c.txt"
// gives "a/b", "/c.txt" gives "/", and "c.txt" gives "." (the current folder).
std::string ParentOf(const std::string& name) {
    const auto slash = name.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return name.substr(0, slash);
}

// A read on a file opened only for writing, such as Output, fails with EBADF and so becomes 54
// (bad file mode).
int ReadErrorNumber(int errnoValue) {
    switch (errnoValue) {
        case EIO:
            return kErrorDeviceIo;
        case EBADF:
            return kErrorBadFileMode;
        case ENOMEM:
            return kErrorOutOfMemoryNumber;
        case ETIMEDOUT:
            return kErrorDeviceTimeout;
        default:
            return kErrorPathFileAccess;
    }
}

// Writes all of `size` bytes at `offset` (or at the current position when offset < 0);
// returns 0 or the errno of the failure.
int WriteAll(int fd, const char* data, std::int64_t size, std::int64_t offset) {
    while (size > 0) {
        // Each call asks for at most 2^30 bytes, so a larger block goes out over several calls; 3
        // GiB takes at least three.
        const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(size, 1 << 30));
        ssize_t done = offset >= 0 ? ::pwrite(fd, data, chunk, offset) : ::write(fd, data, chunk);
        // pwrite on a pipe or terminal fails with ESPIPE, so the rest is written at the current
        // position with write.
        if (done < 0 && errno == ESPIPE && offset >= 0) {
            offset = -1;
            continue;
        }
        if (done < 0) {
            // A signal arrived before anything was written, so the same chunk is tried again.
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write that takes nothing would loop forever, so it is reported as no space, which
        // WriteErrorNumber turns into 61.
        if (done == 0)
            return ENOSPC;
        data += done;
        size -= done;
        // Only a positioned write tracks the offset; write moves the file position itself.
        if (offset >= 0)
            offset += done;
    }
    return 0;
}

}  // namespace

int OpenErrorNumber(int errnoValue) {
    switch (errnoValue) {
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
        case ELOOP:
            return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
        case EBUSY:
        case EAGAIN:  // a lease or lock held by someone else
            return kErrorPermissionDenied;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            return kErrorDeviceUnavailable;
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ:
            return kErrorBadFileName;
        case EEXIST:
            return kErrorFileAlreadyExists;
        case EMFILE:
        case ENFILE:
            return kErrorTooManyFiles;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kErrorDiskFull;
        case EIO:
            return kErrorDeviceIo;
        case ENOMEM:
            return kErrorOutOfMemoryNumber;
        case ETIMEDOUT:
            return kErrorDeviceTimeout;
        case EOPNOTSUPP:
        case ENOSYS:
            return kErrorFeatureUnavailable;
        case EXDEV:
            return kErrorRenameAcrossDisks;
        case EBADF:
            return kErrorBadFileNumber;
        default:
            // Nothing nearer: the file cannot be used, which is all that is known.
            return kErrorPathFileAccess;
    }
}

// Space and size-limit failures become 61, and the rest map as a read would; writing to a file
// opened ByteRead gets EBADF and so 54.
int WriteErrorNumber(int errnoValue) {
    switch (errnoValue) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kErrorDiskFull;
        default:
            return ReadErrorNumber(errnoValue);
    }
}

bool IsExistingFile(const std::string& name) {
    // A name with a zero byte would be cut short by c_str and would name another file, so it is
    // refused.
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    struct stat info {};
    // A named pipe or a device would block or never end when read as a data file.
    return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void OpenFile(int number, const std::string& name, FileMode mode) {
    if (!ValidNumber(number)) {
        RaiseError(kErrorBadFileNumber);
        return;
    }
    // A number can hold only one file at a time; the slot must be closed first.
    if (DescriptorOf(number) >= 0) {
        RaiseError(kErrorFileAlreadyOpen);
        return;
    }
    if (name.empty() || name.find('\0') != std::string::npos) {
        RaiseError(kErrorBadFileName);
        return;
    }
    // O_CLOEXEC keeps the descriptor out of programs started later by exec.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
        case FileMode::ByteRead:
            flags |= O_RDONLY;
            break;
        case FileMode::Output:
            flags |= O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case FileMode::ByteReadWrite:
            flags |= O_RDWR | O_CREAT;
            break;
        case FileMode::Append:
            flags |= O_WRONLY | O_CREAT | O_APPEND;
            break;
    }
    int fd = -1;
    // An open interrupted by a signal is made again.
    do {
        fd = ::open(name.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int failure = errno;
        // For example, ByteRead of "data/x.txt" with no folder "data" gives 76, while ByteRead of
        // a missing "x.txt" gives 53.
        int error = OpenErrorNumber(failure);
        // ENOENT names either the file or a folder on its way.
        if (failure == ENOENT && !FolderExists(ParentOf(name)))
            error = kErrorPathNotFound;
        RaiseError(error);
        return;
    }
    struct stat info {};
    // Opening a folder for reading succeeds under POSIX, so the kind is checked after the open.
    // The write modes on a folder already fail with EISDIR, which has no case and also maps to 75.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        RaiseError(kErrorPathFileAccess);
        return;
    }
    // Blocking is restored so that reads and writes on a pipe wait for it instead of failing with
    // EAGAIN.
    const int current = ::fcntl(fd, F_GETFL);
    if (current >= 0)
        ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
    FileTable& t = Files();
    std::lock_guard guard(t.lock);
    // The slot is filled only after every check has passed, so a failed open leaves the number
    // free.
    t.slots[static_cast<std::size_t>(number)] = OpenFileSlot{fd, mode};
}

void CloseFile(int number) {
    if (!ValidNumber(number))
        return;
    int fd = -1;
    {
        FileTable& t = Files();
        std::lock_guard guard(t.lock);
        auto& slot = t.slots[static_cast<std::size_t>(number)];
        // The slot is freed under the lock before close, so the number can be opened again even
        // when close reports an error.
        fd = slot.fd;
        slot.fd = -1;
    }
    if (fd < 0)
        return;
    // A file system that reports a failed write only at close must not pass for success.
    if (::close(fd) != 0 && errno != EINTR)
        RaiseError(WriteErrorNumber(errno));
}

void CloseAllFiles() {
    // Each number is checked and then closed under separate holds of the lock, and a close that
    // fails raises its error for that number.
    for (int number = 1; number <= 255; ++number) {
        if (DescriptorOf(number) >= 0)
            CloseFile(number);
    }
}

// No error is raised here: a number that is not open and a failed fstat both give 0.
std::int64_t FileLength(int number) {
    const int fd = DescriptorOf(number);
    if (fd < 0)
        return 0;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return 0;
    return static_cast<std::int64_t>(info.st_size);
}

std::int64_t ReadBlock(int number, void* data, std::int64_t size) {
    const int fd = DescriptorOf(number);
    if (fd < 0) {
        RaiseError(kErrorBadFileNumber);
        return 0;
    }
    if (size < 0) {
        RaiseError(kErrorIllegalFunctionCall);
        return 0;
    }
    auto* out = static_cast<char*>(data);
    std::int64_t total = 0;
    // Reading always starts at byte 0 of the file, not at the current position, as long as the
    // file accepts pread.
    std::int64_t offset = 0;
    bool seekable = true;
    while (total < size) {
        const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(size - total, 1 << 30));
        ssize_t got =
            seekable ? ::pread(fd, out + total, chunk, offset) : ::read(fd, out + total, chunk);
        // A pipe or terminal refuses pread with ESPIPE, and from then on read takes bytes from the
        // stream in order.
        if (got < 0 && seekable && errno == ESPIPE) {
            seekable = false;
            continue;
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            RaiseError(ReadErrorNumber(errno));
            // The bytes read before the failure stay in data and are counted in the return.
            return total;
        }
        // At end of file the short count is returned without an error; asking 100 bytes of a
        // 40-byte file gives 40.
        if (got == 0)
            break;
        total += got;
        offset += got;
    }
    return total;
}

bool WriteBlock(int number, const void* data, std::int64_t size) {
    const int fd = DescriptorOf(number);
    if (fd < 0) {
        RaiseError(kErrorBadFileNumber);
        return false;
    }
    if (size < 0) {
        RaiseError(kErrorIllegalFunctionCall);
        return false;
    }
    // Offset 0 puts the block at the start of the file whatever was written before, and falls back
    // to the current position on a pipe.
    const int failure = WriteAll(fd, static_cast<const char*>(data), size, 0);
    if (failure != 0) {
        RaiseError(WriteErrorNumber(failure));
        return false;
    }
    return true;
}

void PrintToFile(int number, const std::string& text, bool lineEnd) {
    const int fd = DescriptorOf(number);
    if (fd < 0) {
        RaiseError(kErrorBadFileNumber);
        return;
    }
    // The text is copied so the line end can be added and the text and CR LF go out in one
    // WriteAll.
    std::string line = text;
    if (lineEnd)
        line += "\r\n";
    // Offset -1 writes at the current position, so successive prints follow each other, and with
    // Append's O_APPEND they land at the end.
    const int failure = WriteAll(fd, line.data(), static_cast<std::int64_t>(line.size()), -1);
    if (failure != 0)
        RaiseError(WriteErrorNumber(failure));
}

}  // namespace platform

#include "cipher/dataset_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "cipher/worker_pool.h"

namespace cipher {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPrefaultFrom = std::size_t{8} << 20;
// Smaller files are read by one reader: below this, starting the others costs more than it saves.
constexpr std::int64_t kParallelReadFrom = std::int64_t{8} << 20;
// Each reader's share is read in pieces of this size, handed out as readers come free.
constexpr std::int64_t kReadPiece = std::int64_t{4} << 20;

std::size_t PageSize() {
    static const std::size_t page = [] {
        const long p = sysconf(_SC_PAGESIZE);
        return p > 0 ? static_cast<std::size_t>(p) : std::size_t{4096};
    }();
    return page;
}

std::size_t RoundUp(std::size_t value, std::size_t to) {
    return (value + to - 1) / to * to;
}

// What was mapped for a buffer of `size` bytes (never 0 bytes: mmap refuses that).
std::size_t MappedBytes(std::size_t size) {
    return RoundUp(size == 0 ? 1 : size, size >= kHugePage ? kHugePage : PageSize());
}

// Calls `work(from, to)` on every worker for ranges of `pages` pages, a few ranges a worker so
// that none waits long for the slowest.
template <typename Work>
void OnPagesInParallel(std::size_t pages, const Work& work) {
    const unsigned parts = WorkerThreadCount() * 4;
    RunOnWorkers(parts,
                 [&](unsigned part) { work(pages * part / parts, pages * (part + 1) / parts); });
}

}  // namespace

std::uint8_t* AllocateDataset(std::size_t size) {
    const std::size_t bytes = MappedBytes(size);
    if (bytes < size)
        return nullptr;  // overflow
    if (bytes < kHugePage) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
    }
    // Huge pages need 2 MiB alignment: map one huge page more and trim both ends.
    const std::size_t padded = bytes + kHugePage;
    if (padded < bytes)
        return nullptr;
    void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = RoundUp(base, kHugePage);
    if (aligned > base)
        munmap(raw, aligned - base);
    const std::uintptr_t tail = aligned + bytes;
    if (base + padded > tail)
        munmap(reinterpret_cast<void*>(tail), base + padded - tail);
    auto* data = reinterpret_cast<std::uint8_t*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(data, bytes, MADV_HUGEPAGE);  // a hint: without it the buffer works all the same
#endif
    // Fault the pages in on all threads at once: taken one by one as the data file is read
    // into them, on a virtual machine whose host backs memory only when first touched, they
    // can cost more than the whole request.
    if (bytes >= kPrefaultFrom) {
        OnPagesInParallel(bytes / PageSize(), [&](std::size_t from, std::size_t to) {
            for (std::size_t page = from; page < to; ++page)
                static_cast<volatile std::uint8_t*>(data)[page * PageSize()] = 0;
        });
    }
    return data;
}

void MapPagesInParallel(std::uint8_t* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    const unsigned threads = WorkerThreadCount();
    if (size < kPrefaultFrom || threads <= 1)
        return;
    // Whole pages per part: madvise takes page-aligned starts.
    OnPagesInParallel(
        RoundUp(size, PageSize()) / PageSize(), [&](std::size_t from, std::size_t to) {
            if (to > from)
                ::madvise(data + from * PageSize(), (to - from) * PageSize(), MADV_POPULATE_WRITE);
        });
#else
    (void)data;
    (void)size;
#endif
}

bool ReadFileInParallel(const std::string& name, std::uint8_t* data, std::int64_t size) {
    const unsigned threads = WorkerThreadCount();
    if (size < kParallelReadFrom || threads <= 1)
        return false;
    // Without blocking: opening a named pipe by name would wait for a writer.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size;
    if (ok) {
        const auto pieces = static_cast<unsigned>((size + kReadPiece - 1) / kReadPiece);
        std::atomic<bool> failed{false};
        RunOnWorkers(pieces, [&](unsigned piece) {
            std::int64_t at = std::int64_t{piece} * kReadPiece;
            const std::int64_t end = std::min(size, at + kReadPiece);
            while (at < end && !failed.load(std::memory_order_relaxed)) {
                const ssize_t got = ::pread(fd, data + at, static_cast<std::size_t>(end - at), at);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {
                    failed.store(true, std::memory_order_relaxed);
                    break;
                }
                at += got;
            }
        });
        ok = !failed.load();
    }
    ::close(fd);
    return ok;
}

void FreeDataset(std::uint8_t* data, std::size_t size) {
    if (data != nullptr)
        munmap(data, MappedBytes(size));
}

}  // namespace cipher

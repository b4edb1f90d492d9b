/*
 * Writes a file's content on a background thread while the caller is still producing it. Start
 * duplicates the descriptor and launches Work, which first reserves the whole length with
 * fallocate and reports the outcome through Reserved; then it pops queued ranges in order and
 * writes each one outside the lock. Offer queues ranges and keeps a sorted, merged list of what
 * was covered, so Covers and AllFrom can later tell whether one buffer supplied the whole file.
 * Finish lets the queue drain and returns the first error; the destructor stops without draining.
 */
#include "platform/ahead_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <new>
#include <system_error>

#include "platform/retry.h"

namespace platform {

namespace {

// Written a piece at a time, so that a range never waits behind one huge write.
constexpr std::int64_t kPiece = std::int64_t{8} << 20;

// 0 or the errno of the failure.
int WriteAt(int fd, const std::uint8_t* data, std::int64_t from, std::int64_t to) {
    // Loops because pwrite may write less than asked, and a zero-byte write is taken as a full
    // disk. Example: 20 MiB goes out as pieces of 8, 8 and 4 MiB.
    while (from < to) {
        const auto piece = static_cast<std::size_t>(std::min(to - from, kPiece));
        const auto done = RetryInterrupted([&] { return ::pwrite(fd, data + from, piece, from); });
        if (done < 0) {
            return errno;
        }
        if (done == 0) {
            return ENOSPC;
        }
        from += done;
    }
    return 0;
}

}  // namespace

std::unique_ptr<AheadWriter> AheadWriter::Start(int fd, std::int64_t size) {
    // The writer owns its own descriptor, closed on exec, so a close by the caller does not end
    // the writes.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        return nullptr;
    }
    std::unique_ptr<AheadWriter> writer(new (std::nothrow) AheadWriter(own, size));
    if (!writer) {
        ::close(own);
        return nullptr;
    }
    try {
        writer->thread_ = std::thread([w = writer.get()] { w->Work(); });
    } catch (const std::system_error&) {
        return nullptr;  // the destructor closes the descriptor
    }
    return writer;
}

AheadWriter::~AheadWriter() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
    ::close(fd_);
}

void AheadWriter::Work() {
    const int reserve =
        RetryInterrupted([&] { return ::fallocate(fd_, 0, 0, size_); }) == 0 ? 0 : errno;
    std::unique_lock<std::mutex> hold(lock_);
    reserved_ = true;
    reserveError_ = reserve;
    changed_.notify_all();
    while (reserve == 0 && !stopping_ && error_ == 0) {
        changed_.wait(hold, [&] { return stopping_ || finishing_ || !queue_.empty(); });
        if (stopping_ || queue_.empty()) {
            break;  // stopped, or finishing with everything written
        }
        const auto [data, range] = queue_.front();
        queue_.pop_front();
        // The lock is released during the write, so Offer and the query methods are not held up by
        // disk time; a nonzero error ends the loop.
        hold.unlock();
        const int error = WriteAt(fd_, data, range.first, range.second);
        hold.lock();
        error_ = error;
    }
    done_ = true;
    changed_.notify_all();
}

int AheadWriter::Reserved() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return reserved_; });
    return reserveError_;
}

void AheadWriter::Offer(const std::uint8_t* data, std::int64_t from, std::int64_t to) {
    // Ranges are clipped to [0, size). A null buffer, or a range that is empty or inverted after
    // clipping, queues nothing.
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, size_);
    if (data == nullptr || from >= to) {
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(lock_);
        if (finishing_ || stopping_ || done_) {
            return;
        }
        if (base_ == nullptr) {
            base_ = data;
        }
        mixed_ = mixed_ || data != base_;
        queue_.push_back({data, {from, to}});
        // The covered ranges stay few: neighbours merge.
        auto at = std::lower_bound(covered_.begin(), covered_.end(), std::make_pair(from, to));
        at = covered_.insert(at, {from, to});
        // Example: with covered {0,10},{20,30}, offering {10,20} inserts it after the first, steps
        // back because 10 >= 10, then merges all three into {0,30}.
        if (at != covered_.begin() && std::prev(at)->second >= at->first) {
            --at;
        }
        while (std::next(at) != covered_.end() && at->second >= std::next(at)->first) {
            at->second = std::max(at->second, std::next(at)->second);
            covered_.erase(std::next(at));
        }
    }
    changed_.notify_all();
}

bool AheadWriter::AllFrom(const std::uint8_t* data) {
    const std::lock_guard<std::mutex> hold(lock_);
    return !mixed_ && (base_ == nullptr || base_ == data);
}

bool AheadWriter::Covers(std::int64_t size) {
    const std::lock_guard<std::mutex> hold(lock_);
    return size == 0 ||
           (covered_.size() == 1 && covered_.front().first == 0 && covered_.front().second >= size);
}

int AheadWriter::Finish() {
    std::unique_lock<std::mutex> hold(lock_);
    finishing_ = true;
    changed_.notify_all();
    changed_.wait(hold, [&] { return done_; });
    // A failed reservation takes precedence, since no write was attempted after it.
    const int error = reserveError_ != 0 ? reserveError_ : error_;
    hold.unlock();
    if (thread_.joinable()) {
        thread_.join();
    }
    return error;
}

}  // namespace platform

// Fills a file on a thread of its own while its content is still being finished: the file's
// whole length is reserved first, then each range handed over is written at its own place, in
// the order given. The program thread owns it; Offer may be called from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

class AheadWriter {
  public:
    // Starts reserving `size` bytes of `fd` (duplicated: the caller may close its own). nullptr,
    // with nothing started, when no descriptor, memory or thread could be had.
    static std::unique_ptr<AheadWriter> Start(int fd, std::int64_t size);
    // Stops: a range not yet written is not written. Waits for the thread.
    ~AheadWriter();
    AheadWriter(const AheadWriter&) = delete;
    AheadWriter& operator=(const AheadWriter&) = delete;

    // Waits for the reservation: 0, or its errno (nothing is written then).
    int Reserved();
    // Bytes [from, to) of `data` go to the same place in the file. `data` must stay valid until
    // Finish returns or the writer is gone. Ignored after a failure or once finishing.
    void Offer(const std::uint8_t* data, std::int64_t from, std::int64_t to);
    // Whether every range offered so far came from `data` (true when none was).
    bool AllFrom(const std::uint8_t* data);
    // Whether the ranges offered cover [0, size).
    bool Covers(std::int64_t size);
    // Writes what is still queued, then stops: 0, or the errno of the first failure (nothing is
    // written after it).
    int Finish();

  private:
    AheadWriter(int fd, std::int64_t size) : fd_(fd), size_(size) {}
    void Work();

    const int fd_;
    const std::int64_t size_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::pair<const std::uint8_t*, std::pair<std::int64_t, std::int64_t>>> queue_;
    std::vector<std::pair<std::int64_t, std::int64_t>> covered_;  // sorted, merged
    const std::uint8_t* base_ = nullptr;                          // where the offers came from
    bool mixed_ = false;  // offers came from more than one place
    bool reserved_ = false;
    int reserveError_ = 0;
    bool finishing_ = false;
    bool stopping_ = false;
    bool done_ = false;
    int error_ = 0;
    std::thread thread_;
};

}  // namespace platform

#include "cipher/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace cipher {
namespace {

// The worker threads, made once. One job at a time; the caller takes part in it.
class WorkerPool {
  public:
    // As many workers as the system gives, up to one fewer than the processors: a refused
    // thread (a process or address-space limit) leaves the job to those that started.
    WorkerPool() {
        const unsigned hw = std::thread::hardware_concurrency();
        const unsigned extra = hw > 1 ? hw - 1 : 0;
        try {
            threads_.reserve(extra);
            for (unsigned i = 0; i < extra; ++i)
                threads_.emplace_back([this] { Work(); });
        } catch (const std::exception&) {
        }
    }
    unsigned Count() const { return static_cast<unsigned>(threads_.size()) + 1; }

    // At most `threads` threads (the caller included) take part.
    void Run(unsigned parts, unsigned threads, const PartWork& work) {
        std::lock_guard one(runMutex_);
        {
            std::unique_lock lock(mutex_);
            // A worker still leaving the previous job must not see the new counters.
            done_.wait(lock, [&] { return active_ == 0; });
            job_ = &work;
            parts_ = parts;
            next_.store(0);
            finished_.store(0);
            seats_ = static_cast<int>(threads) - 1;
            ++generation_;
            published_.store(generation_, std::memory_order_release);
        }
        wake_.notify_all();
        unsigned mine = 0;
        for (unsigned i; (i = next_.fetch_add(1)) < parts;) {
            work(i);
            ++mine;
        }
        finished_.fetch_add(mine);
        // The shares are equal, so the others finish about now: wait awake for a while.
        if (SpinFor(kCallerSpin, [&] { return finished_.load() == parts; }))
            return;
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return finished_.load() == parts; });
    }

  private:
    void Work() {
        std::uint64_t seen = 0;
        for (;;) {
            // Runs come in bursts (one per key character): look for the next job for a
            // moment before going to sleep, so that waking up costs nothing between runs.
            SpinFor(kWorkerSpin,
                    [&] { return published_.load(std::memory_order_acquire) != seen; });
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            if (seats_ <= 0)
                continue;
            --seats_;
            const auto* job = job_;
            const unsigned parts = parts_;
            ++active_;
            lock.unlock();
            unsigned mine = 0;
            for (unsigned i; (i = next_.fetch_add(1)) < parts;) {
                (*job)(i);
                ++mine;
            }
            finished_.fetch_add(mine);
            lock.lock();
            --active_;
            done_.notify_all();
        }
    }

    // Waits for `done` without sleeping, at most `limit`; false when it did not come.
    template <class Done>
    static bool SpinFor(std::chrono::microseconds limit, Done done) {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (unsigned i = 1;; ++i) {
            if (done())
                return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            if (i % 16 == 0 && std::chrono::steady_clock::now() >= until)
                return false;
        }
    }

    static constexpr std::chrono::microseconds kWorkerSpin{200};
    static constexpr std::chrono::microseconds kCallerSpin{2000};

    std::vector<std::thread> threads_;
    std::mutex runMutex_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const PartWork* job_ = nullptr;
    unsigned parts_ = 0;
    std::atomic<unsigned> finished_{0};
    unsigned active_ = 0;
    int seats_ = 0;
    std::uint64_t generation_ = 0;
    std::atomic<unsigned> next_{0};
    std::atomic<std::uint64_t> published_{0};
};

// Never destroyed (see the header); null when even the pool's own record could not be had,
// and the caller then works alone.
WorkerPool* Pool() {
    static WorkerPool* pool = new (std::nothrow) WorkerPool;
    return pool;
}

std::atomic<unsigned> threadLimit{0};

}  // namespace

unsigned WorkerThreadCount() {
    WorkerPool* pool = Pool();
    const unsigned count = pool == nullptr ? 1 : pool->Count();
    const unsigned limit = threadLimit.load(std::memory_order_relaxed);
    return limit == 0 ? count : std::min(count, limit);
}

void LimitWorkerThreads(unsigned threads) {
    threadLimit.store(threads, std::memory_order_relaxed);
}

void RunOnWorkers(unsigned parts, PartWork work, unsigned threads) {
    threads = threads == 0 ? WorkerThreadCount() : std::min(threads, WorkerThreadCount());
    WorkerPool* pool = Pool();
    if (parts <= 1 || threads <= 1 || pool == nullptr || pool->Count() <= 1) {
        for (unsigned i = 0; i < parts; ++i)
            work(i);
        return;
    }
    pool->Run(parts, threads, work);
}

}  // namespace cipher

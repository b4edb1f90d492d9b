#include "cipher/worker_pool.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "cipher/fast_run.h"
#include "cipher/operations_list.h"
#include "cipher/processing_run.h"
#include "cipher/shared_state.h"

namespace cipher {
namespace {

TEST(WorkerPool, EveryPartRunsExactlyOnceJobAfterJob) {
    ASSERT_GE(WorkerThreadCount(), 1u);
    for (int job = 0; job < 300; ++job) {
        const unsigned parts = 1 + static_cast<unsigned>(job % 13);
        std::vector<std::atomic<int>> hits(parts);
        RunOnWorkers(parts, [&](unsigned i) { hits[i].fetch_add(1); });
        for (unsigned i = 0; i < parts; ++i)
            ASSERT_EQ(hits[i].load(), 1) << "job " << job << " part " << i;
    }
}

TEST(WorkerPool, KeepsToTheThreadLimit) {
    for (unsigned limit : {1u, 2u, 3u}) {
        std::mutex mutex;
        std::set<std::thread::id> ids;
        std::atomic<int> done{0};
        RunOnWorkers(
            64,
            [&](unsigned) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                std::lock_guard lock(mutex);
                ids.insert(std::this_thread::get_id());
                ++done;
            },
            limit);
        EXPECT_EQ(done.load(), 64);
        EXPECT_LE(ids.size(), limit);
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kUnderAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

// The address space of this process now, in bytes.
std::uint64_t AddressSpaceInUse() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long long pages = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// A request's runs under an address-space limit that leaves no room for a thread's stack;
// 0 when they gave the reference bytes on the calling thread alone.
int RunsUnderAnAddressLimit() {
    FillSharedTables();
    const std::int32_t len = 300001;
    std::mt19937_64 rng(21);
    std::vector<std::uint8_t> want(static_cast<std::size_t>(len));
    for (auto& b : want)
        b = static_cast<std::uint8_t>(rng());
    std::vector<std::uint8_t> got = want;
    const OperationsList list = BuildOperationsList("SEVEN LITTLE OWLS AT NOON", len);
    for (const auto& e : list)
        ApplyProcessingRunReference(e, want.data(), len, false);
    RunOptions options;
    options.parallelMinBytes = 0;
    options.tileBytes = 16384;
    const rlimit limit{AddressSpaceInUse() + (std::uint64_t{4} << 20), RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 2;
    const bool applied = ApplyProcessingRuns(list, got.data(), len, false, {}, options);
    return applied && got == want && WorkerThreadCount() == 1 ? 0 : 1;
}

// Under an address-space limit that leaves no room for a thread's stack, the first use of the
// pool starts no worker: a request's runs then go on the calling thread alone, with the same
// bytes, instead of ending the process.
TEST(WorkerPoolDeathTest, RefusedThreadsLeaveTheCallingThreadToDoTheWork) {
    if (kUnderAddressSanitizer)
        GTEST_SKIP() << "WorkerPoolDeathTest: an address-space limit and AddressSanitizer's shadow "
                        "memory do not mix";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(RunsUnderAnAddressLimit()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace cipher

// Speed of a processing run, as ratios: the fast form and the reference form beside a plain
// in-place XOR pass over the same buffer, at 1, 16 and 256 MiB, on one thread and on all; then a
// whole request on a 256 MiB file beside reading it and writing it back the same durable way.
#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cipher/dataset_buffer.h"
#include "cipher/fast_run.h"
#include "cipher/operations_list.h"
#include "cipher/process_cypher.h"
#include "cipher/processing_run.h"
#include "cipher/shared_state.h"
#include "platform/durable_file.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/screen.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// One buffer per size, filled once, shared by every pass of that size.
std::uint8_t* Buffer(std::int64_t size) {
    static std::map<std::int64_t, cipher::DatasetBuffer> buffers;
    auto it = buffers.find(size);
    if (it == buffers.end()) {
        cipher::DatasetBuffer b(static_cast<std::size_t>(size));
        std::mt19937_64 rng(42);
        for (std::int64_t i = 0; i + 8 <= size; i += 8) {
            const std::uint64_t v = rng();
            std::memcpy(b.data() + i, &v, 8);
        }
        it = buffers.emplace(size, std::move(b)).first;
    }
    return it->second.data();
}

// The plain pass at the widest vectors the processor has: the memory speed to compare with.
__attribute__((target("avx512f"))) void XorPass512(std::uint8_t* data, std::size_t size) {
    const __m512i k = _mm512_set1_epi8(0x5A);
    std::size_t i = 0;
    for (; i + 64 <= size; i += 64) {
        auto* p = reinterpret_cast<__m512i*>(data + i);
        _mm512_storeu_si512(p, _mm512_xor_si512(_mm512_loadu_si512(p), k));
    }
    for (; i < size; ++i)
        data[i] ^= 0x5A;
}

__attribute__((target("avx2"))) void XorPass256(std::uint8_t* data, std::size_t size) {
    const __m256i k = _mm256_set1_epi8(0x5A);
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        auto* p = reinterpret_cast<__m256i*>(data + i);
        _mm256_storeu_si256(p, _mm256_xor_si256(_mm256_loadu_si256(p), k));
    }
    for (; i < size; ++i)
        data[i] ^= 0x5A;
}

void XorPass(std::uint8_t* data, std::size_t size) {
    static const bool wide = __builtin_cpu_supports("avx512f");
    if (wide) {
        XorPass512(data, size);
    } else {
        XorPass256(data, size);
    }
}

unsigned Threads(std::int64_t arg) {
    return arg == 0 ? cipher::WorkerThreadCount() : static_cast<unsigned>(arg);
}

// Equal shares of whole 128-byte periods, as the fast form splits its work.
void XorOnThreads(std::uint8_t* data, std::int64_t size, unsigned threads) {
    if (threads <= 1) {
        XorPass(data, static_cast<std::size_t>(size));
        return;
    }
    const std::int64_t periods = size / 128;
    cipher::RunOnWorkers(threads, [&](unsigned part) {
        const std::int64_t from = periods * part / threads * 128;
        const std::int64_t to = part + 1 == threads ? size : periods * (part + 1) / threads * 128;
        XorPass(data + from, static_cast<std::size_t>(to - from));
    });
}

const cipher::OperationEntry kEntry{5, 3, 0x9E3779B9, 1234567, 1};

void BM_Xor(benchmark::State& state) {
    const std::int64_t size = state.range(0);
    std::uint8_t* data = Buffer(size);
    const unsigned threads = Threads(state.range(1));
    for (auto _ : state) {
        XorOnThreads(data, size, threads);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_Fast(benchmark::State& state) {
    const std::int64_t size = state.range(0);
    std::uint8_t* data = Buffer(size);
    cipher::RunOptions options;
    options.path = static_cast<cipher::RunPath>(state.range(2));
    options.threads = Threads(state.range(1));
    options.parallelMinBytes = options.threads == 1 ? cipher::kDefaultParallelMinBytes : 0;
    bool decrypt = false;
    for (auto _ : state) {
        cipher::ApplyProcessingRunWith(options, kEntry, data, static_cast<std::int32_t>(size),
                                       decrypt);
        decrypt = !decrypt;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_Reference(benchmark::State& state) {
    const std::int64_t size = state.range(0);
    std::uint8_t* data = Buffer(size);
    bool decrypt = false;
    for (auto _ : state) {
        cipher::ApplyProcessingRunReference(kEntry, data, static_cast<std::int32_t>(size), decrypt);
        decrypt = !decrypt;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// The runs of a 20-character key's request, one by one or a few at a time over tiles.
void BM_Runs(benchmark::State& state) {
    const std::int64_t size = state.range(0);
    std::uint8_t* data = Buffer(size);
    const auto list =
        cipher::BuildOperationsList("MORNING FROST ON IVY", static_cast<std::int32_t>(size));
    cipher::RunOptions options;
    options.path = cipher::BestPath();
    options.threads = Threads(state.range(1));
    options.fusedRuns = static_cast<std::size_t>(state.range(2));
    bool decrypt = false;
    for (auto _ : state) {
        cipher::ApplyProcessingRuns(list, data, static_cast<std::int32_t>(size), decrypt, nullptr,
                                    options);
        decrypt = !decrypt;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size * static_cast<std::int64_t>(list.size()));
}

// The whole request against the same file read and written back durably with no cipher.
struct RequestFiles {
    fs::path dir, data, out;
    RequestFiles() {
        char pattern[] = "/tmp/qc-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        dir = pattern;
        data = dir / "data.bin";
        out = dir / "data.quandrelle";
        std::FILE* f = std::fopen(data.c_str(), "wb");
        const std::int64_t size = 256 * kMiB;
        std::fwrite(Buffer(size), 1, static_cast<std::size_t>(size), f);
        // On disk before any timing, or its write-back competes with the first fsync timed.
        std::fflush(f);
        ::fsync(::fileno(f));
        std::fclose(f);
    }
    ~RequestFiles() {
        if (!dir.empty())
            fs::remove_all(dir);
    }
};

RequestFiles& Files() {
    static RequestFiles files;
    return files;
}

const std::string kKey = "MORNING FROST ON IVY";  // 20 characters

// Each of the two makes one request untimed first: the first use of fresh memory on this
// virtual machine costs the host's backing too, which is no part of what is compared.
void BM_Request(benchmark::State& state) {
    RequestFiles& f = Files();
    cipher::ProcessCypher("E", kKey, f.data.string(), f.out.string());
    for (auto _ : state) {
        cipher::ErrorMessage.clear();
        if (cipher::ProcessCypher("E", kKey, f.data.string(), f.out.string()) != -1) {
            state.SkipWithError(cipher::ErrorMessage.c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * 256 * kMiB);
}

void BM_PlainReadWrite(benchmark::State& state) {
    RequestFiles& f = Files();
    auto once = [&] {
        platform::OpenFile(1, f.data.string(), platform::FileMode::ByteRead);
        const std::int64_t size = platform::FileLength(1);
        cipher::DatasetBuffer data(static_cast<std::size_t>(size));
        platform::ReadBlock(1, data.data(), size);
        platform::CloseFile(1);
        platform::DurableReplace out(f.out.string());
        if (!out.Create() || !out.Open() || !out.Commit(data.data(), size)) {
            return false;
        }
        return true;
    };
    once();
    for (auto _ : state) {
        if (!once()) {
            state.SkipWithError("durable write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * 256 * kMiB);
}

}  // namespace

int main(int argc, char** argv) {
    cipher::FillSharedTables();
    platform::SetGlobalErrorTrap(true);
    platform::OpenTextScreen(100, 40);

    const auto best = static_cast<std::int64_t>(cipher::BestPath());
    const auto all = static_cast<std::int64_t>(cipher::WorkerThreadCount());
    std::printf("threads: %lld, fast path: %s\n", static_cast<long long>(all),
                cipher::RunPathName(cipher::BestPath()));
    for (std::int64_t mib : {1, 16, 256}) {
        const std::int64_t size = mib * kMiB;
        for (std::int64_t threads : {std::int64_t{1}, all}) {
            const std::string tail = std::string("/") +=
                std::to_string(mib) + "MiB/threads:" + std::to_string(threads);
            benchmark::RegisterBenchmark(("xor" + tail).c_str(), BM_Xor)
                ->Args({size, threads})
                ->UseRealTime();
            benchmark::RegisterBenchmark(("fast" + tail).c_str(), BM_Fast)
                ->Args({size, threads, best})
                ->UseRealTime();
            if (threads == 1) {
                for (cipher::RunPath path : cipher::AvailablePaths()) {
                    if (path == cipher::BestPath())
                        continue;
                    benchmark::RegisterBenchmark(
                        ("fast_" + std::string(cipher::RunPathName(path)) + tail).c_str(), BM_Fast)
                        ->Args({size, threads, static_cast<std::int64_t>(path)})
                        ->UseRealTime();
                }
                benchmark::RegisterBenchmark(("reference" + tail).c_str(), BM_Reference)
                    ->Args({size})
                    ->UseRealTime();
            }
        }
    }
    for (std::int64_t threads : {std::int64_t{1}, all}) {
        for (std::int64_t fused : {1, 4, 10}) {
            const std::string name = "runs20_fused" + std::to_string(fused) +
                                     "/256MiB/threads:" + std::to_string(threads);
            benchmark::RegisterBenchmark(name.c_str(), BM_Runs)
                ->Args({256 * kMiB, threads, fused})
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("request_encrypt/256MiB", BM_Request)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("plain_read_write/256MiB", BM_PlainReadWrite)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

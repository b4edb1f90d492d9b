// Speed of the cipher, as ratios measured in one run:
// - each kernel's run beside a plain in-place XOR pass of the same vector width over the same
//   buffer, at 1, 16 and 256 MiB, on one thread and on all;
// - a whole request beside a durable copy of the same file (the same read, temporary file,
//   fsync and rename, no runs), at 1, 16 and 256 MiB, on one thread and on all, on tmpfs and
//   on the disk; and beside the same copy made the way a request makes its output (its new
//   file mapped, or written ahead with its room reserved meanwhile);
// - the runs of a request fused by different counts per tile, and over the output's own file
//   where a request makes its data set there.
// The summary at the end divides the figures. A kernel or XOR pass whose instructions the
// processor lacks is not run, and says so.
#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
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
#include "cipher/worker_pool.h"
#include "platform/durable_file.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/screen.h"

namespace {

namespace fs = std::filesystem;
using cipher::RunPath;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kSizesMiB[] = {1, 16, 256};
const std::string kKey20 = "MORNING FROST ON IVY";
const std::string kKey100 =
    "THE QUIET RIVER BENDS PAST OLD MILLS WHERE HERONS WAIT IN REEDS AND THE EVENING LIGHT "
    "FADES SLOWLY";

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

// The plain passes, one per kernel's vector width.
void XorPass64(std::uint8_t* data, std::size_t size) {
    const std::uint64_t k = 0x5A5A5A5A5A5A5A5Aull;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t v;
        std::memcpy(&v, data + i, 8);
        v ^= k;
        std::memcpy(data + i, &v, 8);
    }
    for (; i < size; ++i)
        data[i] ^= 0x5A;
}

__attribute__((target("sse2"))) void XorPass128(std::uint8_t* data, std::size_t size) {
    const __m128i k = _mm_set1_epi8(0x5A);
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        auto* p = reinterpret_cast<__m128i*>(data + i);
        _mm_storeu_si128(p, _mm_xor_si128(_mm_loadu_si128(p), k));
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

// The XOR pass as wide as `path`'s kernel; the caller has checked that the processor has it
// (XOR needs only SSE2, AVX2 and AVX-512F, which the kernels' paths imply).
using XorFunction = void (*)(std::uint8_t*, std::size_t);
XorFunction XorFor(RunPath path) {
    switch (path) {
        case RunPath::Avx512:
            return XorPass512;
        case RunPath::Avx2:
            return XorPass256;
        case RunPath::Ssse3:
            return XorPass128;
        default:
            return XorPass64;
    }
}

int XorBits(RunPath path) {
    switch (path) {
        case RunPath::Avx512:
            return 512;
        case RunPath::Avx2:
            return 256;
        case RunPath::Ssse3:
            return 128;
        default:
            return 64;
    }
}

unsigned Threads(std::int64_t arg) {
    return arg == 0 ? cipher::WorkerThreadCount() : static_cast<unsigned>(arg);
}

// Equal shares of whole 128-byte periods, as the fast form splits its work.
void XorOnThreads(XorFunction pass, std::uint8_t* data, std::int64_t size, unsigned threads) {
    if (threads <= 1) {
        pass(data, static_cast<std::size_t>(size));
        return;
    }
    const std::int64_t periods = size / 128;
    cipher::RunOnWorkers(
        threads,
        [&](unsigned part) {
            const std::int64_t from = periods * part / threads * 128;
            const std::int64_t to =
                part + 1 == threads ? size : periods * (part + 1) / threads * 128;
            pass(data + from, static_cast<std::size_t>(to - from));
        },
        threads);
}

const cipher::OperationEntry kEntry{5, 3, 0x9E3779B9, 1234567, 1};

// Args: size, threads, path.
void BM_Xor(benchmark::State& state) {
    const std::int64_t size = state.range(0);
    std::uint8_t* data = Buffer(size);
    const unsigned threads = Threads(state.range(1));
    const XorFunction pass = XorFor(static_cast<RunPath>(state.range(2)));
    for (auto _ : state) {
        XorOnThreads(pass, data, size, threads);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// Args: size, threads, path.
void BM_Run(benchmark::State& state) {
    const std::int64_t size = state.range(0);
    std::uint8_t* data = Buffer(size);
    cipher::RunOptions options;
    options.path = static_cast<RunPath>(state.range(2));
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

// A 20-character key's runs over `data`, encrypting and decrypting by turns.
void TimeKey20Runs(benchmark::State& state, std::uint8_t* data, std::int64_t size,
                   const cipher::RunOptions& options) {
    const auto list = cipher::BuildOperationsList(kKey20, static_cast<std::int32_t>(size));
    bool decrypt = false;
    for (auto _ : state) {
        cipher::ApplyProcessingRuns(list, data, static_cast<std::int32_t>(size), decrypt, nullptr,
                                    options);
        decrypt = !decrypt;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size * static_cast<std::int64_t>(list.size()));
}

// The runs of a 20-character key's request, fused by `fused` a tile. Args: size, threads,
// fused.
void BM_Runs(benchmark::State& state) {
    const std::int64_t size = state.range(0);
    std::uint8_t* data = Buffer(size);
    cipher::RunOptions options;
    options.threads = Threads(state.range(1));
    options.fusedRuns = static_cast<std::size_t>(state.range(2));
    TimeKey20Runs(state, data, size, options);
}

// A data file per folder and size, written and flushed before any timing (or its write-back
// competes with the first fsync timed); removed at the end.
struct RequestFolder {
    std::string label;
    fs::path dir;
};

std::vector<RequestFolder>& Folders() {
    static std::vector<RequestFolder> folders;
    return folders;
}

fs::path DataFile(const RequestFolder& folder, std::int64_t size) {
    return folder.dir / ("data-" + std::to_string(size / kMiB) + "MiB.bin");
}

void MakeFolders() {
    const std::pair<const char*, const char*> candidates[] = {{"tmpfs", "/dev/shm"},
                                                              {"disk", "/var/tmp"}};
    for (const auto& [label, base] : candidates) {
        std::string pattern = std::string(base) + "/qc-bench-XXXXXX";
        if (!fs::is_directory(base) || ::mkdtemp(pattern.data()) == nullptr) {
            std::printf("%s (%s): not available, its requests are not measured\n", label, base);
            continue;
        }
        RequestFolder folder{label, pattern};
        for (std::int64_t mib : kSizesMiB) {
            const std::int64_t size = mib * kMiB;
            std::FILE* f = std::fopen(DataFile(folder, size).c_str(), "wb");
            if (f == nullptr)
                continue;
            std::fwrite(Buffer(size), 1, static_cast<std::size_t>(size), f);
            std::fflush(f);
            ::fsync(::fileno(f));
            std::fclose(f);
        }
        Folders().push_back(folder);
    }
}

void RemoveFolders() {
    for (const RequestFolder& folder : Folders())
        fs::remove_all(folder.dir);
}

// Args: folder, size, threads, key length (20 or 100). One request untimed first: the first use
// of fresh memory on a virtual machine costs the host's backing too, which is no part of what
// is compared.
void BM_Request(benchmark::State& state) {
    const RequestFolder& folder = Folders()[static_cast<std::size_t>(state.range(0))];
    const std::int64_t size = state.range(1);
    const std::string data = DataFile(folder, size).string();
    const std::string out = (folder.dir / "out.bin").string();
    const std::string& key = state.range(3) == 100 ? kKey100 : kKey20;
    cipher::LimitWorkerThreads(static_cast<unsigned>(state.range(2)));
    cipher::ProcessCypher("E", key, data, out);
    for (auto _ : state) {
        cipher::ErrorMessage.clear();
        if (cipher::ProcessCypher("E", key, data, out) != -1) {
            state.SkipWithError(cipher::ErrorMessage.c_str());
            break;
        }
    }
    cipher::LimitWorkerThreads(0);
    state.SetBytesProcessed(state.iterations() * size);
}

// The same file read the way a request reads it (in parallel where it can) and written back the
// same durable way, with no runs. With `prepared`, made the way a request makes its output: its
// data set in the output's own new file where that is mapped, elsewhere written ahead into that
// file once read, its room reserved meanwhile; what is left between this and a request is the
// runs. Args: folder, size, threads, prepared (0 or 1).
void BM_DurableCopy(benchmark::State& state) {
    const RequestFolder& folder = Folders()[static_cast<std::size_t>(state.range(0))];
    const std::int64_t size = state.range(1);
    const std::string data = DataFile(folder, size).string();
    const std::string out = (folder.dir / "out.bin").string();
    const bool prepared = state.range(3) != 0;
    cipher::LimitWorkerThreads(static_cast<unsigned>(state.range(2)));
    auto once = [&] {
        platform::OpenFile(1, data, platform::FileMode::ByteRead);
        const std::int64_t length = platform::FileLength(1);
        cipher::DatasetBuffer buffer;
        platform::DurableReplace replace(out);
        std::uint8_t* bytes = prepared ? replace.Prepare(length) : nullptr;
        if (bytes == nullptr) {
            buffer = cipher::DatasetBuffer(static_cast<std::size_t>(length));
            bytes = buffer.data();
        } else {
            cipher::MapPagesInParallel(bytes, static_cast<std::size_t>(length));
        }
        if (!cipher::ReadFileInParallel(data, bytes, length))
            platform::ReadBlock(1, bytes, length);
        platform::CloseFile(1);
        replace.WriteAhead(bytes, 0, length);
        return replace.Create() && replace.Open() && replace.Commit(bytes, length);
    };
    once();
    for (auto _ : state) {
        if (!once()) {
            state.SkipWithError("durable write failed");
            break;
        }
    }
    cipher::LimitWorkerThreads(0);
    state.SetBytesProcessed(state.iterations() * size);
}

// The same runs as runs20_fused20 over a request's data set made in the output's own new file
// (a file mapping: the pages a file system caches, not the memory's huge pages). Args: folder,
// threads.
void BM_RunsInFile(benchmark::State& state) {
    const RequestFolder& folder = Folders()[static_cast<std::size_t>(state.range(0))];
    const std::int64_t size = 256 * kMiB;
    platform::DurableReplace output((folder.dir / "mapped.bin").string());
    std::uint8_t* data = output.Prepare(size);
    if (data == nullptr) {
        state.SkipWithError("no new file of the output's own here: requests use memory instead");
        return;
    }
    std::memcpy(data, Buffer(size), static_cast<std::size_t>(size));
    cipher::RunOptions options;
    options.threads = Threads(state.range(1));
    TimeKey20Runs(state, data, size, options);
}

// Keeps every measurement's real time per iteration (the median of its repetitions), for the
// summary.
class Collector : public benchmark::ConsoleReporter {
  public:
    Collector() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
                samples_[run.run_name.function_name].push_back(run.real_accumulated_time /
                                                               static_cast<double>(run.iterations));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Seconds per iteration, or 0 when not measured.
    double Seconds(const std::string& name) const {
        const auto it = samples_.find(name);
        if (it == samples_.end())
            return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

  private:
    std::map<std::string, std::vector<double>> samples_;
};

std::string Tail(std::int64_t mib, std::int64_t threads) {
    return "/" + std::to_string(mib) + "MiB/threads:" + std::to_string(threads);
}

void PrintRatio(const Collector& c, const std::string& what, const std::string& slow,
                const std::string& fast) {
    const double s = c.Seconds(slow), f = c.Seconds(fast);
    if (s > 0 && f > 0)
        std::printf("  %-58s %6.2f\n", what.c_str(), s / f);
}

}  // namespace

int main(int argc, char** argv) {
    cipher::FillSharedTables();
    platform::SetGlobalErrorTrap(true);
    platform::OpenTextScreen(100, 40);
    benchmark::Initialize(&argc, argv);

    const auto all = static_cast<std::int64_t>(cipher::WorkerThreadCount());
    std::printf("threads: %lld, best path: %s\n", static_cast<long long>(all),
                cipher::RunPathName(cipher::BestPath()));
    for (RunPath path : cipher::kAllPaths) {
        if (!cipher::HasPath(path))
            std::printf(
                "%s: this processor lacks its instructions; neither its kernel nor its "
                "XOR pass is run\n",
                cipher::RunPathName(path));
    }
    const std::vector<RunPath> paths = cipher::AvailablePaths();
    for (std::int64_t mib : kSizesMiB) {
        for (std::int64_t threads : {std::int64_t{1}, all}) {
            const std::string tail = Tail(mib, threads);
            for (RunPath path : paths) {
                const auto p = static_cast<std::int64_t>(path);
                const std::string name = cipher::RunPathName(path);
                benchmark::RegisterBenchmark(("xor" + std::to_string(XorBits(path)) + tail).c_str(),
                                             BM_Xor)
                    ->Args({mib * kMiB, threads, p})
                    ->UseRealTime();
                benchmark::RegisterBenchmark(("run_" + name + tail).c_str(), BM_Run)
                    ->Args({mib * kMiB, threads, p})
                    ->UseRealTime();
            }
            if (threads == 1 && mib <= 16) {
                benchmark::RegisterBenchmark(("reference" + tail).c_str(), BM_Reference)
                    ->Args({mib * kMiB})
                    ->UseRealTime();
            }
        }
    }
    for (std::int64_t threads : {std::int64_t{1}, all}) {
        for (std::int64_t fused : {1, 5, 10, 20}) {
            benchmark::RegisterBenchmark(
                ("runs20_fused" + std::to_string(fused) + Tail(256, threads)).c_str(), BM_Runs)
                ->Args({256 * kMiB, threads, fused})
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    MakeFolders();
    for (std::size_t f = 0; f < Folders().size(); ++f) {
        const std::string& label = Folders()[f].label;
        for (std::int64_t mib : kSizesMiB) {
            for (std::int64_t threads : {std::int64_t{1}, all}) {
                const std::string tail = "/" + label + Tail(mib, threads);
                const auto fi = static_cast<std::int64_t>(f);
                for (std::int64_t keyLen : {20, 100}) {
                    if (keyLen == 100 && mib != 256)
                        continue;
                    benchmark::RegisterBenchmark(
                        ("request" + std::to_string(keyLen) + tail).c_str(), BM_Request)
                        ->Args({fi, mib * kMiB, threads, keyLen})
                        ->UseRealTime()
                        ->Unit(benchmark::kMillisecond);
                }
                for (std::int64_t prepared : {0, 1}) {
                    const std::string name = prepared != 0 ? "prepared_copy" : "durable_copy";
                    benchmark::RegisterBenchmark((name + tail).c_str(), BM_DurableCopy)
                        ->Args({fi, mib * kMiB, threads, prepared})
                        ->UseRealTime()
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
        for (std::int64_t threads : {std::int64_t{1}, all}) {
            benchmark::RegisterBenchmark(("runs20_in_file/" + label + Tail(256, threads)).c_str(),
                                         BM_RunsInFile)
                ->Args({static_cast<std::int64_t>(f), threads})
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    std::printf("\nRatios (time of the first divided by time of the second):\n");
    for (std::int64_t mib : kSizesMiB) {
        for (std::int64_t threads : {std::int64_t{1}, all}) {
            const std::string tail = Tail(mib, threads);
            for (RunPath path : paths) {
                const std::string name = cipher::RunPathName(path);
                PrintRatio(collector,
                           "run_" + name + " / xor" + std::to_string(XorBits(path)) + tail,
                           "run_" + name + tail, "xor" + std::to_string(XorBits(path)) + tail);
            }
        }
    }
    for (std::int64_t mib : kSizesMiB) {
        for (std::int64_t threads : {std::int64_t{1}, all}) {
            const std::string tail = Tail(mib, threads);
            PrintRatio(collector, "run_avx2 / run_avx512" + tail, "run_avx2" + tail,
                       "run_avx512" + tail);
            PrintRatio(collector, "run_portable / run_ssse3" + tail, "run_portable" + tail,
                       "run_ssse3" + tail);
        }
    }
    for (const RequestFolder& folder : Folders()) {
        for (std::int64_t threads : {std::int64_t{1}, all}) {
            PrintRatio(collector,
                       "runs20_in_file/" + folder.label + " / runs20_fused20" + Tail(256, threads),
                       "runs20_in_file/" + folder.label + Tail(256, threads),
                       "runs20_fused20" + Tail(256, threads));
        }
        for (std::int64_t mib : kSizesMiB) {
            for (std::int64_t threads : {std::int64_t{1}, all}) {
                const std::string tail = "/" + folder.label + Tail(mib, threads);
                for (const char* request : {"request20", "request100"}) {
                    for (const char* copy : {"durable_copy", "prepared_copy"}) {
                        PrintRatio(collector, std::string(request) + " / " + copy + tail,
                                   request + tail, copy + tail);
                    }
                }
            }
        }
    }
    RemoveFolders();
    benchmark::Shutdown();
    return 0;
}

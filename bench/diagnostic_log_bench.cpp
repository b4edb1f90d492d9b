// A whole request with the diagnostic log on, as the run loop makes it (run header, the cipher
// run, run trailer): a 64 KiB file and a 20-character key, some 20 million records. Beside it the
// same request with the log off. Run alone with --benchmark_filter=logged.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "cipher/diagnostic_log.h"
#include "cipher/process_cypher.h"
#include "cipher/shared_state.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDataSize = 64 * 1024;
const std::string kLogKey = "MORNING FROST ON IVY";  // 20 characters

// A folder of its own as the working folder, where the log lies, for as long as it lives.
class LogFolder {
  public:
    LogFolder() : home_(fs::current_path()) {
        char pattern[] = "/tmp/qc-log-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        dir_ = pattern;
        fs::current_path(dir_);
        std::mt19937_64 rng(7);
        std::string data(kDataSize, '\0');
        for (char& c : data)
            c = static_cast<char>(rng());
        std::ofstream("data.bin", std::ios::binary) << data;
    }
    ~LogFolder() {
        fs::current_path(home_);
        if (!dir_.empty())
            fs::remove_all(dir_);
    }
    bool ok() const { return !dir_.empty(); }

  private:
    fs::path home_;
    fs::path dir_;
};

std::int64_t CountRecords() {
    std::ifstream in(cipher::kDiagnosticLogName, std::ios::binary);
    std::int64_t records = 0;
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        records += std::count(block, block + in.gcount(), '\n');
    }
    return records;
}

void Request(bool logged) {
    if (logged)
        cipher::WriteRunHeader("Encrypting");
    cipher::ErrorMessage.clear();
    cipher::ProcessCypher("E", kLogKey, "data.bin", "data.quandrelle");
    if (logged)
        cipher::WriteRunTrailer("Encrypted", 0);
}

void BM_Request64KiB(benchmark::State& state) {
    const bool logged = state.range(0) != 0;
    LogFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    cipher::DebugMode = logged ? -1 : 0;
    std::int64_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cipher::EmptyDiagnosticLog();
        state.ResumeTiming();
        Request(logged);
        state.PauseTiming();
        if (!cipher::ErrorMessage.empty()) {
            state.SkipWithError(cipher::ErrorMessage.c_str());
            break;
        }
        records += logged ? CountRecords() : 0;
        state.ResumeTiming();
    }
    cipher::DebugMode = 0;
    if (logged) {
        state.counters["records"] =
            benchmark::Counter(static_cast<double>(records), benchmark::Counter::kAvgIterations);
        state.counters["records/s"] =
            benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
        state.counters["log MiB"] = benchmark::Counter(
            static_cast<double>(fs::file_size(cipher::kDiagnosticLogName)) / (1 << 20));
    }
}

BENCHMARK(BM_Request64KiB)
    ->Name("request_logged/64KiB/key20")
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Request64KiB)
    ->Name("request_unlogged/64KiB/key20")
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The fast form of a processing run: the same bytes as ApplyProcessingRunReference for every
// entry, length and offset, at memory speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "cipher/operations_list.h"
#include "fixed_values.h"

namespace cipher {

// The kernels, slowest first: group by group; 128-bit (SSSE3); 256-bit (AVX2); 512-bit
// (AVX-512 with byte permutes).
enum class RunPath { Portable, Ssse3, Avx2, Avx512 };
inline constexpr RunPath kAllPaths[] = {RunPath::Portable, RunPath::Ssse3, RunPath::Avx2,
                                        RunPath::Avx512};

// Whether this processor can run `path`; Portable it always can.
bool HasPath(RunPath path);
// The paths this processor can run, slowest first.
std::vector<RunPath> AvailablePaths();
// The fastest available path; ApplyProcessingRun uses it.
RunPath BestPath();
const char* RunPathName(RunPath path);

// Data sets from this many bytes on are split across the worker threads.
inline constexpr std::int64_t kDefaultParallelMinBytes = std::int64_t{2} << 20;

struct RunOptions {
    RunPath path = BestPath();
    // 0: every worker thread; 1: the calling thread only; else at most that many threads.
    unsigned threads = 0;
    std::int64_t parallelMinBytes = kDefaultParallelMinBytes;
    // ApplyProcessingRuns: runs applied together tile by tile, and the tile size. All of a
    // request's runs at once by default: the data set then crosses memory once, and the result
    // is final part by part from the start (FinalBytes) instead of only in the last batch.
    std::size_t fusedRuns = fixed::kMaxKeyLength;
    std::int64_t tileBytes = std::int64_t{256} << 10;
};

// Same contract as ApplyProcessingRunReference: false, touching nothing, for an entry or length
// that is not valid.
bool ApplyProcessingRun(const OperationEntry& entry, std::uint8_t* Dataset, std::int32_t DataLen,
                        bool Decrypt);

// With a chosen path (a path the processor lacks falls back to the best one below it).
bool ApplyProcessingRunWith(RunPath path, const OperationEntry& entry, std::uint8_t* Dataset,
                            std::int32_t DataLen, bool Decrypt);
bool ApplyProcessingRunWith(const RunOptions& options, const OperationEntry& entry,
                            std::uint8_t* Dataset, std::int32_t DataLen, bool Decrypt);

// Told of bytes [from, to) of the data set once they are the result, so that they can go on
// (to a file) while the rest are still being worked on. Called from any of the worker threads,
// one call at a time; it must not throw.
using FinalBytes = std::function<void(std::int64_t from, std::int64_t to)>;

// A whole request's runs: the entries of `list` in order (from the last to the first when
// decrypting), the same bytes as one ApplyProcessingRun after another. Runs are applied a few at
// a time over cache-sized tiles, so the data set crosses the memory bus once for every few
// runs; `runDone` (may be empty) is called once per run as its batch completes. `finalBytes`
// (may be empty) is told of every byte exactly once, in ranges that do not overlap. False,
// touching nothing and telling nothing, when any entry or the length is not valid.
bool ApplyProcessingRuns(const OperationsList& list, std::uint8_t* Dataset, std::int32_t DataLen,
                         bool Decrypt, const std::function<void()>& runDone,
                         const RunOptions& options = RunOptions{},
                         const FinalBytes& finalBytes = {});

}  // namespace cipher

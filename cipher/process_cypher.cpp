#include "cipher/process_cypher.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "cipher/dataset_buffer.h"
#include "cipher/diagnostic_log.h"
#include "cipher/error_text.h"
#include "cipher/fast_run.h"
#include "cipher/operations_list.h"
#include "cipher/processing_run.h"
#include "cipher/shared_state.h"
#include "cipher/text_helpers.h"
#include "fixed_values.h"
#include "platform/durable_file.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/texts.h"

namespace cipher {

namespace {

constexpr int kDataFileNumber = 1;
// DataLen is a signed 32-bit length.
constexpr std::int64_t kMaxDataLen = 2147483647;

// Spaces and A to Z stay; everything else is dropped. The length is counted in std::size_t, so
// a key of any length is examined whole.
std::string FilterKey(const std::string& UpperKey) {
    std::string Key;
    Key.reserve(UpperKey.size());
    for (const char ch : UpperKey) {
        const auto code = static_cast<unsigned char>(ch);
        if ((code >= 'A' && code <= 'Z') || code == ' ') {
            Key.push_back(ch);
        }
    }
    return Key;
}

std::string OutputFailure(const std::string& what, const std::string& OutFile) {
    return what + ", '" + OutFile + "': " + ErrorText(platform::ErrorNumber, -1);
}

// Applies the runs in request order (from the last entry when decrypting), one mark per run.
// With the diagnostic log on, the runs go group by group in the reference form, which writes
// the log's records as it goes;
// otherwise a few runs at a time go over cache-sized tiles, so the data crosses the memory bus
// once for every few runs and the marks come in small bursts.
// Bytes told final go to `Output` while the rest are still being worked on.
bool ApplyRuns(const OperationsList& List, std::uint8_t* Dataset, std::int32_t DataLen,
               bool Decrypt, platform::DurableReplace& Output) {
    const auto PrintMark = [] { platform::PrintText("*", false); };
    if (DebugMode == 0) {
        return ApplyProcessingRuns(
            List, Dataset, DataLen, Decrypt, PrintMark, RunOptions{},
            [&](std::int64_t From, std::int64_t To) { Output.WriteAhead(Dataset, From, To); });
    }
    const auto OpCount = static_cast<std::int16_t>(List.size());
    std::int16_t RunIndex = Decrypt ? static_cast<std::int16_t>(OpCount - 1) : 0;
    const std::int16_t RunStep = Decrypt ? -1 : 1;
    WriteDirectionRecord(Decrypt, RunIndex, RunStep);
    while (RunIndex >= 0 && RunIndex < OpCount) {
        RunLogContext Log{RunIndex};
        if (!ApplyProcessingRunReference(List[static_cast<std::size_t>(RunIndex)], Dataset, DataLen,
                                         Decrypt, TraceRunToLog, &Log)) {
            return false;
        }
        RunIndex = static_cast<std::int16_t>(RunIndex + RunStep);
        PrintMark();
    }
    return true;
}

}  // namespace

std::int16_t ProcessCypher(const std::string& Mode, const std::string& KeyIn,
                           const std::string& DataFile, const std::string& OutFile) {
    std::int16_t Status = 0;

    const std::string UpperKey = platform::UpperCase(TrimSpaces(KeyIn));

    const bool Encrypt = platform::TextEqual(Mode, "E");
    const bool Decrypt = platform::TextEqual(Mode, "D");
    if (!Encrypt && !Decrypt) {
        ErrorMessage = "Error: Unknown cypher mode, '" + Mode +
                       "' (E to encrypt or D to decrypt are the only modes).";
        return Status;
    }

    const std::string Key = TrimSpaces(FilterKey(UpperKey));
    const std::size_t KeyLen = Key.size();

    if (KeyLen == 0) {
        ErrorMessage = "Error: Cypher Key is blank.";
        return Status;
    }
    if (KeyLen > fixed::kMaxKeyLength) {
        ErrorMessage =
            "Error: Cypher Key is too long. (arbitrary maximum for this program implementation is "
            "100 characters)";
        return Status;
    }
    if (KeyLen < fixed::kShortKeyLength) {
        WarningMessage +=
            "-- WARNING: Cypher Key SHOULD be at least 20 characters in length, but processing "
            "using requested key.";
    }

    // The data file, read whole and closed before anything is written, so that the output may
    // be the data file itself.
    if (!platform::IsExistingFile(DataFile)) {
        ErrorMessage = "Error: File does not exist: " + DataFile;
        return Status;
    }
    platform::OpenFile(kDataFileNumber, DataFile, platform::FileMode::ByteRead);
    const std::int64_t FileLen = platform::FileLength(kDataFileNumber);
    if (FileLen == 0) {
        platform::CloseFile(kDataFileNumber);
        ErrorMessage = "Unexpected Error: No data found to process.";
        return Status;
    }
    if (FileLen > kMaxDataLen) {
        platform::CloseFile(kDataFileNumber);
        ErrorMessage = "Error: Data file is too large to process, '" + DataFile +
                       "' (maximum for this program implementation is 2,147,483,647 bytes).";
        return Status;
    }
    const auto DataLen = static_cast<std::int32_t>(FileLen);

    // Where the output can have a new file of its own, the data set is made in that file's pages:
    // nothing is copied into it at the end, and fresh memory is zeroed once. Prepared silently,
    // so that the output's failures are still told at its steps below, after the data file's;
    // elsewhere the data set has memory of its own, and where that file could be made, the
    // result is written into it as its parts are final. The buffer outlives the output, whose
    // writing ahead may still be reading it.
    DatasetBuffer Buffer;
    platform::DurableReplace Output(OutFile);
    std::uint8_t* Dataset = Output.Prepare(DataLen);
    if (Dataset == nullptr) {
        Buffer = DatasetBuffer(static_cast<std::size_t>(DataLen));
        if (!Buffer) {
            platform::CloseFile(kDataFileNumber);
            platform::RaiseError(platform::kErrorOutOfMemory);
            return Status;
        }
        Dataset = Buffer.data();
    } else {
        MapPagesInParallel(Dataset, static_cast<std::size_t>(DataLen));
    }

    // Every byte is needed: a failed or short read must not turn into a silently corrupt
    // output.
    platform::ErrorNumber = 0;
    const std::int64_t ReadLen = ReadFileInParallel(DataFile, Dataset, DataLen)
                                     ? DataLen
                                     : platform::ReadBlock(kDataFileNumber, Dataset, DataLen);
    const std::int16_t ReadError = platform::ErrorNumber;
    platform::CloseFile(kDataFileNumber);
    if (ReadError != 0) {
        ErrorMessage = "Error reading data file, '" + DataFile + "': " + ErrorText(ReadError, -1);
        return Status;
    }
    if (ReadLen != DataLen) {
        ErrorMessage = "Error reading data file, '" + DataFile + "': only " +
                       std::to_string(ReadLen) + " of " + std::to_string(DataLen) +
                       " bytes could be read.";
        return Status;
    }

    OperationsList List;
    try {
        List = BuildOperationsList(Key, DataLen);
    } catch (const std::bad_alloc&) {
        platform::RaiseError(platform::kErrorOutOfMemory);
        return Status;
    }
    if (DebugMode != 0) {
        WriteEnginePreamble(static_cast<std::int64_t>(KeyLen), List, DataLen);
    }
    // The runs' plans and layouts are small, but allocated: their failure is the same fatal
    // out-of-memory error as the data set's.
    bool Applied = false;
    try {
        Applied = ApplyRuns(List, Dataset, DataLen, Decrypt, Output);
    } catch (const std::bad_alloc&) {
        platform::RaiseError(platform::kErrorOutOfMemory);
        return Status;
    }
    if (!Applied) {
        ErrorMessage =
            "Unexpected Error: The key schedule could not be applied; nothing was written.";
        return Status;
    }

    // The three output steps. Where the output can be replaced without losing anything it
    // had, the result replaces it only once every byte is on disk, so a failure at any step
    // leaves the old output as it was; elsewhere it is written in place (platform/durable_file.h).

    platform::ErrorNumber = 0;
    if (!Output.Create() || platform::ErrorNumber != 0) {
        ErrorMessage =
            OutputFailure("Error erasing cryption output file", OutFile) + Output.CleanupNote();
        return Status;
    }

    platform::ErrorNumber = 0;
    if (!Output.Open() || platform::ErrorNumber != 0) {
        ErrorMessage = OutputFailure("Error opening cryption output file for save", OutFile) +
                       Output.CleanupNote();
        return Status;
    }

    platform::ErrorNumber = 0;
    if (!Output.Commit(Dataset, DataLen) || platform::ErrorNumber != 0) {
        ErrorMessage =
            OutputFailure("Error saving cryption into output file", OutFile) + Output.CleanupNote();
        return Status;
    }

    Status = -1;
    return Status;
}

}  // namespace cipher

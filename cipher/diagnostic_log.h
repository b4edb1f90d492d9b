// The diagnostic log: a text trace of a request's working values, for whoever studies the cipher.
// It is written only when DebugMode is on, which only the build can choose; every caller tests
// DebugMode before it calls in here. Program thread only.
//
// A request's records go through one buffer that is handed to file 9 in large pieces: a request
// can write tens of millions of records, far too many for one file write each.
#pragma once

#include <cstdint>
#include <string>

#include "cipher/operations_list.h"
#include "cipher/processing_run.h"

namespace cipher {

inline constexpr const char* kDiagnosticLogName = "quandrellecypherexample.debug";
inline constexpr int kDiagnosticLogFile = 9;

// Start-up: the log of the previous program run is emptied.
void EmptyDiagnosticLog();

// Opens file 9 for appending, then the three header records.
void WriteRunHeader(const std::string& ActionWord);
// The three trailer records, then closes file 9.
void WriteRunTrailer(const std::string& DoneWord, double ElapsedSeconds);

// Once the operations list is built: the key's length (never the key), the list and DataLen.
void WriteEnginePreamble(std::int64_t KeyLen, const OperationsList& List, std::int32_t DataLen);
// Once the run order is set for the mode.
void WriteDirectionRecord(bool Decrypt, std::int16_t RunIndex, std::int16_t RunStep);

// What the log needs of a run besides its own values.
struct RunLogContext {
    std::int16_t RunIndex = 0;
};

// The trace that the reference form of a processing run calls at its points; `context` is a
// RunLogContext.
void TraceRunToLog(RunPoint point, const RunState& state, const std::uint8_t* Dataset,
                   std::int32_t DataLen, void* context);

}  // namespace cipher

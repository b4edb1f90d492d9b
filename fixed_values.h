// The program's fixed values, in one place. Every layer may read them; nothing here holds state
// or calls anything, so reading them adds no link to another layer.
#pragma once

#include <cstddef>

namespace fixed {

// The name of the executable, which the desktop layer also puts before its messages.
constexpr const char* kProgramName = "quandrelle-cypher";
constexpr const char* kTitle = "Quandrelle Cypher - Morvallen variation";

// The text screen, in character cells.
constexpr int kScreenColumns = 100;
constexpr int kScreenRows = 40;

// The TrueType font start-up tries, first path first. On the system the program was made for
// the first is the fonts folder; elsewhere it is simply a file of that name in the working
// folder.
constexpr const char* kSystemFontPath = "c:\\windows\\fonts\\lucon.ttf";
constexpr const char* kLocalFontPath = "lucon.ttf";
constexpr int kFontPixelHeight = 21;

// Cleaned keys: longer ones are refused, shorter ones are used with a warning.
constexpr std::size_t kMaxKeyLength = 100;
constexpr std::size_t kShortKeyLength = 20;

// The key queue's entries; a key typed into a full queue is lost.
constexpr int kKeyQueueEntries = 15;
// Passes a second of the loops that poll for keys.
constexpr int kPollsPerSecond = 30;

}  // namespace fixed

// The one-character texts every prompt and editor step is built from, and the font handle of
// start-up. Set once by ConsoleMain; nothing changes them afterwards.
#pragma once

#include <cstdint>
#include <string>

namespace console {

extern std::string CarriageReturn;   // 13: first of every terminator set
extern std::string EscapeChar;       // 27: second of every terminator set
extern std::string BackspaceChar;    // 8
extern std::string CursorLeftChar;   // 29: printing it moves the cursor one column left
extern std::string CursorRightChar;  // 28: printing it moves the cursor one column right
extern std::string QuoteChar;        // 34
extern std::string SpaceChar;        // 32

// The result of LoadFontFile at start-up; 0 when no font file exists.
extern std::int32_t FontHandle;

// Gives the one-character constants their characters (start-up does this once).
void SetOneCharacterConstants();
// Empties them again and sets FontHandle to 0, as at program start.
void ClearOneCharacterConstants();

}  // namespace console

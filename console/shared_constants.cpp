/*
 * Holds the one-character texts that the editor and prompts compare and print, plus the start-up
 * font handle, as namespace-level strings. SetOneCharacterConstants fills them, and
 * ClearOneCharacterConstants returns them to their empty start state with FontHandle at 0.
 */
#include "console/shared_constants.h"

#include "platform/pc_codes.h"
#include "platform/texts.h"

namespace console {

std::string CarriageReturn;
std::string EscapeChar;
std::string BackspaceChar;
std::string CursorLeftChar;
std::string CursorRightChar;
std::string QuoteChar;
std::string SpaceChar;
std::int32_t FontHandle = 0;

// Each text is a single character made from its code; only the blank is built directly.
void SetOneCharacterConstants() {
    QuoteChar = platform::CharFromCode('"');
    CarriageReturn = platform::CharFromCode(platform::control::kCarriageReturn);
    BackspaceChar = platform::CharFromCode(platform::control::kBackspace);
    EscapeChar = platform::CharFromCode(platform::control::kEscape);
    SpaceChar.assign(1, ' ');  // the literal blank, not a code
    CursorLeftChar = platform::CharFromCode(platform::control::kCursorLeft);
    CursorRightChar = platform::CharFromCode(platform::control::kCursorRight);
}

void ClearOneCharacterConstants() {
    QuoteChar.clear();
    CarriageReturn.clear();
    BackspaceChar.clear();
    EscapeChar.clear();
    SpaceChar.clear();
    CursorLeftChar.clear();
    CursorRightChar.clear();
    FontHandle = 0;
}

}  // namespace console

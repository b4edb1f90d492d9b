#include "console/shared_constants.h"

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

void SetOneCharacterConstants() {
    QuoteChar = platform::CharFromCode(34);
    CarriageReturn = platform::CharFromCode(13);
    BackspaceChar = platform::CharFromCode(8);
    EscapeChar = platform::CharFromCode(27);
    SpaceChar.assign(1, ' ');  // the literal blank, not a code
    CursorLeftChar = platform::CharFromCode(29);
    CursorRightChar = platform::CharFromCode(28);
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

/*
 * Prints the fixed start-up banner. The title and the variation name share one row in white and
 * light red, a yellow subtitle follows, and the notes and warning come in the text colour. Whole
 * rows go through Line, which ends the row. Pieces printed without a line end stay on the same
 * row, so the title row and the row holding the quoted word are each built from several prints.
 */
#include "console/banner.h"

#include "console/palette.h"
#include "console/shared_constants.h"
#include "platform/pc_codes.h"
#include "platform/screen.h"

namespace console {

namespace {
void Line(const std::string& text) {
    platform::PrintText(text, true);
}
}  // namespace

void ShowBanner() {
    platform::SetForegroundColor(platform::colour::kWhite);
    platform::PrintText("Quandrelle Cypher  ", false);
    platform::SetForegroundColor(platform::colour::kLightRed);
    Line("(Morvallen variation)");
    Line("");
    platform::SetForegroundColor(platform::colour::kYellow);
    Line("Proof of Concept Example Implementation");
    // From here on the normal text colour is set, and it is still set when the banner returns.
    platform::SetForegroundColor(kTextColour);
    Line("");
    Line("The GUI is a simple Windows DOS-based textual interface.");
    Line("Although the program could be made to run on Apple OS and *Nix, only Win is available.");
    Line(
        "For a larger font and screen size, the true type font file c:\\windows\\fonts\\lucon.ttf");
    Line("must be available, or install lucon.ttf in the executable directory.");
    Line("");
    Line("WARNING - This implementation of the cypher has NOT been thoroughly tested,");
    Line("so you might encrypt something that is not encrypted correctly and/or");
    Line("may not be decryptable. Therefore it is STRONGLY recommended that you");
    platform::PrintText("NOT use this program to encrypt or decrypt ", false);
    // QuoteChar comes from SetOneCharacterConstants, which ConsoleMain calls before ShowBanner; it
    // is printed on either side of "important".
    platform::PrintText(QuoteChar, false);
    platform::PrintText("important", false);
    platform::PrintText(QuoteChar, false);
    Line(" information, and ONLY");
    Line("use this program for testing, playing, edification, and educational purposes.");
    Line("");
}

}  // namespace console

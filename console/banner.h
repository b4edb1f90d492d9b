// The banner shown once at start-up: rows 1 to 15, the cursor left at row 16, colour 7.
#pragma once

namespace console {

void ShowBanner();

}  // namespace console

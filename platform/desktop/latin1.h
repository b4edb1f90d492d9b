// The program's texts are bytes; towards other programs (the clipboard, a message box's caption)
// they count as Latin-1, and those programs speak UTF-8.
#pragma once

#include <string>

namespace platform::desktop {

std::string Latin1ToUtf8(const std::string& text);
// Characters beyond Latin-1 read as '?'; bytes that are not valid UTF-8 are kept as Latin-1
// characters.
std::string Utf8ToLatin1(const std::string& text);

}  // namespace platform::desktop

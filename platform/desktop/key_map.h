// Turns window key events into key-queue entries: one byte for a character key, or a zero byte
// and the PC scan code for cursor, editing, function and Alt keys. An empty entry means the
// event adds nothing (a modifier key alone, a key without a code).
#pragma once

#include <string>

namespace platform::desktop {

// Modifier bits, as the window toolkit reports them.
constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kAlt = 4;

// A character event: `key` is the byte the toolkit delivers (Latin-1, control codes included).
std::string KeyEntryForCharacter(unsigned char key, int modifiers);
// A special-key event: `key` is the toolkit's special-key code.
std::string KeyEntryForSpecial(int key, int modifiers);

}  // namespace platform::desktop

// Turns the window's key events into key-queue entries: one byte for a character key, or a zero
// byte and the PC scan code for cursor, editing, function, keypad and Alt keys. An empty entry
// means the event adds nothing (a modifier key alone, a key without a code).
#pragma once

#include <string>

namespace platform::desktop {

// Modifier bits of a key event.
constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kAlt = 4;

// `keysym` is the X keysym of the event as Shift and Num Lock make it, `text` the Latin-1 bytes
// the key types (empty for keys that type nothing).
std::string KeyEntryFor(unsigned long keysym, const std::string& text, int modifiers);

}  // namespace platform::desktop

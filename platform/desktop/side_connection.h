// A second X connection beside the toolkit's, served by a thread of its own. It reads the
// window's key events, whose keysyms the toolkit does not pass on (a keypad minus and the minus
// key are different keys on a PC), into the key queue; and it wakes the toolkit's loop, which
// sleeps on its own connection, when another thread has work for the window.
#pragma once

namespace platform::desktop {

enum class SideStart { Started, NoConnection, NoThread };

// Opens the connection once the window exists and starts the thread; after a failure nothing
// of it is left open.
SideStart StartSideConnection(unsigned long window);

// Any thread: the window runs its display callback soon. Calls made before that callback are
// folded into one.
void WakeWindow();

// Any thread: returns once every key event the X server had sent before the call is in the key
// queue.
void CatchUpKeys();

}  // namespace platform::desktop

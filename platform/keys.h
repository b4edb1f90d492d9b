// The key queue: filled by the window thread, read by the program thread. An entry is one byte
// for a character key or two (0, PC scan code) for an extended key.
#pragma once

#include <string>

namespace platform {

constexpr int kKeyQueueSize = 15;

// Adds an entry; returns false and drops it when the queue is full. Any thread.
bool PushKey(const std::string& entry);
// Never waits: the next entry, or an empty text.
std::string PollKey();
// Waits for one key and returns its first byte (0 for an extended key).
std::string WaitForKey();
// Drops every waiting entry.
void DiscardKeys();
// Wakes a WaitForKey so that it can see the program is ending. Any thread.
void InterruptKeyWait();

}  // namespace platform

// The key queue: filled by the window thread, read by the program thread. An entry is one byte
// for a character key or two (0, PC scan code) for an extended key.
#pragma once

#include <string>

#include "fixed_values.h"

namespace platform {

constexpr int kKeyQueueSize = fixed::kKeyQueueEntries;

// Adds an entry; returns false and drops it when the queue is full. Any thread.
bool PushKey(const std::string& entry);
// Never waits: the next entry, or an empty text.
std::string PollKey();
// Waits for one key and returns its first byte (0 for an extended key).
std::string WaitForKey();
// Drops every waiting entry.
void DiscardKeys();
// Wakes a WaitForKey so that it can see the program is ending. Any thread.
// After it every WaitForKey returns an empty text at once (the program is ending).
void InterruptKeyWait();

// True on a thread while it is inside WaitForKey (a scripted backend that has run out of keys
// must end such a wait instead of letting it sleep).
bool InKeyWait();
// The number of entries waiting in the queue.
int WaitingKeyCount();
// Empties the queue and clears an interrupt, for a fresh start (tests).
void ResetKeyQueue();

}  // namespace platform

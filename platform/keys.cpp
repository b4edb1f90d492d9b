/*
 * Keeps key entries in a bounded, mutex-guarded queue that any thread fills with PushKey and the
 * program thread drains in arrival order. PollKey takes an entry at once, giving the backend one
 * KeysWanted call to supply keys when the queue is empty. WaitForKey alternates between checking
 * the queue and waiting on the condition variable until a key arrives or InterruptKeyWait sets the
 * flag. That flag stays set until ResetKeyQueue clears it.
 */
#include "platform/keys.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/backend.h"

namespace platform {

namespace {

struct KeyQueue {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::string> entries;
    bool interrupted = false;
};

KeyQueue& Queue() {
    static KeyQueue queue;
    return queue;
}

// Kept per thread, so InKeyWait answers only for the thread that asks; KeyWaitScope clears it on
// every return from WaitForKey.
thread_local bool inKeyWait = false;

struct KeyWaitScope {
    KeyWaitScope() { inKeyWait = true; }
    ~KeyWaitScope() { inKeyWait = false; }
    KeyWaitScope(const KeyWaitScope&) = delete;
    KeyWaitScope& operator=(const KeyWaitScope&) = delete;
};

}  // namespace

bool PushKey(const std::string& entry) {
    if (entry.empty())
        return false;
    KeyQueue& q = Queue();
    {
        std::lock_guard guard(q.lock);
        // At kKeyQueueSize entries the new key is dropped and false is returned.
        if (q.entries.size() >= static_cast<std::size_t>(kKeyQueueSize))
            return false;
        q.entries.push_back(entry);
    }
    q.arrived.notify_all();
    return true;
}

std::string PollKey() {
    KeyQueue& q = Queue();
    {
        std::lock_guard guard(q.lock);
        if (!q.entries.empty()) {
            std::string entry = std::move(q.entries.front());
            q.entries.pop_front();
            return entry;
        }
    }
    // Called with the lock released, because a backend may call PushKey from inside it and that
    // takes the same lock.
    CurrentBackend().KeysWanted();
    std::lock_guard guard(q.lock);
    if (q.entries.empty())
        return {};
    std::string entry = std::move(q.entries.front());
    q.entries.pop_front();
    return entry;
}

std::string WaitForKey() {
    KeyQueue& q = Queue();
    KeyWaitScope scope;
    for (;;) {
        {
            std::lock_guard guard(q.lock);
            if (!q.entries.empty()) {
                // Only the first byte is returned, so an extended key gives 0 and its scan code is
                // dropped with the entry.
                std::string first = q.entries.front().substr(0, 1);
                q.entries.pop_front();
                return first;
            }
            if (q.interrupted)
                return {};
        }
        CurrentBackend().KeysWanted();
        std::unique_lock guard(q.lock);
        // The timeout only keeps a backend that fills the queue in KeysWanted going; a window
        // pushes keys and wakes the wait at once.
        q.arrived.wait_for(guard, std::chrono::milliseconds(200),
                           [&] { return !q.entries.empty() || q.interrupted; });
    }
}

void DiscardKeys() {
    KeyQueue& q = Queue();
    std::lock_guard guard(q.lock);
    q.entries.clear();
}

void InterruptKeyWait() {
    KeyQueue& q = Queue();
    {
        std::lock_guard guard(q.lock);
        q.interrupted = true;
    }
    q.arrived.notify_all();
}

bool InKeyWait() {
    return inKeyWait;
}

int WaitingKeyCount() {
    KeyQueue& q = Queue();
    std::lock_guard guard(q.lock);
    return static_cast<int>(q.entries.size());
}

void ResetKeyQueue() {
    KeyQueue& q = Queue();
    std::lock_guard guard(q.lock);
    q.entries.clear();
    q.interrupted = false;
}

}  // namespace platform

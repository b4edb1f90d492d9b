// The persistent worker threads that share the runs of a large data set (and the first touch of
// its buffer). Made once, on first use; never destroyed, since the program may end (std::exit
// from another thread) while a job is using them.
//
// Threads: any thread may call; one job runs at a time, concurrent callers take turns. The
// calling thread always takes part, so a job completes even with no worker at all.
#pragma once

#include <functional>

namespace cipher {

// Threads that can take part in a job, the calling thread included: 1 when the system refused
// every worker thread (a process or address-space limit).
unsigned WorkerThreadCount();

// From now on at most `threads` threads (0: no limit) take part in any job and count in
// WorkerThreadCount: a measurement's way to see a request on fewer cores.
void LimitWorkerThreads(unsigned threads);

// The calling thread and at most `threads` - 1 workers (0: all of them) share `parts` calls of
// `work`, each index exactly once; returns when all are done. `work` must not throw.
void RunOnWorkers(unsigned parts, const std::function<void(unsigned)>& work, unsigned threads = 0);

}  // namespace cipher

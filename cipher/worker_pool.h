// The persistent worker threads that share the runs of a large data set (and the first touch of
// its buffer). Made once, on first use; never destroyed, since the program may end (std::exit
// from another thread) while a job is using them.
//
// Threads: any thread may call; one job runs at a time, concurrent callers take turns. The
// calling thread always takes part, so a job completes even with no worker at all.
#pragma once

#include <type_traits>

namespace cipher {

// Threads that can take part in a job, the calling thread included: 1 when the system refused
// every worker thread (a process or address-space limit).
unsigned WorkerThreadCount();

// From now on at most `threads` threads (0: no limit) take part in any job and count in
// WorkerThreadCount: a measurement's way to see a request on fewer cores.
void LimitWorkerThreads(unsigned threads);

// A job's work: a reference to any callable taking the part's index, which must outlive the
// job. It allocates nothing (a std::function may, and a failure there would escape the job).
class PartWork {
  public:
    template <class Work, class = std::enable_if_t<!std::is_same_v<std::decay_t<Work>, PartWork>>>
    PartWork(Work&& work)  // NOLINT: made implicitly from the lambda at every call
        : object_(const_cast<void*>(static_cast<const void*>(&work))),
          call_([](void* object, unsigned part) {
              (*static_cast<std::remove_reference_t<Work>*>(object))(part);
          }) {}
    void operator()(unsigned part) const { call_(object_, part); }

  private:
    void* object_;
    void (*call_)(void*, unsigned);
};

// The calling thread and at most `threads` - 1 workers (0: all of them) share `parts` calls of
// `work`, each index exactly once; returns when all are done. `work` must not throw: it runs on
// threads where nothing would catch it.
void RunOnWorkers(unsigned parts, PartWork work, unsigned threads = 0);

}  // namespace cipher

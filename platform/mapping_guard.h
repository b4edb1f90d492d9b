// A page of a file mapping that cannot be had when touched (an I/O error reading it back, a
// file system shut down, the file cut short by someone else) raises SIGBUS, which would end the
// program. Inside a guarded range such a page is replaced by a page of zeros of the process's
// own and the range is marked as having lost bytes, so that its owner can fail with an error
// instead. A fault anywhere else goes to whatever handled it before.
#pragma once

#include <cstddef>

namespace platform {

class MappingGuard {
  public:
    MappingGuard() = default;
    ~MappingGuard() { Release(); }
    MappingGuard(const MappingGuard&) = delete;
    MappingGuard& operator=(const MappingGuard&) = delete;

    // Guards [begin, begin + size) until Release; a guard already held is released first. Does
    // nothing when every one of the few places for a range is taken.
    void Guard(void* begin, std::size_t size);
    // Before the range is unmapped or mapped over.
    void Release();
    // Whether bytes of the range were lost since Guard (still told after Release).
    bool Lost() const;
    // Released, and nothing lost.
    void Forget() {
        Release();
        lost_ = false;
    }

  private:
    int slot_ = -1;
    bool lost_ = false;
};

}  // namespace platform

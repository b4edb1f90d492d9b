// A small file system of its own at a folder, so that a test can fill it or make it read-only;
// unmounted again when the object goes. Mounting needs root: where it is refused, Mounted() is
// false and Why() says why, for the test to skip with.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class Tmpfs {
  public:
    // Makes `folder` if it is missing; `options` as mount(8) takes them, e.g. "size=64k".
    Tmpfs(const std::filesystem::path& folder, const std::string& options);
    ~Tmpfs();
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    // False, with Why() set, where remounting is refused.
    bool RemountReadOnly();
    const std::string& Why() const { return why_; }

  private:
    std::filesystem::path folder_;
    std::string options_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace testsupport

// A fresh folder under /tmp for one test, removed with everything in it when the object goes.
// WorkingFolder is one that is also the working folder while it lasts.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class TemporaryFolder {
  public:
    // Throws std::filesystem::filesystem_error when no folder can be made.
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

class WorkingFolder : public TemporaryFolder {
  public:
    WorkingFolder();
    ~WorkingFolder();

  private:
    std::filesystem::path home_;  // the working folder before
};

}  // namespace testsupport

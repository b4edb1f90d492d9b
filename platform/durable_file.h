// Replacing a file's whole content without ever losing the old one. The new content goes into a
// temporary file in the same folder, is flushed to disk and only then renamed over the name, so
// a failure at any point (a full disk, an I/O error, the window closed mid-write) leaves the old
// file byte for byte as it was and no temporary file behind.
//
// Three steps, each raising a numbered error (RaiseError, so ErrorNumber holds the number) and
// returning false when it fails; after a failure the temporary file is already gone.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <string>

namespace platform {

class DurableReplace {
  public:
    // `name` is used as given; relative names resolve in the working folder.
    explicit DurableReplace(std::string name);
    ~DurableReplace();  // an unfinished replace is abandoned
    DurableReplace(const DurableReplace&) = delete;
    DurableReplace& operator=(const DurableReplace&) = delete;

    // Step 1: checks that the file can be created or replaced where it lives (a symbolic link
    // is followed to its target) and creates the empty temporary file beside it, with the
    // permission bits of the file it replaces, or 0666 less the umask for a new file. 76 for a
    // missing folder, 70 for a read-only one or a file that may not be written.
    bool Create();
    // Step 2: opens the temporary file for writing.
    bool Open();
    // Step 3: writes all bytes, flushes them to disk, renames the temporary file over the
    // target and flushes the folder. 61 for a full disk, 57 for an I/O error.
    bool Commit(const void* data, std::int64_t size);
    // Removes the temporary file, if any; the target stays as it was.
    void Abandon();

    const std::string& Name() const { return name_; }
    const std::string& TargetPath() const { return target_; }        // after Create
    const std::string& TemporaryPath() const { return temporary_; }  // empty when none

  private:
    bool Fail(int number);

    std::string name_;
    std::string target_;
    std::string temporary_;
    bool special_ = false;    // a device or pipe: written in place, never replaced
    bool replacing_ = false;  // an existing file: its bits and owner go to the new one
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// The registry behind RegisterTemporaryFile (platform/files.h), for the durable replace: these
// create, rename and remove a temporary file under the registry's lock, so that
// RemoveTemporaryFiles, called from the window thread, never misses one nor races a rename.
// Each returns 0 or an errno value.

// Creates the new file `path` for writing (it must not exist) and registers it; the descriptor
// goes to `fd`.
int CreateTemporaryFile(const std::string& path, mode_t mode, int& fd);
// Renames the registered `path` over `target` and forgets it; ENOENT once RemoveTemporaryFiles
// has removed it.
int RenameTemporaryFile(const std::string& path, const std::string& target);
// Unlinks the registered `path` and forgets it.
void DiscardTemporaryFile(const std::string& path);
// Whether `path` is registered.
bool IsTemporaryFile(const std::string& path);
// After RemoveTemporaryFiles no temporary file can be made, since the program is ending; tests
// that play the window closing make them possible again.
void AllowTemporaryFilesAgain();

}  // namespace platform

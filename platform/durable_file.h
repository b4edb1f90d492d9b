// Replacing a file's whole content, so that the result is what truncating and writing the old
// file would give, but without its dangers wherever that can be had.
//
// The output is opened once through its name, so the kernel follows symbolic links and makes
// every check of its own (protected links included); everything after works from what was
// opened and from one open descriptor of the output's folder.
// - A regular file with one link, whose owner and group we can keep, whose bits, ACL and
//   extended attributes can be copied, is replaced: the new content goes into a file without a
//   name in the same folder (a named one, mode 0600, where the file system has no unnamed
//   files), gets the old file's owner, bits, ACL and attributes, is flushed to disk, is linked
//   in and renamed over the old one. A failure at any point, a closed window or kill -9 leave
//   the old file byte for byte as it was and nothing beside it.
// - Any other regular file (hard links, someone else's file, a folder we may not write, a bind
//   mount, a disk without room for a second copy) is written in place: the new length is
//   reserved first, so that a full disk refuses before any byte changes, then the content is
//   written from the start, cut to its length and flushed.
// - A new file is made without a name and linked in under its name once complete.
// - A pipe or a device is written through the one descriptor opened.
//
// Three steps, each raising a numbered error (RaiseError, so ErrorNumber holds the number) and
// returning false when it fails; after a failure the temporary file is already gone, or
// CleanupNote names it. Owned by the program thread (WriteAhead excepted).
//
// Before them, Prepare may offer the new content's file itself, mapped, so that the content is
// made where it will stay: no copy into the file at the end, and its memory zeroed only once.
// Where a mapping does not pay, it makes that file all the same for a large content and
// reserves its room on a thread of its own; the content is then written into it as its parts are
// final (WriteAhead), while the rest is still being made.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/mapping_guard.h"

namespace platform {

class AheadWriter;

// For tests: Prepare writes ahead at any size, and wherever it would otherwise map its file.
void PreferWritingAhead(bool on);

class DurableReplace {
  public:
    // How the output is being written, once Create has decided.
    enum class Way { Undecided, Replace, InPlace, Stream };

    // `name` is used as given; relative names resolve in the working folder.
    explicit DurableReplace(std::string name);
    ~DurableReplace();  // an unfinished replace is abandoned
    DurableReplace(const DurableReplace&) = delete;
    DurableReplace& operator=(const DurableReplace&) = delete;

    // Before step 1, silently (no error raised, ErrorNumber untouched, nothing visible beside the
    // output): an unnamed file of `size` bytes in the folder the output would be replaced in,
    // with its room reserved, mapped for reading and writing. nullptr where that cannot be had
    // or does not pay; the caller then uses memory of its own (and, where the file could be
    // made, may write ahead into it). When the steps replace the output from that folder
    // and Commit is given these bytes, they become the result as they are; otherwise they are
    // moved into memory of their own before anything is written (so that the reserved room is
    // free again) and written the usual way. Valid until Commit returns; a second Prepare drops
    // the first.
    std::uint8_t* Prepare(std::int64_t size);
    // Bytes [from, to) of `data`, the content Commit will be given, are final: where Prepare
    // made a file to write ahead into, they go into it now, on its thread. `data` must stay valid
    // until Commit returns or the replace is gone. Any thread may call; does nothing otherwise.
    void WriteAhead(const std::uint8_t* data, std::int64_t from, std::int64_t to);

    // Step 1: opens the output (a new one: its folder) and decides the way. 76 for a missing
    // folder, 70 for a file or folder that may not be written, 68 for a pipe without a reader,
    // 75 for a folder named as output.
    bool Create();
    // Step 2: makes the descriptors ready for writing and checks them.
    bool Open();
    // Step 3: writes all bytes, flushes them and, when replacing, puts the new file in place.
    // 61 for a full disk or a file-size limit, 57 for an I/O error (prepared bytes lost to one
    // among them).
    bool Commit(const void* data, std::int64_t size);
    // Drops the temporary file, if any; the output stays as it was.
    void Abandon();

    const std::string& Name() const { return name_; }
    Way Chosen() const { return way_; }
    // Whether the result is the file Prepare made to write ahead into.
    bool WroteAhead() const { return wroteAhead_; }
    // " The temporary file '...' was left behind." when a failed step could not remove it, else
    // empty: one sentence to add to the failure message.
    const std::string& CleanupNote() const { return cleanupNote_; }
    // The temporary file's path while it has a name (folder as found, name in it), else empty.
    std::string TemporaryPath() const;

  private:
    enum class Outcome { Done, InPlaceInstead, Failed };

    bool Fail(int number);
    bool CreateNew();
    bool TakeOpened(int fd);
    bool FindFolder();
    bool OpenFolder(const std::string& path);
    int MakeTemporary(mode_t mode);
    bool CopyAttributes();
    Outcome WriteReplacement(const void* data, std::int64_t size, bool made, int& number);
    bool WriteInPlace(const void* data, std::int64_t size);
    bool WriteStream(const void* data, std::int64_t size);
    void CloseAll();
    void DropTemporary();
    void DropCreated();
    bool TakePrepared(mode_t mode);
    bool HoldsPrepared() const { return preparedFile_ >= 0 && temporary_ == preparedFile_; }
    const void* MovePrepared(const void* data);
    void DropPrepared();
    bool FinishAhead(const void* data, std::int64_t size, bool& written, int& number);

    std::string name_;
    Way way_ = Way::Undecided;
    int folder_ = -1;  // the output's folder
    bool folderSyncable_ = false;
    std::string folderPath_;     // the folder as a path, for messages
    std::string base_;           // the output's name in the folder
    int output_ = -1;            // the output as opened (none for a new file)
    struct stat old_ {};         // the output as it was at step 1
    bool isNew_ = false;         // no output yet: the result gets its name at the end
    bool created_ = false;       // a new output made by name for writing in place
    int temporary_ = -1;         // the new content, when replacing
    std::string temporaryName_;  // its name while it has one
    std::string cleanupNote_;
    std::uint8_t* prepared_ = nullptr;  // Prepare's bytes, a mapping of preparedFile_ until moved
    std::size_t preparedBytes_ = 0;     // mapped
    std::int64_t preparedSize_ = 0;
    int preparedFile_ = -1;  // temporary_ once taken; closed with the mapping, not before
    mode_t preparedMode_ = 0;
    struct stat preparedFolder_ {};
    MappingGuard guard_;                  // prepared_, while mapped
    std::unique_ptr<AheadWriter> ahead_;  // fills preparedFile_ where it is not mapped
    bool wroteAhead_ = false;
};

}  // namespace platform

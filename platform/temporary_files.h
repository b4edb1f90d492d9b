// Temporary files of ours that must not outlive the program. A result is written into a file
// without a name where the file system allows one, so that nothing is left if the process dies;
// it has a name only between being linked into its folder and being renamed over the output,
// or throughout on file systems without unnamed files. Those names are listed here: the window
// thread removes them when the program ends (RemoveTemporaryFiles) while the program thread may
// be in the middle of a save, so every change to the list and every create, link, rename or
// unlink of a listed name happens under one lock.
//
// A name is its folder's descriptor and the name inside it. The caller owns the descriptor and
// keeps it open while the name is listed. The functions return 0 or an errno value; ECANCELED
// once the program is ending.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// Creates the new file `name` in `folder` (mode 0600; it must not exist yet) for writing and
// lists it; the descriptor goes to `fd`.
int CreateNamedTemporaryFile(int folder, const std::string& name, int& fd);
// Gives the unnamed file open as `fd` the new name `name` in `folder`. With `listed` the name is
// a temporary one and is listed; without, it is the result's final name and is not.
int LinkTemporaryFile(int folder, int fd, const std::string& name, bool listed);
// Renames the listed `name` over `target` in the same folder and forgets it; with `noReplace`
// an existing `target` is never replaced (EEXIST). ENOENT once RemoveTemporaryFiles removed it.
int RenameTemporaryFile(int folder, const std::string& name, const std::string& target,
                        bool noReplace);
// Unlinks the listed `name` and forgets it; 0, or the errno of a failed unlink (the file is
// then left behind, and forgotten all the same).
int DiscardTemporaryFile(int folder, const std::string& name);
// Forgets the listed `name` without touching whatever now has it.
void ForgetTemporaryFile(int folder, const std::string& name);
bool IsTemporaryFile(int folder, const std::string& name);

// Removes every listed file; from then on no temporary file can get a name, since the program
// is ending. Called by the window thread.
void RemoveTemporaryFiles();
// Tests that play the window closing make temporary files possible again.
void AllowTemporaryFilesAgain();

// For tests of file systems without unnamed files: every temporary file gets a name at once.
void UseNamedTemporaryFilesOnly(bool on);
bool NamedTemporaryFilesOnly();

}  // namespace platform

#include "platform/program.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace platform {

void MakeExecutableFolderCurrent() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return;
    std::string folder(path, static_cast<std::size_t>(length));
    const auto slash = folder.find_last_of('/');
    if (slash == std::string::npos)
        return;
    folder.resize(slash == 0 ? 1 : slash);
    if (::chdir(folder.c_str()) != 0)
        return;
}

void EndProgram() {
    CloseAllFiles();
    WriteLastRow("Press any key to continue");
    // Keys typed before the prompt could be seen must not end the program unseen.
    CurrentBackend().WaitUntilShown();
    DiscardKeys();
    WaitForKey();
    CurrentBackend().EndProcess(0);
    std::abort();  // a backend whose EndProcess came back
}

}  // namespace platform

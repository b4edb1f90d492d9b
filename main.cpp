// The program: the console runtime's window on the main thread, the dialogue on a thread of its
// own.
#if __has_include("console/console_main.h")
#include "console/console_main.h"
#define QC_PROGRAM_MAIN console::ConsoleMain
#else
#include "platform/desktop/stand_in.h"
#define QC_PROGRAM_MAIN platform::desktop::StandInMain
#endif
#include "platform/desktop/desktop.h"
#include "platform/devices.h"

int main() {
    platform::MakeExecutableFolderCurrent();
    return platform::desktop::RunDesktopProgram(QC_PROGRAM_MAIN);
}

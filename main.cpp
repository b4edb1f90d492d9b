// The program: the console runtime's window on the main thread, the dialogue on a thread of its
// own.
#include "console/console_main.h"
#include "platform/desktop/desktop.h"
#include "platform/program.h"

int main() {
    platform::MakeExecutableFolderCurrent();
    return platform::desktop::RunDesktopProgram(console::ConsoleMain);
}

// A small program on the desktop platform for the end-to-end tests: `probe MODE ARGS...`.
//   screen [FONT]      known text in known colours (with the TrueType FONT at 21 pixels when
//                      given), then waits for keys
//   keys LOG [HOLD]    logs every key-queue entry to LOG as hex bytes, one entry a line; with
//                      HOLD it does not read the queue until the file HOLD exists
//   clip-read OUT GO   each time the file GO appears: removes it, reads the clipboard into OUT
//                      and then creates OUT.done
//   clip-write IN      puts the bytes of IN on the clipboard, creates IN.done, then waits
//   tone               plays "V25O2L8C", waits 1.5 s and ends the process
//   wait               waits for keys without end (to be closed)
//   busy               computes without end (to be closed)
//   fatal              divides by zero after the arithmetic-fault trap is set
//   cipher DATA OUT    writes the program thread's id to OUT.tid; once the file OUT.go exists:
//                      encrypts DATA into OUT, writes the status to OUT.status, then waits
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cipher/process_cypher.h"
#include "cipher/shared_state.h"
#include "platform/backend.h"
#include "platform/desktop/desktop.h"
#include "platform/devices.h"
#include "platform/errors.h"
#include "platform/fonts.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace {

std::vector<std::string> gArgs;

std::string Arg(std::size_t i) {
    return i < gArgs.size() ? gArgs[i] : std::string();
}

void Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

void Screen() {
    if (!Arg(2).empty())
        platform::UseFont(platform::LoadFontFile(Arg(2), 21, "MONOSPACE"));
    using platform::PrintText;
    using platform::SetForegroundColor;
    // Row 1: a full block in each of the 16 colours, one blank between them.
    for (int colour = 0; colour < 16; ++colour) {
        SetForegroundColor(colour);
        PrintText(std::string("\xDB "), false);
    }
    PrintText("", true);
    // Row 2: letters, box and block shapes.
    SetForegroundColor(14);
    PrintText("AZ", false);
    SetForegroundColor(10);
    PrintText("\xC4\xB3\xDA\xB0\xB1\xB2", false);
    SetForegroundColor(15);
    PrintText("\x01\x03\x82", true);
    // Row 3: a blank on a blue background.
    platform::SetBackgroundColor(1);
    PrintText(" ", false);
    platform::SetBackgroundColor(0);
    SetForegroundColor(7);
    PrintText("", true);
    platform::SetCursorVisible(true);
    for (;;)
        platform::WaitForKey();
}

void Keys() {
    const std::string log = Arg(2), hold = Arg(3);
    std::FILE* out = std::fopen(log.c_str(), "w");
    if (!out)
        return;
    if (!hold.empty())
        while (!std::filesystem::exists(hold))
            Sleep(10);
    for (;;) {
        const std::string entry = platform::PollKey();
        if (entry.empty()) {
            Sleep(5);
            continue;
        }
        for (std::size_t i = 0; i < entry.size(); ++i)
            std::fprintf(out, "%s%02x", i ? " " : "", static_cast<unsigned char>(entry[i]));
        std::fprintf(out, "\n");
        std::fflush(out);
    }
}

void ClipRead() {
    const std::string out = Arg(2), go = Arg(3);
    for (;;) {
        if (std::filesystem::exists(go)) {
            std::filesystem::remove(go);
            WriteFile(out, platform::ReadClipboard());
            WriteFile(out + ".done", "");
        }
        Sleep(10);
    }
}

void ClipWrite() {
    const std::string in = Arg(2);
    platform::WriteClipboard(ReadFile(in));
    WriteFile(in + ".done", "");
    for (;;)
        platform::WaitForKey();
}

// The processor's own fault, also in a sanitizer build (whose check would come first).
__attribute__((no_sanitize("integer-divide-by-zero"))) void DivideByZero() {
    // Both operands unknown to the compiler, so that a real division instruction runs.
    volatile int one = 1, zero = 0;
    volatile int result = one / zero;
    (void)result;
}

void ProbeMain() {
    const std::string mode = Arg(1);
    platform::SetWindowCaption("QC probe " + mode);
    platform::OpenTextScreen(100, 40);
    if (mode == "screen")
        Screen();
    if (mode == "keys")
        Keys();
    if (mode == "clip-read")
        ClipRead();
    if (mode == "clip-write")
        ClipWrite();
    if (mode == "tone") {
        platform::PlayTune("V25O2L8C");
        // Long past the tone's quarter second, also on a busy machine whose sound thread is
        // slow to open the device.
        Sleep(1500);
        platform::CurrentBackend().EndProcess(0);
    }
    if (mode == "wait")
        for (;;)
            platform::WaitForKey();
    if (mode == "busy") {
        volatile unsigned long counter = 0;
        for (;;)
            counter = counter + 1;
    }
    if (mode == "fatal") {
        platform::TrapArithmeticFaults();
        DivideByZero();
    }
    if (mode == "cipher") {
        platform::SetGlobalErrorTrap(true);
        cipher::FillSharedTables();
        // The program thread's id, for a tracer that holds this thread alone.
        WriteFile(Arg(3) + ".tid", std::to_string(::gettid()));
        while (!std::filesystem::exists(Arg(3) + ".go"))
            Sleep(10);
        const int status =
            cipher::ProcessCypher("E", "Quite a long key for a test run", Arg(2), Arg(3));
        WriteFile(Arg(3) + ".status", std::to_string(status) + " " + cipher::ErrorMessage + "\n");
        for (;;)
            platform::WaitForKey();
    }
    std::fprintf(stderr, "probe: unknown mode %s\n", mode.c_str());
    platform::CurrentBackend().EndProcess(2);
}

}  // namespace

int main(int argc, char** argv) {
    gArgs.assign(argv, argv + argc);
    return platform::desktop::RunDesktopProgram(ProbeMain);
}

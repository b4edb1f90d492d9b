#include "console/console_main.h"

#include <cstdint>

#include "cipher/diagnostic_log.h"
#include "cipher/shared_state.h"
#include "console/banner.h"
#include "console/key_reader.h"
#include "console/palette.h"
#include "console/run_loop.h"
#include "console/shared_constants.h"
#include "fixed_values.h"
#include "platform/devices.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/program.h"
#include "platform/screen.h"

namespace console {

namespace {

// Only the build switches the diagnostic log on (QC_DEBUG_LOG); the shipped program has it off.
#ifdef QC_DEBUG_LOG
constexpr std::int16_t kDebugModeAtStartUp = -1;
#else
constexpr std::int16_t kDebugModeAtStartUp = 0;
#endif

// Every shared item with its plain initial value, as at program start.
void ResetSharedState() {
    cipher::ErrorMessage.clear();
    cipher::WarningMessage.clear();
    platform::ErrorNumber = 0;
    cipher::DebugMode = 0;
    cipher::BitValue.fill(0);
    cipher::OperatorNames.fill("");
    cipher::OperandNames.fill("");
    KeyInfo = KeyRecord{};
    ClearOneCharacterConstants();
}

// The first path wins whenever it exists, even if it then fails to load; a font that cannot be
// loaded leaves its error number behind and the built-in font in place.
void ChooseFont() {
    const char* path = nullptr;
    if (platform::IsExistingFile(fixed::kSystemFontPath)) {
        path = fixed::kSystemFontPath;
    } else if (platform::IsExistingFile(fixed::kLocalFontPath)) {
        path = fixed::kLocalFontPath;
    }
    if (path == nullptr) {
        return;
    }
    FontHandle = platform::LoadFontFile(path, fixed::kFontPixelHeight, "MONOSPACE");
    platform::UseFont(FontHandle);
}

}  // namespace

void ConsoleMain() {
    // Division by zero and exhausted memory end the program with a message, untrapped.
    platform::TrapArithmeticFaults();
    platform::TrapOutOfMemory();
    ResetSharedState();
    platform::SetWindowCaption(fixed::kTitle);
    platform::SetGlobalErrorTrap(true);
    platform::OpenTextScreen(fixed::kScreenColumns, fixed::kScreenRows);
    ChooseFont();
    SetOneCharacterConstants();
    cipher::FillSharedTables();
    cipher::DebugMode = kDebugModeAtStartUp;
    platform::ClearScreen();
    platform::SetForegroundColor(kTextColour);
    platform::SetCursorVisible(true);
    if (cipher::DebugMode != 0) {
        cipher::EmptyDiagnosticLog();
    }
    ShowBanner();
    RunLoop();
    platform::EndProgram();
}

}  // namespace console

// The dialogue: one request per cycle. Every prompt reads its answer through the line editor
// with the terminator set Enter + ESC; ESC at the mode prompt ends the loop, ESC at any later
// prompt abandons the request without further output.
#include "console/run_loop.h"

#include "cipher/diagnostic_log.h"
#include "cipher/error_text.h"
#include "cipher/process_cypher.h"
#include "cipher/shared_state.h"
#include "cipher/text_helpers.h"
#include "console/alert_tone.h"
#include "console/dialogue_state.h"
#include "console/line_edit.h"
#include "console/message_area.h"
#include "console/palette.h"
#include "console/shared_constants.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "platform/texts.h"

namespace console {

DialogueState Dialogue;

void ResetDialogue() {
    Dialogue = DialogueState{};
}

namespace {

constexpr double kSecondsPerDay = 86400;
constexpr int kTestFile = 1;  // the writability test shares the engine's file number
constexpr const char* kEncryptedExtension = ".quandrelle";
constexpr const char* kDecryptedExtension = ".decrypted";
constexpr const char* kEncryptedExtensionUpper = ".QUANDRELLE";

DialogueState& d = Dialogue;

void LineEnd() {
    platform::PrintText("", true);
}

void Print(const std::string& text) {
    platform::PrintText(text, false);
}

void PrintLine(const std::string& text) {
    platform::PrintText(text, true);
}

void Colour(int colour) {
    platform::SetForegroundColor(colour);
}

bool Abandoned() {
    return d.Terminator == EscapeChar;
}

// One prompt's answer, typed in the answer colour; the line is ended afterwards.
std::string Ask(const std::string& startText, const std::string& recallText, std::int16_t flags) {
    d.Terminator = CarriageReturn + EscapeChar;
    Colour(kAnswerColour);
    std::string answer = LineEdit(startText, recallText, d.Terminator, flags, 0);
    Colour(kTextColour);
    LineEnd();
    return answer;
}

std::string FirstNonBlank(const std::string& answer) {
    return platform::LeftPart(cipher::TrimSpaces(answer), 1);
}

// False when ESC left the mode prompt.
bool AskMode() {
    for (;;) {
        LineEnd();
        LineEnd();
        Print("Encrypt or Decrypt (");
        Colour(kChoiceColour);
        Print("E, D");
        Colour(kTextColour);
        Print(" | ");
        Colour(kDimColour);
        Print("ESC = Quit");
        Colour(kTextColour);
        Print("): ");
        d.Mode = FirstNonBlank(Ask("", "", kForceUpper));
        if (Abandoned())
            return false;
        if (d.Mode == "E" || d.Mode == "D")
            break;
        AlertTone();
    }
    const bool encrypt = d.Mode == "E";
    d.ActionWord = encrypt ? "Encrypting" : "Decrypting";
    d.DoneWord = encrypt ? "Encrypted" : "Decrypted";
    return true;
}

void AskKey() {
    do {
        LineEnd();
        Colour(kHintColour);
        PrintLine("     (non-blank, nominally 20 to 50 characters, SPACE and A-Z --");
        PrintLine("          all other characters will be ignored)");
        Colour(kTextColour);
        Print("Cypher Key: ");
        d.KeyIn = Ask("", d.PreviousCypherKey, kForceUpper);
        if (!Abandoned())
            d.PreviousCypherKey = d.KeyIn;
    } while (d.KeyIn.empty() && !Abandoned());
}

// Takes the data file with `extension` appended when that file exists; the recall text then
// follows the form that was found.
bool TakeWithExtension(const char* extension) {
    if (!platform::IsExistingFile(d.DataFile + extension))
        return false;
    d.DataFile += extension;
    d.PreviousDataFile = d.DataFile;
    return true;
}

// The name as typed, else (decrypting) with the encrypted extension, else with the decrypted one.
bool FindDataFile() {
    return platform::IsExistingFile(d.DataFile) ||
           (d.Mode == "D" && TakeWithExtension(kEncryptedExtension)) ||
           TakeWithExtension(kDecryptedExtension);
}

void AskDataFile() {
    d.FileOK = false;
    while (!d.FileOK && !Abandoned()) {
        LineEnd();
        Colour(kHintColour);
        PrintLine(
            "     (encrypted files default extension = '.quandrelle' and decrypted files = "
            "'.decrypted'");
        Colour(kTextColour);
        Print("Data file to encrypt or decrypt: ");
        d.DataFile = Ask("", d.PreviousDataFile, 0);
        if (Abandoned())
            break;
        d.PreviousDataFile = d.DataFile;
        d.FileOK = FindDataFile();
        if (!d.FileOK)
            PrintLine("File does not exist: " + d.DataFile);
    }
}

// Everything from the last "." of the whole name is the extension, so a dot in a folder name
// counts too: the encrypted extension in any case becomes the decrypted one, anything else
// the encrypted one.
std::string DefaultOutputName(const std::string& dataFile) {
    std::int64_t cut = cipher::LastPosition(dataFile, ".", 0);
    if (cut == 0)
        cut = static_cast<std::int64_t>(dataFile.size()) + 1;
    const std::string extension = platform::MidPart(dataFile, cut);
    const std::string stem = platform::LeftPart(dataFile, cut - 1);
    if (platform::TextEqual(platform::UpperCase(extension), kEncryptedExtensionUpper))
        return stem + kDecryptedExtension;
    return stem + kEncryptedExtension;
}

bool OverwriteAgreed() {
    LineEnd();
    Print("Output file exists, do you want to overwrite? ");
    d.OverwriteAnswer = FirstNonBlank(Ask("", "", kForceUpper));
    if (Abandoned())
        d.OverwriteAnswer = "N";
    return d.OverwriteAnswer == "Y";
}

// Creates the new file empty, so that a name that cannot be written is refused before the run.
bool CanCreate() {
    platform::ErrorNumber = 0;
    platform::OpenFile(kTestFile, d.OutFile, platform::FileMode::Output);
    if (platform::ErrorNumber == 0) {
        platform::CloseFile(kTestFile);
        return true;
    }
    LineEnd();
    PrintLine(cipher::ErrorText(platform::ErrorNumber, -1));
    return false;
}

void AskOutputFile() {
    d.FileOK = false;
    while (!d.FileOK && !Abandoned()) {
        LineEnd();
        Print("Output filename: ");
        d.OutFile = Ask(d.DefaultOutFile, d.PreviousOutFile, 0);
        if (Abandoned())
            break;
        d.PreviousOutFile = d.OutFile;
        d.FileOK = platform::IsExistingFile(d.OutFile) ? OverwriteAgreed() : CanCreate();
    }
}

void Process() {
    if (cipher::DebugMode != 0)
        cipher::WriteRunHeader(d.ActionWord);
    LineEnd();
    Print(d.ActionWord);
    Print(" file...");
    d.StartTime = platform::SecondsSinceMidnight();
    Colour(kErrorColour);  // the run's progress marks
    cipher::ProcessCypher(d.Mode, d.KeyIn, d.DataFile, d.OutFile);
    Colour(kTextColour);
    d.EndTime = platform::SecondsSinceMidnight();
    if (d.EndTime < d.StartTime)
        d.EndTime += kSecondsPerDay;
    d.ElapsedSeconds = d.EndTime - d.StartTime;
    LineEnd();
    LineEnd();
    PrintLine("File " + d.DoneWord + ".");
    Print("Processing time in seconds =");
    PrintLine(platform::RealText(d.ElapsedSeconds) + " ");
    LineEnd();
    if (cipher::DebugMode != 0)
        cipher::WriteRunTrailer(d.DoneWord, d.ElapsedSeconds);
}

}  // namespace

void RunLoop() {
    for (;;) {
        MessageArea();
        if (!AskMode())
            return;
        AskKey();
        AskDataFile();
        if (Abandoned())
            continue;
        d.DefaultOutFile = DefaultOutputName(d.DataFile);
        AskOutputFile();
        if (Abandoned())
            continue;
        Process();
    }
}

}  // namespace console

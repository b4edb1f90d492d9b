// The line editor keeps its whole state in one record, changes it in small steps, and draws the
// field through one routine, so what is on the screen always follows from the record.
//
// The field may hold FieldWidth + 1 typed characters: starting at ScreenWidth - FieldWidth - 1,
// the longest field ends in the column before the last, so drawing never wraps or scrolls.
#include "console/line_edit.h"

#include <algorithm>

#include "console/alert_tone.h"
#include "console/key_reader.h"
#include "console/palette.h"
#include "console/shared_constants.h"
#include "fixed_values.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/keys.h"
#include "platform/pc_codes.h"
#include "platform/screen.h"
#include "platform/texts.h"

namespace console {

namespace {

// Typing of any kind is remembered as this one key, so a run of typing is one undo step.
constexpr const char* kTypedKey = "KEYPRESS";
// A run of typing takes a fresh undo snapshot once it has grown by more than this.
constexpr std::size_t kUndoGrowth = 5;
// Shown for the characters that would move the cursor or end the line if printed.
constexpr char kUnprintableShown = '?';

namespace control = platform::control;

constexpr int kCopyCode = control::Ctrl('C');
constexpr int kPasteCode = control::Ctrl('V');
constexpr int kCutCode = control::Ctrl('X');
constexpr int kUndoCode = control::Ctrl('Z');
constexpr int kFirstPrintableCode = control::kSpace;

// Longest first: the first that fits the field is asked.
constexpr const char* kPasteQuestions[] = {"Accept large text paste (Y/N)?", "Accept (Y/N)?",
                                           "Accept?", "(Y/N)?"};
constexpr const char* kShortestQuestion = "?";

struct LineState {
    // Fixed for the call.
    std::string startText;
    std::string recallText;
    std::string terminators;        // TerminatorSet as it came in (made CarriageReturn when empty)
    int fieldColumn = 1;            // screen column of the field's first character
    int fieldWidth = 0;             // capacity; 0 or below in the last two columns
    int savedColour = kTextColour;  // the colour the answer is drawn in
    bool forceUpper = false;
    bool maskInput = false;
    bool stopWhenFull = false;
    // Changing.
    bool hintShown = false;  // the placeholder is on the screen
    std::string text;        // EditText
    std::size_t cursor = 0;  // CursorOffset: 0..text.size()
    std::string undo;        // the one level of undo
    std::string lastKey;     // the previous pass's key, for the undo rules
    std::string key;         // CurrentKey: this pass's key, possibly rewritten by its effect
};

std::string Code(int code) {
    return platform::CharFromCode(code);
}

std::size_t FieldCapacity(const LineState& s) {
    return s.fieldWidth > 0 ? static_cast<std::size_t>(s.fieldWidth) : 0;
}

// Start, recall and pasted texts stop at the field's width.
std::string CutToField(const LineState& s, const std::string& text) {
    return platform::LeftPart(text, s.fieldWidth);
}

// What the screen shows of a text: stars when masked; characters that the screen would take as
// cursor movement or a line end shown as a marker, so the field never leaves its row.
std::string Visible(const LineState& s, const std::string& text) {
    if (s.maskInput)
        return platform::RepeatChar(static_cast<std::int64_t>(text.size()), '*');
    std::string shown = text;
    for (char& c : shown) {
        const auto code = static_cast<unsigned char>(c);
        if (code == control::kLineFeed || code == control::kCarriageReturn ||
            code == control::kCursorRight || code == control::kCursorLeft)
            c = kUnprintableShown;
    }
    return shown;
}

void MoveTo(const LineState& s, std::size_t offset) {
    platform::SetCursorColumn(s.fieldColumn + static_cast<int>(offset));
}

// The one drawing routine: the text from the field's start, blanks over whatever of the earlier
// `erasedLength` characters the text no longer covers, and the cursor at its offset.
void DrawField(const LineState& s, std::size_t erasedLength) {
    MoveTo(s, 0);
    const std::string shown = Visible(s, s.text);
    platform::PrintText(shown, false);
    if (erasedLength > shown.size())
        platform::PrintText(
            platform::Spaces(static_cast<std::int64_t>(erasedLength - shown.size())), false);
    MoveTo(s, s.cursor);
}

void Blank(const LineState& s, std::size_t length) {
    MoveTo(s, 0);
    platform::PrintText(platform::Spaces(static_cast<std::int64_t>(length)), false);
    MoveTo(s, 0);
}

void ShowPlaceholder(LineState& s) {
    platform::SetForegroundColor(kDimColour);
    platform::PrintText(Visible(s, CutToField(s, s.startText)), false);
    platform::SetForegroundColor(s.savedColour);
    s.hintShown = true;
}

void ErasePlaceholder(LineState& s) {
    if (!s.hintShown)
        return;
    Blank(s, std::min(s.startText.size(), FieldCapacity(s)));
    s.hintShown = false;
}

// Replaces the whole text (recall, start text, undo) and puts the cursor at its end.
void ReplaceText(LineState& s, std::string text) {
    const std::size_t erased = s.text.size();
    s.text = std::move(text);
    s.cursor = s.text.size();
    DrawField(s, erased);
}

void Snapshot(LineState& s) {
    s.undo = s.text;
}

// Snapshot for a key whose repeats count as one step.
void SnapshotUnlessRepeated(LineState& s) {
    if (!s.text.empty() && s.lastKey != s.key)
        Snapshot(s);
}

void Recall(LineState& s) {
    if (!platform::TextEqual(s.text, s.startText) && s.lastKey != s.key)
        Snapshot(s);
    ReplaceText(s, CutToField(s, s.recallText));
}

void Restore(LineState& s) {
    SnapshotUnlessRepeated(s);
    ReplaceText(s, CutToField(s, s.startText));
}

void CursorLeft(LineState& s) {
    if (s.cursor > 0) {
        platform::PrintText(CursorLeftChar, false);
        --s.cursor;
    }
}

void CursorRight(LineState& s) {
    if (s.cursor < s.text.size()) {
        platform::PrintText(CursorRightChar, false);
        ++s.cursor;
    }
}

void Home(LineState& s) {
    s.cursor = 0;
    MoveTo(s, 0);
}

void End(LineState& s) {
    s.cursor = s.text.size();
    MoveTo(s, s.cursor);
}

void DeleteForward(LineState& s) {
    SnapshotUnlessRepeated(s);
    if (s.cursor < s.text.size()) {
        s.text.erase(s.cursor, 1);
        DrawField(s, s.text.size() + 1);
    }
}

void DeleteBack(LineState& s) {
    SnapshotUnlessRepeated(s);
    if (s.hintShown) {
        ErasePlaceholder(s);
        return;
    }
    if (s.cursor > 0) {
        s.text.erase(s.cursor - 1, 1);
        --s.cursor;
        DrawField(s, s.text.size() + 1);
    }
}

void Copy(const LineState& s) {
    // A masked field holds a secret: it never leaves the field in clear.
    if (s.maskInput)
        return;
    platform::WriteClipboard(s.hintShown ? s.startText : s.text);
}

void Cut(LineState& s) {
    SnapshotUnlessRepeated(s);
    if (s.hintShown)
        ErasePlaceholder(s);
    else
        Blank(s, s.text.size());
    s.text.clear();
    s.cursor = 0;
}

void Undo(LineState& s) {
    const std::size_t erased = s.text.size();
    Blank(s, erased);
    std::swap(s.text, s.undo);
    s.cursor = s.text.size();
    DrawField(s, 0);
}

void Type(LineState& s) {
    if ((!s.text.empty() && s.lastKey != kTypedKey) || s.text.size() > s.undo.size() + kUndoGrowth)
        Snapshot(s);
    ErasePlaceholder(s);
    // One more than the width: the last typed character stands before the last column.
    if (s.fieldWidth < 0 || s.text.size() > FieldCapacity(s)) {
        AlertTone();
        return;
    }
    s.text.insert(s.cursor, s.key);
    ++s.cursor;
    DrawField(s, 0);
    s.key = kTypedKey;
}

std::string PasteQuestion(const LineState& s) {
    for (const char* question : kPasteQuestions) {
        if (std::string(question).size() <= FieldCapacity(s))
            return question;
    }
    return kShortestQuestion;
}

// Asks before a paste that does not fit. Y takes the whole clipboard as the answer and ends the
// input; anything else leaves the field as it was, for a paste of what fits.
void AskLargePaste(LineState& s) {
    AlertTone();
    if (!s.text.empty())
        Blank(s, s.text.size());
    else
        MoveTo(s, 0);
    const std::string question = PasteQuestion(s);
    platform::SetForegroundColor(kErrorColour);
    platform::PrintText(question, false);
    const std::string answer = platform::UpperCase(platform::WaitForKey());
    platform::SetForegroundColor(s.savedColour);
    MoveTo(s, 0);
    platform::PrintText(platform::Spaces(static_cast<std::int64_t>(question.size())), false);
    if (answer == "Y") {
        // Taken as it is, unfiltered and uncut; the clipboard may have changed meanwhile.
        s.text = platform::ReadClipboard();
        s.key = platform::FindPosition(s.terminators, CarriageReturn) > 0
                    ? CarriageReturn
                    : platform::LeftPart(s.terminators, 1);
        return;
    }
    DrawField(s, s.text.size() + 1);
}

void PasteWhatFits(LineState& s) {
    std::string paste;
    for (char c : platform::ReadClipboard()) {
        if (static_cast<unsigned char>(c) >= kFirstPrintableCode)
            paste += c;
    }
    paste = platform::LeftPart(paste, static_cast<std::int64_t>(FieldCapacity(s) - s.text.size()));
    s.text.insert(s.cursor, paste);
    s.cursor += paste.size();
    DrawField(s, 0);
}

void Paste(LineState& s) {
    SnapshotUnlessRepeated(s);
    ErasePlaceholder(s);
    const std::size_t clipboardLength = platform::ReadClipboard().size();
    if (!s.stopWhenFull &&
        static_cast<std::int64_t>(s.text.size() + clipboardLength) > s.fieldWidth) {
        AskLargePaste(s);
    }
    if (s.key != Code(kPasteCode))
        return;
    if (s.text.size() < FieldCapacity(s))
        PasteWhatFits(s);
    else
        AlertTone();
}

void HandleNamedKey(LineState& s) {
    if (s.key.empty())
        return;
    ErasePlaceholder(s);
    if (s.key == "ArrowUp")
        Recall(s);
    else if (s.key == "ArrowDown")
        Restore(s);
    else if (s.key == "ArrowLeft")
        CursorLeft(s);
    else if (s.key == "ArrowRight")
        CursorRight(s);
    else if (s.key == "Home")
        Home(s);
    else if (s.key == "End")
        End(s);
    else if (s.key == "Delete")
        DeleteForward(s);
}

void HandleOneByteKey(LineState& s) {
    const int code = platform::CodeOfChar(s.key);
    if (s.key == BackspaceChar)
        DeleteBack(s);
    else if (code == kCopyCode)
        Copy(s);
    else if (code == kPasteCode)
        Paste(s);
    else if (code == kCutCode)
        Cut(s);
    else if (code == kUndoCode)
        Undo(s);
    else if (KeyInfo.Ascii >= kFirstPrintableCode)
        Type(s);

    // With a full field ending the input, Enter takes the placeholder as the answer.
    if (s.stopWhenFull && s.hintShown && s.key == CarriageReturn) {
        s.hintShown = false;
        s.text = CutToField(s, s.startText);
        s.cursor = s.text.size();
        DrawField(s, 0);
    }
}

bool FieldFull(const LineState& s) {
    return s.stopWhenFull && s.fieldWidth >= 0 &&
           s.text.size() == static_cast<std::size_t>(s.fieldWidth);
}

bool InputEnds(const LineState& s) {
    return (!s.key.empty() && platform::FindPosition(s.terminators, s.key) > 0) || FieldFull(s);
}

void PollOnce(LineState& s) {
    s.key = ReadKey();
    if (s.forceUpper)
        s.key = platform::UpperCase(s.key);
    if (s.key.empty()) {
        s.key = platform::TrimRight(KeyInfo.KeyName);
        HandleNamedKey(s);
    } else {
        HandleOneByteKey(s);
    }
    platform::LimitRate(fixed::kPollsPerSecond);
    if (!s.key.empty())
        s.lastKey = s.key;
}

LineState SetUp(const std::string& startText, const std::string& recallText,
                const std::string& terminators, std::int16_t flags, std::int16_t maxLength) {
    LineState s;
    s.startText = startText;
    s.recallText = recallText;
    s.terminators = terminators;
    s.forceUpper = (flags & kForceUpper) != 0;
    s.maskInput = (flags & kMaskInput) != 0;
    s.stopWhenFull = (flags & kStopWhenFull) != 0;
    s.fieldColumn = platform::CursorColumn();
    s.savedColour = platform::ForegroundColor();
    s.fieldWidth = platform::ScreenWidth() - s.fieldColumn - 1;
    if (maxLength > 0 && s.fieldWidth > maxLength)
        s.fieldWidth = maxLength;
    if (maxLength <= 0)
        s.stopWhenFull = false;
    if (s.terminators.empty() && !s.stopWhenFull)
        s.terminators = CarriageReturn;
    if ((flags & kShowHint) != 0) {
        ShowPlaceholder(s);
    } else {
        s.text = CutToField(s, startText);
        platform::PrintText(Visible(s, s.text), false);
    }
    s.cursor = s.text.size();
    return s;
}

}  // namespace

std::string LineEdit(const std::string& StartText, const std::string& RecallText,
                     std::string& TerminatorSet, std::int16_t EditFlags, std::int16_t MaxLength) {
    LineState s = SetUp(StartText, RecallText, TerminatorSet, EditFlags, MaxLength);
    do {
        PollOnce(s);
    } while (!InputEnds(s));
    ErasePlaceholder(s);
    if (FieldFull(s))
        s.key = kFullFieldTerminator;
    TerminatorSet = s.key;
    return s.text;
}

}  // namespace console

/*
 * Turns an error number into one line of text: a short name, optionally preceded by "Err #" and
 * the number, then a longer explanation in parentheses. The texts come from a fixed table that is
 * scanned row by row. A number with no row still gets a line, with a generic short text that
 * carries the number and a generic explanation.
 */
#include "cipher/error_text.h"

#include "platform/numbers.h"
#include "platform/texts.h"

namespace cipher {

namespace {

// One table row: an error number with its short name and its explanation. Both pointers point at
// string literals in the table, so a row owns nothing and the table can be constexpr.
struct ErrorRow {
    // The lookup key. Each number appears in one row only, so stopping at the first match loses
    // nothing.
    std::int16_t number;
    const char* shortText;
    const char* longText;
};

// The numbers rise but have gaps (15, 21 to 23, 77 to 96 and others). A number in a gap gets the
// unknown-error texts. The scan does not rely on the order, so a row added anywhere is still
// found.
constexpr ErrorRow kErrorRows[] = {
    {1, "NEXT without FOR", "A NEXT statement has no FOR statement before it that it could close."},
    {2, "Syntax error", "A statement is not written in a form the language accepts."},
    {3, "RETURN without GOSUB", "A RETURN was reached without a GOSUB that had called it."},
    {4, "Out of DATA", "A READ statement found no DATA items left to read."},
    {5, "Illegal function call",
     "A parameter passed does not match the function type or exceeds certain function "
     "limitations. See Illegal Function."},
    {6, "Overflow", "A result is too large for the type that has to hold it."},
    {7, "Out of memory", "There is not enough memory left for the program or its data."},
    {8, "Label not defined", "A line label or line number that is referred to does not exist."},
    {9, "Subscript out of range", "An array element was used outside the bounds of its array."},
    {10, "Duplicate definition", "An array or a name was defined a second time."},
    {11, "Division by zero", "A number was divided by zero."},
    {12, "Illegal in direct mode", "This statement can only be used inside a program."},
    {13, "Type mismatch", "A value does not have the type that the operation needs."},
    {14, "Out of string space", "There is no room left for more text data."},
    {16, "String formula too complex",
     "A text expression is too long or nested too deeply to be evaluated."},
    {17, "Cannot continue", "The program cannot be resumed from the point where it stopped."},
    {18, "Function not defined", "A function was used before it was defined."},
    {19, "No RESUME", "An error handler came to its end without a RESUME statement."},
    {20, "RESUME without error", "A RESUME statement was reached while no error was pending."},
    {24, "Device timeout", "A device did not answer within the time allowed."},
    {25, "Device fault", "A device reported a hardware failure."},
    {26, "FOR without NEXT", "A FOR statement has no NEXT statement that closes it."},
    {27, "Out of paper", "The printer has run out of paper or is switched off."},
    {29, "WHILE without WEND", "A WHILE statement has no WEND statement that closes it."},
    {30, "WEND without WHILE", "A WEND statement has no WHILE statement before it."},
    {33, "Duplicate label", "The same line label is defined more than once."},
    {35, "Subprogram not defined", "A subprogram that is called does not exist in the program."},
    {37, "Argument-count mismatch", "A procedure was called with the wrong number of arguments."},
    {38, "Array not defined", "An array was used before it was dimensioned."},
    {40, "Variable required", "A variable must stand where a constant or expression was given."},
    {50, "FIELD overflow", "The fields defined for a record are longer than the record itself."},
    {51, "Internal error", "The runtime has met a fault of its own."},
    {52, "Bad file name or number",
     "The filename must follow the rules for filenames in the OS and filenumbers must be between "
     "1 and 255 and refer to a currently open file."},
    {53, "File not found", "File not in current directory or path given."},
    {54, "Bad file mode", "File access mode does not match file procedure."},
    {55, "File already open", "CLOSE a file to open it in a different mode."},
    {56, "FIELD statement active",
     "A record laid out by FIELD cannot be read or written this way."},
    {57, "Device I/O error", "Reading from or writing to a device failed."},
    {58, "File already exists", "A file with the new name is already present."},
    {59, "Bad record length", "The record length does not match the one the file was opened with."},
    {61, "Disk full", "There is no free space left on the disk."},
    {62, "Input past end of file", "A read went beyond the end of the file."},
    {63, "Bad record number", "A record number is zero, negative or too large."},
    {64, "Bad file name", "File name contains illegal characters or exceeds 12 characters."},
    {67, "Too many files", "The limit on open files or on entries in a folder has been reached."},
    {68, "Device unavailable", "Device is busy or not connected."},
    {69, "Communication-buffer overflow.",
     "The communications buffer received more data than it can hold."},
    {70, "Permission denied",
     "A file or port is in use on a network, blocked, read only or locked."},
    {71, "Disk not ready", "The drive holds no disk or its door is open."},
    {72, "Disk-media error", "The disk surface is damaged or the disk is not formatted."},
    {73, "Feature unavailable", "The operation is not supported on this system."},
    {74, "Rename across disks", "A file cannot be renamed onto a different drive."},
    {75, "Path/File access error", "File or path cannot be accessed."},
    {76, "Path not found", "Path is not accessable."},
    {97, "(No error message -- Err #97 = User Defined Error)",
     "An error raised by the program itself carries no message of its own."},
    {258, "Invalid handle", "Zero or bad handle values cannot be used."},
};

}  // namespace

// For a number with no row, such as 15 with withNumber 0, the result is "Unknown Error #" and
// IntegerText(15), then " (An unknown error has occurred.)". With withNumber 1 the same line also
// gets the "Err #15: " prefix, so the number appears twice.
std::string ErrorText(std::int16_t number, std::int16_t withNumber) {
    // The defaults are set first, so a failed scan leaves them as they are. The number is used
    // here as IntegerText gives it, without the TrimLeft that the prefix below applies.
    std::string shortText = "Unknown Error #" + platform::IntegerText(number);
    std::string longText = "An unknown error has occurred.";
    // A linear scan of about sixty rows. It runs only when an error is reported, so its cost does
    // not matter.
    for (const ErrorRow& row : kErrorRows) {
        if (row.number == number) {
            shortText = row.shortText;
            longText = row.longText;
            break;
        }
    }
    // Any nonzero value turns the prefix on, a negative one included; the parameter works as a
    // flag and its size plays no part.
    if (withNumber != 0) {
        // The prefix uses the number that was passed in, not the row's, and is trimmed on the left
        // so that "#" sits right against the digits.
        shortText = "Err #" + platform::TrimLeft(platform::IntegerText(number)) + ": " + shortText;
    }
    // The explanation is always added, in parentheses after one blank, whether or not a row was
    // found.
    return shortText + " (" + longText + ")";
}

}  // namespace cipher

/*
 * Pins the text ErrorText gives for a 16-bit error number: a short name, then one explanatory
 * sentence in parentheses, with "Err #n: " in front when the second argument is nonzero. The
 * Examples test checks whole strings for a sample that includes both signs of that flag and some
 * unknown numbers. The later tests check the file errors' long texts word for word and every short
 * text of the table. They also check that every other int16 value falls back to the unknown text.
 * The tests share only kUnknown and need no setup or order.
 */
#include "cipher/error_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace cipher {
namespace {

// The sentence every unknown number carries in its parentheses; ShortTexts also requires each
// known number's sentence to differ from it.
const char kUnknown[] = "An unknown error has occurred.";

TEST(ErrorText, Examples) {
    // withNumber goes straight to ErrorText's second argument; in the cases below both -1 and 1
    // add the "Err #n: " prefix and 0 leaves it off.
    struct Case {
        std::int16_t number, withNumber;
        std::string want;
    };
    // Unknown numbers print their own value after "Unknown Error #", with a space before
    // non-negative values and none before negative ones: 99 gives "# 99", -5 gives "#-5". Both
    // ends of the int16 range are included.
    const Case cases[] = {
        {53, -1, "Err #53: File not found (File not in current directory or path given.)"},
        {53, 0, "File not found (File not in current directory or path given.)"},
        {53, 1, "Err #53: File not found (File not in current directory or path given.)"},
        {70, -1,
         "Err #70: Permission denied (A file or port is in use on a network, blocked, read only "
         "or locked.)"},
        {0, -1, "Err #0: Unknown Error # 0 (An unknown error has occurred.)"},
        {99, 0, "Unknown Error # 99 (An unknown error has occurred.)"},
        {-5, -1, "Err #-5: Unknown Error #-5 (An unknown error has occurred.)"},
        {32767, 0, "Unknown Error # 32767 (An unknown error has occurred.)"},
        {-32768, 0, "Unknown Error #-32768 (An unknown error has occurred.)"},
        {76, -1, "Err #76: Path not found (Path is not accessable.)"},
        {258, -1, "Err #258: Invalid handle (Zero or bad handle values cannot be used.)"},
        {64, 0, "Bad file name (File name contains illegal characters or exceeds 12 characters.)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorText(c.number, c.withNumber), c.want);

    // rfind(prefix, 0) returns 0 only when the text begins with prefix, so these two checks fix
    // only the start: 69's short text ends in its own period before " (", and 97's short text is
    // itself in parentheses.
    EXPECT_EQ(ErrorText(69, 0).rfind("Communication-buffer overflow. (", 0), 0U);
    EXPECT_EQ(ErrorText(97, -1).rfind("Err #97: (No error message -- Err #97 = User Defined "
                                      "Error) (",
                                      0),
              0U);
}

// The errors that file operations can give reach the user, so their long texts stand word for word.
TEST(ErrorText, LongTextsOfTheFileErrors) {
    struct Row {
        std::int16_t number;
        const char* text;
    };
    const Row rows[] = {
        {5,
         "Illegal function call (A parameter passed does not match the function type or exceeds "
         "certain function limitations. See Illegal Function.)"},
        {52,
         "Bad file name or number (The filename must follow the rules for filenames in the OS and "
         "filenumbers must be between 1 and 255 and refer to a currently open file.)"},
        {53, "File not found (File not in current directory or path given.)"},
        {54, "Bad file mode (File access mode does not match file procedure.)"},
        {55, "File already open (CLOSE a file to open it in a different mode.)"},
        {64, "Bad file name (File name contains illegal characters or exceeds 12 characters.)"},
        {68, "Device unavailable (Device is busy or not connected.)"},
        {70,
         "Permission denied (A file or port is in use on a network, blocked, read only or "
         "locked.)"},
        {75, "Path/File access error (File or path cannot be accessed.)"},
        {76, "Path not found (Path is not accessable.)"},
        {258, "Invalid handle (Zero or bad handle values cannot be used.)"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ErrorText(r.number, 0), r.text);
}

// Every short text of the table, exactly.
TEST(ErrorText, ShortTexts) {
    struct Row {
        std::int16_t number;
        const char* text;
    };
    const Row rows[] = {
        {1, "NEXT without FOR"},
        {2, "Syntax error"},
        {3, "RETURN without GOSUB"},
        {4, "Out of DATA"},
        {5, "Illegal function call"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {8, "Label not defined"},
        {9, "Subscript out of range"},
        {10, "Duplicate definition"},
        {11, "Division by zero"},
        {12, "Illegal in direct mode"},
        {13, "Type mismatch"},
        {14, "Out of string space"},
        {16, "String formula too complex"},
        {17, "Cannot continue"},
        {18, "Function not defined"},
        {19, "No RESUME"},
        {20, "RESUME without error"},
        {24, "Device timeout"},
        {25, "Device fault"},
        {26, "FOR without NEXT"},
        {27, "Out of paper"},
        {29, "WHILE without WEND"},
        {30, "WEND without WHILE"},
        {33, "Duplicate label"},
        {35, "Subprogram not defined"},
        {37, "Argument-count mismatch"},
        {38, "Array not defined"},
        {40, "Variable required"},
        {50, "FIELD overflow"},
        {51, "Internal error"},
        {52, "Bad file name or number"},
        {53, "File not found"},
        {54, "Bad file mode"},
        {55, "File already open"},
        {56, "FIELD statement active"},
        {57, "Device I/O error"},
        {58, "File already exists"},
        {59, "Bad record length"},
        {61, "Disk full"},
        {62, "Input past end of file"},
        {63, "Bad record number"},
        {64, "Bad file name"},
        {67, "Too many files"},
        {68, "Device unavailable"},
        {69, "Communication-buffer overflow."},
        {70, "Permission denied"},
        {71, "Disk not ready"},
        {72, "Disk-media error"},
        {73, "Feature unavailable"},
        {74, "Rename across disks"},
        {75, "Path/File access error"},
        {76, "Path not found"},
        {97, "(No error message -- Err #97 = User Defined Error)"},
        {258, "Invalid handle"},
    };
    // Collects the table's numbers so that the sweep over all int16 values below can skip them.
    std::set<std::int16_t> known;
    for (const Row& r : rows) {
        known.insert(r.number);
        const std::string text = ErrorText(r.number, 0);
        const std::string prefix = std::string(r.text) + " (";
        // Streaming the whole returned text makes a failure show what ErrorText actually gave.
        EXPECT_EQ(text.rfind(prefix, 0), 0U) << text;
        // One plain sentence of its own in the parentheses.
        const std::string longText = text.substr(prefix.size(), text.size() - prefix.size() - 1);
        // The substr above takes what lies between the prefix and the last character. For 53 the
        // prefix "File not found (" is 16 characters, so longText is the text minus those 16 and
        // the final ')'.
        EXPECT_EQ(text.back(), ')');
        EXPECT_GT(longText.size(), 10U) << r.number;
        EXPECT_EQ(longText.back(), '.') << r.number;
        EXPECT_NE(longText, kUnknown) << r.number;
    }
    // Every other number is unknown.
    for (int n = INT16_MIN; n <= INT16_MAX; ++n) {
        // n runs as int so the loop can reach INT16_MAX without wrapping; the cast back gives each
        // of the 65536 int16 values once.
        const auto number = static_cast<std::int16_t>(n);
        if (known.count(number) != 0)
            continue;
        const std::string text = ErrorText(number, 0);
        // ASSERT stops at the first failing number instead of reporting thousands of them.
        ASSERT_EQ(text.rfind("Unknown Error #", 0), 0U) << n;
        ASSERT_NE(text.find(kUnknown), std::string::npos) << n;
    }
}

TEST(ErrorText, LongTextsAreOneLine) {
    // 0 to 300 covers every known number, 258 included, with the prefix added; neither '\r' nor
    // '\n' may appear anywhere.
    for (int n = 0; n <= 300; ++n) {
        const std::string text = ErrorText(static_cast<std::int16_t>(n), -1);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << n;
    }
}

}  // namespace
}  // namespace cipher

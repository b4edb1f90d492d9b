// The records of the log, item by item, against text written out by hand for small requests.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cipher/diagnostic_log.h"
#include "cipher/operations_list.h"
#include "cipher/process_cypher.h"
#include "cipher/processing_run.h"
#include "cipher/shared_state.h"
#include "expected_records.h"
#include "log_fixture.h"
#include "platform/files.h"
#include "support/test_data.h"

namespace {

namespace fs = std::filesystem;
using logtest::Lines;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The scripted clock stands at 12:00:00 on 15 January 2026.
const std::string kEncryptingHeader = Lines(
    {"", "Encrypting file...", "01-15-2026 12:00:00 ----------------------------------------"});
// Built like the encrypting header, from the word passed to WriteRunHeader: an empty line, the
// word with "file...", then the scripted date and time and a rule of 40 dashes. The leading empty
// line is what parts one request from the text before it in the log.
const std::string kDecryptingHeader = Lines(
    {"", "Decrypting file...", "01-15-2026 12:00:00 ----------------------------------------"});
// The trailer prints the seconds given to WriteRunTrailer with no leading zero and a trailing
// blank. The 0.25 used by Request and TracedRun becomes ".25 ", while 1.5 and 0 become "1.5 " and
// "0 " in the append test below.
const std::string kEncryptedTrailer =
    Lines({"", "File Encrypted.", "Processing time in seconds = .25 "});
// Same form as the encrypted trailer, built from the word "Decrypted" that Request passes for mode
// "D".
const std::string kDecryptedTrailer =
    Lines({"", "File Decrypted.", "Processing time in seconds = .25 "});

// Each test starts in the fixture's own empty working folder, with the shared tables filled and
// DebugMode at -1. The log is therefore on, and Log() reads only what this test wrote.
class LogRecordsTest : public logtest::LogFixture {
  protected:
    // One request between its run header and trailer, as the run loop makes it.
    std::int16_t Request(const std::string& mode, const std::string& key, const std::string& data) {
        // Rewritten on every call, so a second Request in one test reads only its own data; the
        // output name stays "out.bin" for every request.
        WriteFile("data.bin", data);
        // Only the exact mode "D" picks the decrypting words. Any other mode, such as "E", gets
        // the encrypting header and trailer, while ProcessCypher still receives the mode
        // unchanged.
        const bool decrypt = mode == "D";
        // The header has to come first: it opens the log as file 9. ProcessCypher's records
        // written while that file is closed are dropped, as the unheaded request in the effects
        // tests shows.
        cipher::WriteRunHeader(decrypt ? "Decrypting" : "Encrypting");
        const std::int16_t status = cipher::ProcessCypher(mode, key, "data.bin", "out.bin");
        // Written whatever the status, so even a refused key leaves a header and trailer pair. The
        // trailer closes file 9 again, and the fixed 0.25 keeps the trailer text constant.
        cipher::WriteRunTrailer(decrypt ? "Decrypted" : "Encrypted", 0.25);
        // -1 for a request that wrote its output, 0 for one that stopped. The tests below expect 0
        // for a refused key, a missing data file or an output that could not be made.
        return status;
    }

    // One processing run traced into the log, with its own header and trailer.
    static std::vector<std::uint8_t> TracedRun(const cipher::OperationEntry& entry,
                                               std::vector<std::uint8_t> data, bool decrypt,
                                               std::int16_t RunIndex) {
        // The header words are the encrypting ones even when `decrypt` is true. So the decrypting
        // trace in GroupsThatWrapAndShrinkWhenDecrypting still expects kEncryptingHeader and
        // kEncryptedTrailer.
        cipher::WriteRunHeader("Encrypting");
        // The run index given here is what the records print as "Processing Run # n...". It need
        // not match anything in `entry`, so 3 or 7 can be traced for a single entry.
        cipher::RunLogContext context{RunIndex};
        // Applies the one entry to `data` in place, switching operators to their partners when
        // `decrypt` is set, and calls TraceRunToLog with the context to write the records. Nothing
        // here writes KeyLen, the operations list or DataLen as ProcessCypher does, so the
        // expected text starts at the run's rule of equals signs.
        EXPECT_TRUE(cipher::ApplyProcessingRunReference(entry, data.data(),
                                                        static_cast<std::int32_t>(data.size()),
                                                        decrypt, cipher::TraceRunToLog, &context));
        // Closes file 9, so each traced run leaves the log closed just as a whole request does.
        cipher::WriteRunTrailer("Encrypted", 0.25);
        // `data` was taken by value, so the caller gets the changed bytes while its own list stays
        // as it was.
        return data;
    }
};

// Two header and trailer pairs are written after text already in the file. Nothing is emptied;
// each pair is appended in turn.
TEST_F(LogRecordsTest, HeaderAndTrailerAppendToTheFileAndCloseIt) {
    // This line must stay first, showing that the header opens the log for appending rather than
    // rewriting it.
    WriteFile(logtest::kLogName, "earlier request\r\n");
    cipher::WriteRunHeader("Decrypting");
    // 1.5 seconds is printed as "1.5 ".
    cipher::WriteRunTrailer("Decrypted", 1.5);
    cipher::WriteRunHeader("Encrypting");
    // Zero seconds is printed as a bare "0 ".
    cipher::WriteRunTrailer("Encrypted", 0);
    // Both pairs carry the same time of day because the scripted clock does not move between these
    // calls.
    EXPECT_EQ(Log(), Lines({"earlier request", "", "Decrypting file...",
                            "01-15-2026 12:00:00 ----------------------------------------", "",
                            "File Decrypted.", "Processing time in seconds = 1.5 ", "",
                            "Encrypting file...",
                            "01-15-2026 12:00:00 ----------------------------------------", "",
                            "File Encrypted.", "Processing time in seconds = 0 "}));
    // Closed after the trailer: the number is free again.
    platform::OpenFile(9, "other", platform::FileMode::Output);
    // ErrorNumber staying 0 is what shows that number 9 was free when OpenFile ran after the
    // trailer.
    EXPECT_EQ(platform::ErrorNumber, 0);
    // Releases number 9 again; the file "other" stays behind in the fixture's own folder.
    platform::CloseFile(9);
}

// The smallest full request: one key character and one data byte. Its whole record text, with the
// numbers traced, is kept in expected_records.h.
TEST_F(LogRecordsTest, OneByteRequestWithAOneCharacterKey) {
    // ASSERT rather than EXPECT, so a failed request stops the test before the byte and log
    // comparisons; -1 means the output was written.
    ASSERT_EQ(Request("E", "A", "\x96"), -1);
    // The same byte as the records' "** Result    = 105", since 105 is 0x69.
    EXPECT_EQ(ReadFile("out.bin"), "\x69");
    // The records sit in one piece between the header and trailer: the title, KeyLen, the
    // operations list, DataLen, the direction line and then the run.
    EXPECT_EQ(Log(), kEncryptingHeader + logtest::kKeyAOneByteRecords + kEncryptedTrailer);
}

// Every record of the run still reaches the log although the output then fails, so the records are
// all written before the output file is dealt with.
TEST_F(LogRecordsTest, AFailedOutputComesAfterEveryRecord) {
    // The same single byte as the successful request, so its records can be compared with
    // kKeyAOneByteRecords.
    WriteFile("data.bin", "\x96");
    cipher::WriteRunHeader("Encrypting");
    // The folder "missing" is never made in the fixture's folder, so the output cannot be made
    // there, and the status is 0.
    EXPECT_EQ(cipher::ProcessCypher("E", "A", "data.bin", "missing/out.bin"), 0);
    cipher::WriteRunTrailer("Encrypted", 0.25);
    // The failure is reported only through ErrorMessage, whose text starts with the erase step's
    // message.
    EXPECT_TRUE(cipher::ErrorMessage.starts_with("Error erasing cryption output file"));
    // The log is identical to the successful one-byte log, trailer included: a failed output adds
    // no record of its own.
    EXPECT_EQ(Log(), kEncryptingHeader + logtest::kKeyAOneByteRecords + kEncryptedTrailer);
}

TEST_F(LogRecordsTest, DecryptingRunsCountDownWithThePartnerOperators) {
    // Key "AB": entry 0 is (6, 5, 65 131 196 6, 41), entry 1 (0, 6, 72 137 203 12, 0). Entry 1
    // runs first and its ADD becomes SUBTRACT: 150 - 12 = 138; then SWAP makes 138 into 168.
    ASSERT_EQ(Request("D", "AB", "\x96"), -1);
    // 168 is 0xA8, the last run's result, and the output holds it.
    EXPECT_EQ(ReadFile("out.bin"), "\xA8");
    // The list still prints entries in key order, 0 then 1, while "Decrypting (1,-1)" gives the
    // first run and the step. The runs go from 1 down to 0, each feeding its result to the next,
    // so run 0's data bytes are run 1's 138. Each OpValue is its four bytes read high byte first:
    // 72, 137, 203, 12 is 1216989964. Here a selector that falls to BYTE takes the last byte as
    // operand, 12 and then 6.
    EXPECT_EQ(Log(), kDecryptingHeader +
                         Lines({
                             "** Quandrelle Cypher processing run debug data.",
                             "",
                             "KeyLen = 2",
                             "* Operations Processing List",
                             "",
                             "Operator, Operand Selector, Operand Value, Data "
                             "Offset, Proc-Dir",
                             "",
                             "0:   6,  5,  1099154438;  41;  1",
                             "1:   0,  6,  1216989964;  0;  1",
                             "",
                             "DataLen = 1",
                             "",
                             "Decrypting (1,-1)",
                             "",
                             "",
                             "========================================",
                             "",
                             "",
                             "Processing Run # 1...",
                             "   KeyOperator    = 0  (ADD)",
                             "   KeyOperand     = 6  (UNSIGNED LONG)",
                             "   OpValue        = 1216989964",
                             "      Bytes       = 72, 137, 203, 12",
                             "      Hex         = 48 89 CB 0C",
                             "      Binary      = 01001000 10001001  11001011 "
                             "00001100",
                             "   DatasetOffset  = 0",
                             "   Direction      = 1",
                             "   DataIdx        = 0",
                             "",
                             "----------------------------------------",
                             "",
                             "",
                             "Orig Opand = 6  (UNSIGNED LONG)",
                             "Opand      = 3  (BYTE)  ~~~",
                             "DataIdx = 0",
                             "DataCnt = 1",
                             "Bytes   = 150,150,150,150",
                             "Hex     = 96 96 96 96",
                             "Binary  = 10010110 10010110  10010110 10010110",
                             "DataSize             = 1",
                             "BitShiftMask         = 7",
                             "DataValueMask        = 0x000000FF",
                             " OperandValue        = 12",
                             " OperandValueUns     = 12",
                             "   OperandValue2     = *",
                             "   OperandValueUns2  = *",
                             " OperandData         = 150",
                             " OperandDataUns      = 150",
                             "   OperandData2      = *",
                             "   OperandDataUns2   = *",
                             "Orig Oper = 0  (ADD)",
                             "Oper      = 2  (SUBTRACT)",
                             "** Result    = 138",
                             "     Result2 = *",
                             "  Bytes      = 138, 138, 138, 138",
                             "  Hex        = 8A 8A 8A 8A",
                             "  Binary     = 10001010 10001010  10001010 10001010",
                             "      BitsToShift  = *",
                             "      DataMask     = *",
                             "      UpperValue   = *",
                             "      LowerValue   = *",
                             "",
                             "========================================",
                             "",
                             "",
                             "Processing Run # 0...",
                             "   KeyOperator    = 6  (SWAP)",
                             "   KeyOperand     = 5  (SIGNED WORD)",
                             "   OpValue        = 1099154438",
                             "      Bytes       = 65, 131, 196, 6",
                             "      Hex         = 41 83 C4 06",
                             "      Binary      = 01000001 10000011  11000100 "
                             "00000110",
                             "   DatasetOffset  = 41",
                             "   Direction      = 1",
                             "   DataIdx        = 0",
                             "",
                             "----------------------------------------",
                             "",
                             "",
                             "Orig Opand = 5  (SIGNED WORD)",
                             "Opand      = 3  (BYTE)  ~~~",
                             "DataIdx = 0",
                             "DataCnt = 1",
                             "Bytes   = 138,138,138,138",
                             "Hex     = 8A 8A 8A 8A",
                             "Binary  = 10001010 10001010  10001010 10001010",
                             "DataSize             = 1",
                             "BitShiftMask         = 7",
                             "DataValueMask        = 0x000000FF",
                             " OperandValue        = 6",
                             " OperandValueUns     = 6",
                             "   OperandValue2     = *",
                             "   OperandValueUns2  = *",
                             " OperandData         = 138",
                             " OperandDataUns      = 138",
                             "   OperandData2      = *",
                             "   OperandDataUns2   = *",
                             "Orig Oper = 6  (SWAP)",
                             "Oper      = 6  (SWAP)",
                             "** Result    = 168",
                             "     Result2 = *",
                             "  Bytes      = 168, 168, 168, 168",
                             "  Hex        = A8 A8 A8 A8",
                             "  Binary     = 10101000 10101000  10101000 10101000",
                             "      BitsToShift  = *",
                             "      DataMask     = *",
                             "      UpperValue   = *",
                             "      LowerValue   = *",
                         }) +
                         kDecryptedTrailer);
}

// Three keys are refused before the operations list: all blanks, "12 ?!" and one of 101
// characters. Each gives status 0 and nothing between header and trailer.
TEST_F(LogRecordsTest, RequestsThatEndBeforeTheListWriteHeaderAndTrailerOnly) {
    const std::string keys[] = {"   ", "12 ?!", std::string(101, 'K')};
    for (const std::string& key : keys) {
        // The header appends, so the log is removed before each key to compare only that key's
        // pair.
        fs::remove(logtest::kLogName);
        EXPECT_EQ(Request("E", key, "data"), 0);
        // Streaming the key names which one failed.
        EXPECT_EQ(Log(), kEncryptingHeader + kEncryptedTrailer) << key;
    }
    // A missing data file is another way to stop early, tested here with the decrypting words.
    fs::remove(logtest::kLogName);
    cipher::WriteRunHeader("Decrypting");
    // "missing.bin" is never written, so the request stops with 0 before any record.
    EXPECT_EQ(cipher::ProcessCypher("D", "SOME KEY", "missing.bin", "out.bin"), 0);
    cipher::WriteRunTrailer("Decrypted", 0.25);
    EXPECT_EQ(Log(), kDecryptingHeader + kDecryptedTrailer);
}

// The entry's fields are operator, selector, OpValue, data offset and direction, as the
// KeyOperator, KeyOperand, OpValue, DatasetOffset and Direction records show.
TEST_F(LogRecordsTest, BothNybblesAndRotateLeftShowEveryValue) {
    // OpValue bytes 1, 2, 3, 4: the operand nybbles are 0 and 4, the data nybbles 9 and 6. The
    // count 0 becomes 1 for both nybbles: 1001 -> 0011, 0110 -> 1100; the last parts are the
    // low nybble's.
    const auto data = TracedRun({5, 2, 0x01020304, 0, 1}, {0x96}, false, 0);
    // 0x3C is the two results, 3 and 12, put back as the high and low nybble.
    EXPECT_EQ(data, std::vector<std::uint8_t>{0x3C});
    // No "~~~" follows the selector because BOTH UNYBBLES is kept. BitShiftMask 3 and
    // DataValueMask 0x0F fit a four-bit part, and DataMask, UpperValue and LowerValue are printed
    // in four binary digits to match.
    EXPECT_EQ(Log(), kEncryptingHeader +
                         Lines({
                             "",
                             "========================================",
                             "",
                             "",
                             "Processing Run # 0...",
                             "   KeyOperator    = 5  (ROTATE LEFT)",
                             "   KeyOperand     = 2  (BOTH UNYBBLES)",
                             "   OpValue        = 16909060",
                             "      Bytes       = 1, 2, 3, 4",
                             "      Hex         = 01 02 03 04",
                             "      Binary      = 00000001 00000010  00000011 "
                             "00000100",
                             "   DatasetOffset  = 0",
                             "   Direction      = 1",
                             "   DataIdx        = 0",
                             "",
                             "----------------------------------------",
                             "",
                             "",
                             "Orig Opand = 2  (BOTH UNYBBLES)",
                             "Opand      = 2  (BOTH UNYBBLES)  ",
                             "DataIdx = 0",
                             "DataCnt = 1",
                             "Bytes   = 150,150,150,150",
                             "Hex     = 96 96 96 96",
                             "Binary  = 10010110 10010110  10010110 10010110",
                             "DataSize             = 1",
                             "BitShiftMask         = 3",
                             "DataValueMask        = 0x0000000F",
                             " OperandValue        = 0",
                             " OperandValueUns     = 0",
                             "   OperandValue2     = 4",
                             "   OperandValueUns2  = 4",
                             " OperandData         = 9",
                             " OperandDataUns      = 9",
                             "   OperandData2      = 6",
                             "   OperandDataUns2   = 6",
                             "Orig Oper = 5  (ROTATE LEFT)",
                             "Oper      = 5  (ROTATE LEFT)",
                             "** Result    = 3",
                             "     Result2 = 12",
                             "  Bytes      = 60, 60, 60, 60",
                             "  Hex        = 3C 3C 3C 3C",
                             "  Binary     = 00111100 00111100  00111100 00111100",
                             "      BitsToShift  = 1",
                             "      DataMask     = 0111",
                             "      UpperValue   = 1100",
                             "      LowerValue   = 0000",
                         }) +
                         kEncryptedTrailer);
}

// ROTATE RIGHT by 1 on the long 0x80000001 (2147483649): the low 1 bit moves to the top and the
// top bit moves down one place, giving 0xC0000000, which is 3221225472.
TEST_F(LogRecordsTest, RotateRightOnALongShowsThirtyTwoDigits) {
    // Run index 3 appears in the run's title line, and the four data bytes form one long read high
    // byte first.
    const auto data = TracedRun({7, 6, 1, 0, 1}, {0x80, 0x00, 0x00, 0x01}, false, 3);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0xC0, 0x00, 0x00, 0x00}));
    // For a long, the masks and parts are printed in 32 binary digits. DataMask holds the one bit
    // shifted out, UpperValue is that bit moved to the top, and LowerValue is the rest shifted
    // down; their OR is the result.
    EXPECT_EQ(Log(), kEncryptingHeader +
                         Lines({
                             "",
                             "========================================",
                             "",
                             "",
                             "Processing Run # 3...",
                             "   KeyOperator    = 7  (ROTATE RIGHT)",
                             "   KeyOperand     = 6  (UNSIGNED LONG)",
                             "   OpValue        = 1",
                             "      Bytes       = 0, 0, 0, 1",
                             "      Hex         = 00 00 00 01",
                             "      Binary      = 00000000 00000000  00000000 "
                             "00000001",
                             "   DatasetOffset  = 0",
                             "   Direction      = 1",
                             "   DataIdx        = 0",
                             "",
                             "----------------------------------------",
                             "",
                             "",
                             "Orig Opand = 6  (UNSIGNED LONG)",
                             "Opand      = 6  (UNSIGNED LONG)  ",
                             "DataIdx = 0",
                             "DataCnt = 4",
                             "Bytes   = 128,0,0,1",
                             "Hex     = 80 00 00 01",
                             "Binary  = 10000000 00000000  00000000 00000001",
                             "DataSize             = 4",
                             "BitShiftMask         = 31",
                             "DataValueMask        = 0xFFFFFFFF",
                             " OperandValue        = 1",
                             " OperandValueUns     = 1",
                             "   OperandValue2     = *",
                             "   OperandValueUns2  = *",
                             " OperandData         = 2147483649",
                             " OperandDataUns      = 2147483649",
                             "   OperandData2      = *",
                             "   OperandDataUns2   = *",
                             "Orig Oper = 7  (ROTATE RIGHT)",
                             "Oper      = 7  (ROTATE RIGHT)",
                             "** Result    = 3221225472",
                             "     Result2 = *",
                             "  Bytes      = 192, 0, 0, 0",
                             "  Hex        = C0 00 00 00",
                             "  Binary     = 11000000 00000000  00000000 00000000",
                             "      BitsToShift  = 1",
                             "      DataMask     = "
                             "00000000000000000000000000000001",
                             "      UpperValue   = "
                             "10000000000000000000000000000000",
                             "      LowerValue   = "
                             "01000000000000000000000000000000",
                         }) +
                         kEncryptedTrailer);
}

// The entry is ADD on an unsigned word, with OpValue 5, offset 5 and direction 1, run with decrypt
// set, so ADD becomes SUBTRACT. The word 0xFF10 (65296) from positions 2 and 0, minus 5, is 65291,
// which is 0xFF0B.
TEST_F(LogRecordsTest, GroupsThatWrapAndShrinkWhenDecrypting) {
    // Three bytes from offset 5, so from position 2: a word of positions 2 and 0 (its data bytes
    // run on to 1 and 2 again), then one byte left for selector 5, which falls to BYTE.
    const auto data = TracedRun({0, 4, 5, 5, 1}, {0x10, 0x20, 0xFF}, true, 7);
    // Position 0 gets the word's low byte 0x0B, position 2 keeps 0xFF, and position 1's 0x20 is
    // complemented to 0xDF.
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0x0B, 0xDF, 0xFF}));
    // One run can log several groups: the rule of equals signs and the run details come once, then
    // each group's block follows its own dash rule. The second group's records show selector 5 and
    // COMPLEMENT, not the entry's 4 and ADD, and its bytes already hold the first group's 0x0B.
    EXPECT_EQ(Log(), kEncryptingHeader +
                         Lines({
                             "",
                             "========================================",
                             "",
                             "",
                             "Processing Run # 7...",
                             "   KeyOperator    = 0  (ADD)",
                             "   KeyOperand     = 4  (UNSIGNED WORD)",
                             "   OpValue        = 5",
                             "      Bytes       = 0, 0, 0, 5",
                             "      Hex         = 00 00 00 05",
                             "      Binary      = 00000000 00000000  00000000 "
                             "00000101",
                             "   DatasetOffset  = 5",
                             "   Direction      = 1",
                             "   DataIdx        = 2",
                             "",
                             "----------------------------------------",
                             "",
                             "",
                             "Orig Opand = 4  (UNSIGNED WORD)",
                             "Opand      = 4  (UNSIGNED WORD)  ",
                             "DataIdx = 2",
                             "DataCnt = 3",
                             "Bytes   = 255,16,32,255",
                             "Hex     = FF 10 20 FF",
                             "Binary  = 11111111 00010000  00100000 11111111",
                             "DataSize             = 2",
                             "BitShiftMask         = 15",
                             "DataValueMask        = 0x0000FFFF",
                             " OperandValue        = 5",
                             " OperandValueUns     = 5",
                             "   OperandValue2     = *",
                             "   OperandValueUns2  = *",
                             " OperandData         = 65296",
                             " OperandDataUns      = 65296",
                             "   OperandData2      = *",
                             "   OperandDataUns2   = *",
                             "Orig Oper = 0  (ADD)",
                             "Oper      = 2  (SUBTRACT)",
                             "** Result    = 65291",
                             "     Result2 = *",
                             "  Bytes      = 255, 11, 32, 255",
                             "  Hex        = FF 0B 20 FF",
                             "  Binary     = 11111111 00001011  00100000 11111111",
                             "      BitsToShift  = *",
                             "      DataMask     = *",
                             "      UpperValue   = *",
                             "      LowerValue   = *",
                             "",
                             "----------------------------------------",
                             "",
                             "",
                             "Orig Opand = 5  (SIGNED WORD)",
                             "Opand      = 3  (BYTE)  ~~~",
                             "DataIdx = 1",
                             "DataCnt = 1",
                             "Bytes   = 32,255,11,32",
                             "Hex     = 20 FF 0B 20",
                             "Binary  = 00100000 11111111  00001011 00100000",
                             "DataSize             = 1",
                             "BitShiftMask         = 7",
                             "DataValueMask        = 0x000000FF",
                             " OperandValue        = 5",
                             " OperandValueUns     = 5",
                             "   OperandValue2     = *",
                             "   OperandValueUns2  = *",
                             " OperandData         = 32",
                             " OperandDataUns      = 32",
                             "   OperandData2      = *",
                             "   OperandDataUns2   = *",
                             "Orig Oper = 1  (COMPLEMENT)",
                             "Oper      = 1  (COMPLEMENT)",
                             "** Result    = 223",
                             "     Result2 = *",
                             "  Bytes      = 223, 255, 11, 223",
                             "  Hex        = DF FF 0B DF",
                             "  Binary     = 11011111 11111111  00001011 11011111",
                             "      BitsToShift  = *",
                             "      DataMask     = *",
                             "      UpperValue   = *",
                             "      LowerValue   = *",
                         }) +
                         kEncryptedTrailer);
}

// The entry is NEGATE on a signed long, with OpValue 0x80000000 and data 0xFFFFFFFE.
TEST_F(LogRecordsTest, SignedSelectorsShowNegativeValuesWithAMinusSign) {
    // 0x80000000 and 0xFFFFFFFE read as signed longs; NEGATE of -2 is 2.
    const auto data = TracedRun({3, 7, 0x80000000, 0, 1}, {0xFF, 0xFF, 0xFF, 0xFE}, false, 0);
    // -2 negated is 2, written back high byte first as 00 00 00 02.
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x02}));
    // Read once; each expected record includes its CR LF, so a line that only begins the same way,
    // such as one with a longer number, does not match.
    const std::string log = Log();
    for (const char* record : {
             "   KeyOperand     = 7  (SIGNED LONG)\r\n",
             "DataValueMask        = 0xFFFFFFFF\r\n",
             " OperandValue        = -2147483648\r\n",
             " OperandValueUns     = 2147483648\r\n",
             " OperandData         = -2\r\n",
             " OperandDataUns      = 4294967294\r\n",
             "Oper      = 3  (NEGATE)\r\n",
             "** Result    = 2\r\n",
             "  Bytes      = 0, 0, 0, 2\r\n",
         }) {
        // Only presence is checked, not order, and the message names the record that was not
        // found.
        EXPECT_NE(log.find(record), std::string::npos) << record;
    }
}

}  // namespace

// Records written out by hand that more than one test expects.
#pragma once

#include <string>

#include "log_fixture.h"

namespace logtest {

// The engine's records for the key "A" encrypting the one byte 0x96. The key gives operator
// 174 mod 8 = 6, selector 2820 mod 8 = 4 and the bytes 65, 130, 195, 4; the selector falls to
// BYTE on the one byte, whose four data bytes are all that byte; SWAP makes 0x96 into 0x69.
inline const std::string kKeyAOneByteRecords = Lines({
    "** Quandrelle Cypher processing run debug data.",
    "",
    "KeyLen = 1",
    "* Operations Processing List",
    "",
    "Operator, Operand Selector, Operand Value, Data "
    "Offset, Proc-Dir",
    "",
    "0:   6,  4,  1099088644;  41;  1",
    "",
    "DataLen = 1",
    "",
    "Encrypting (0,1)",
    "",
    "",
    "========================================",
    "",
    "",
    "Processing Run # 0...",
    "   KeyOperator    = 6  (SWAP)",
    "   KeyOperand     = 4  (UNSIGNED WORD)",
    "   OpValue        = 1099088644",
    "      Bytes       = 65, 130, 195, 4",
    "      Hex         = 41 82 C3 04",
    "      Binary      = 01000001 10000010  11000011 "
    "00000100",
    "   DatasetOffset  = 41",
    "   Direction      = 1",
    "   DataIdx        = 0",
    "",
    "----------------------------------------",
    "",
    "",
    "Orig Opand = 4  (UNSIGNED WORD)",
    "Opand      = 3  (BYTE)  ~~~",
    "DataIdx = 0",
    "DataCnt = 1",
    "Bytes   = 150,150,150,150",
    "Hex     = 96 96 96 96",
    "Binary  = 10010110 10010110  10010110 10010110",
    "DataSize             = 1",
    "BitShiftMask         = 7",
    "DataValueMask        = 0x000000FF",
    " OperandValue        = 4",
    " OperandValueUns     = 4",
    "   OperandValue2     = *",
    "   OperandValueUns2  = *",
    " OperandData         = 150",
    " OperandDataUns      = 150",
    "   OperandData2      = *",
    "   OperandDataUns2   = *",
    "Orig Oper = 6  (SWAP)",
    "Oper      = 6  (SWAP)",
    "** Result    = 105",
    "     Result2 = *",
    "  Bytes      = 105, 105, 105, 105",
    "  Hex        = 69 69 69 69",
    "  Binary     = 01101001 01101001  01101001 01101001",
    "      BitsToShift  = *",
    "      DataMask     = *",
    "      UpperValue   = *",
    "      LowerValue   = *",
});

}  // namespace logtest

#include "cipher/diagnostic_log.h"

#include <array>
#include <charconv>
#include <string_view>

#include "cipher/shared_state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/numbers.h"

namespace cipher {

namespace {

// A value that a group did not compute (the run sets it so before the group can).
constexpr std::int64_t kNotComputed = -1;
// The buffer goes to the file once it holds this much.
constexpr std::size_t kHandOverSize = std::size_t{1} << 20;
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kDashes = "----------------------------------------";
constexpr std::string_view kEquals = "========================================";

// The records of the request under way, between its run header and its trailer.
struct LogStream {
    std::string pending;  // records not yet handed to the file
    bool open = false;    // a run header has opened file 9 and no trailer has closed it
};

LogStream& Stream() {
    static LogStream stream;
    return stream;
}

void HandOver(LogStream& s) {
    if (s.pending.empty())
        return;
    // A failed write raises its numbered error and the records are lost; nothing else happens.
    platform::PrintToFile(kDiagnosticLogFile, s.pending, false);
    s.pending.clear();
}

// One record, built item by item straight into the stream's buffer.
class Record {
  public:
    Record() : out_(Stream().pending) {}
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // Handing over may raise a numbered error, which ends the program when no trap is on.
    ~Record() noexcept(false) {
        out_.append(kLineEnd);
        LogStream& s = Stream();
        // Outside a request nothing would close the file again, so nothing waits in the buffer.
        if (!s.open || s.pending.size() >= kHandOverSize)
            HandOver(s);
    }

    Record& Text(std::string_view text) {
        out_.append(text);
        return *this;
    }

    Record& Decimal(std::int64_t value) {
        std::array<char, 24> digits;
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        out_.append(digits.data(), end);
        return *this;
    }

    // Upper-case hexadecimal, at least `width` digits; a negative value gives all 16.
    Record& Hex(std::int64_t value, std::size_t width) {
        std::array<char, 16> digits;
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(),
                                       static_cast<std::uint64_t>(value), 16)
                             .ptr;
        const auto count = static_cast<std::size_t>(end - digits.data());
        if (count < width)
            out_.append(width - count, '0');
        for (const char* p = digits.data(); p != end; ++p)
            out_.push_back(*p >= 'a' ? static_cast<char>(*p - 'a' + 'A') : *p);
        return *this;
    }

    // The low `count` bits, most significant first.
    Record& Binary(std::int64_t value, int count) {
        const auto bits = static_cast<std::uint64_t>(value);
        for (int i = count - 1; i >= 0; --i)
            out_.push_back(((bits >> i) & 1) != 0 ? '1' : '0');
        return *this;
    }

    Record& Decimal(std::string_view label, std::int64_t value) {
        return Text(label).Decimal(value);
    }

    // The label and the value, or the label and "*" for a value the group did not compute.
    Record& DecimalOrStar(std::string_view label, std::int64_t value) {
        Text(label);
        return value == kNotComputed ? Text("*") : Decimal(value);
    }

    Record& BinaryOrStar(std::string_view label, std::int64_t value, int count) {
        Text(label);
        return value == kNotComputed ? Text("*") : Binary(value, count);
    }

    // A code, two blanks and its name in parentheses.
    Record& Named(std::int64_t code, const std::array<std::string, 8>& names) {
        return Decimal(code).Text("  (").Text(names[static_cast<std::size_t>(code)]).Text(")");
    }

    using Bytes = std::array<std::int64_t, 4>;

    Record& BytesDecimal(const Bytes& b, std::string_view separator) {
        return Decimal(b[0])
            .Text(separator)
            .Decimal(b[1])
            .Text(separator)
            .Decimal(b[2])
            .Text(separator)
            .Decimal(b[3]);
    }

    Record& BytesHex(const Bytes& b) {
        return Hex(b[0], 2).Text(" ").Hex(b[1], 2).Text(" ").Hex(b[2], 2).Text(" ").Hex(b[3], 2);
    }

    // The middle gap is wider, so the two halves of a long stand apart.
    Record& BytesBinary(const Bytes& b) {
        return Binary(b[0], 8)
            .Text(" ")
            .Binary(b[1], 8)
            .Text("  ")
            .Binary(b[2], 8)
            .Text(" ")
            .Binary(b[3], 8);
    }

  private:
    std::string& out_;
};

void EmptyRecord() {
    Record();
}

// The four bytes from the group's start on, whatever the group's size: past its end, and on
// from position 0 near the end of the data.
Record::Bytes DataBytes(const RunState& s, const std::uint8_t* Dataset, std::int32_t DataLen) {
    Record::Bytes b{};
    for (std::int64_t k = 0; k < 4; ++k)
        b[static_cast<std::size_t>(k)] = Dataset[(s.DataIdx + k * s.Direction) % DataLen];
    return b;
}

// Most significant first.
Record::Bytes OpValueBytes(std::int64_t OpValue) {
    return {(OpValue >> 24) & 255, (OpValue >> 16) & 255, (OpValue >> 8) & 255, OpValue & 255};
}

void WriteRunRecord(const RunState& s, std::int16_t RunIndex) {
    EmptyRecord();
    Record().Text(kEquals);
    EmptyRecord();
    EmptyRecord();
    Record().Decimal("Processing Run # ", RunIndex).Text("...");
    Record().Text("   KeyOperator    = ").Named(s.KeyOperator, OperatorNames);
    Record().Text("   KeyOperand     = ").Named(s.KeyOperand, OperandNames);
    Record().Decimal("   OpValue        = ", s.OpValue);
    const Record::Bytes bytes = OpValueBytes(s.OpValue);
    Record().Text("      Bytes       = ").BytesDecimal(bytes, ", ");
    Record().Text("      Hex         = ").BytesHex(bytes);
    Record().Text("      Binary      = ").BytesBinary(bytes);
    Record().Decimal("   DatasetOffset  = ", s.DatasetOffset);
    Record().Decimal("   Direction      = ", s.Direction);
    Record().Decimal("   DataIdx        = ", s.DataIdx);
}

void WriteGroupStart(const RunState& s, const std::uint8_t* Dataset, std::int32_t DataLen) {
    EmptyRecord();
    Record().Text(kDashes);
    EmptyRecord();
    EmptyRecord();
    Record().Text("Orig Opand = ").Named(s.KeyOperand, OperandNames);
    Record()
        .Text("Opand      = ")
        .Named(s.Group.Opand, OperandNames)
        .Text("  ")
        .Text(s.Group.Opand != s.KeyOperand ? "~~~" : "");
    Record().Decimal("DataIdx = ", s.DataIdx);
    Record().Decimal("DataCnt = ", s.DataCnt);
    const Record::Bytes bytes = DataBytes(s, Dataset, DataLen);
    Record().Text("Bytes   = ").BytesDecimal(bytes, ",");
    Record().Text("Hex     = ").BytesHex(bytes);
    Record().Text("Binary  = ").BytesBinary(bytes);
}

void WriteGroupOperands(const OperandGroup& g) {
    Record().Decimal("DataSize             = ", g.DataSize);
    Record().Decimal("BitShiftMask         = ", g.BitShiftMask);
    Record().Text("DataValueMask        = 0x").Hex(g.DataValueMask, 8);
    Record().Decimal(" OperandValue        = ", g.OperandValue);
    Record().Decimal(" OperandValueUns     = ", g.OperandValueUns);
    Record().DecimalOrStar("   OperandValue2     = ", g.OperandValue2);
    Record().DecimalOrStar("   OperandValueUns2  = ", g.OperandValueUns2);
    Record().Decimal(" OperandData         = ", g.OperandData);
    Record().Decimal(" OperandDataUns      = ", g.OperandDataUns);
    Record().DecimalOrStar("   OperandData2      = ", g.OperandData2);
    Record().DecimalOrStar("   OperandDataUns2   = ", g.OperandDataUns2);
}

void WriteGroupOperator(const RunState& s) {
    Record().Text("Orig Oper = ").Named(s.KeyOperator, OperatorNames);
    Record().Text("Oper      = ").Named(s.Oper, OperatorNames);
}

void WriteGroupResult(const RunState& s, const std::uint8_t* Dataset, std::int32_t DataLen) {
    const OperatorOutputs& o = s.Outputs;
    const int width = static_cast<int>(s.Group.BitShiftMask + 1);
    Record().Decimal("** Result    = ", o.Result);
    Record().DecimalOrStar("     Result2 = ", o.Result2);
    const Record::Bytes bytes = DataBytes(s, Dataset, DataLen);
    Record().Text("  Bytes      = ").BytesDecimal(bytes, ", ");
    Record().Text("  Hex        = ").BytesHex(bytes);
    Record().Text("  Binary     = ").BytesBinary(bytes);
    Record().DecimalOrStar("      BitsToShift  = ", o.BitsToShift);
    Record().BinaryOrStar("      DataMask     = ", o.DataMask, width);
    Record().BinaryOrStar("      UpperValue   = ", o.UpperValue, width);
    Record().BinaryOrStar("      LowerValue   = ", o.LowerValue, width);
}

}  // namespace

void EmptyDiagnosticLog() {
    platform::OpenFile(kDiagnosticLogFile, kDiagnosticLogName, platform::FileMode::Output);
    platform::CloseFile(kDiagnosticLogFile);
}

void WriteRunHeader(const std::string& ActionWord) {
    LogStream& s = Stream();
    s.pending.clear();
    s.pending.reserve(kHandOverSize + 4096);
    platform::OpenFile(kDiagnosticLogFile, kDiagnosticLogName, platform::FileMode::Append);
    s.open = true;
    EmptyRecord();
    Record().Text(ActionWord).Text(" file...");
    Record()
        .Text(platform::DateText())
        .Text(" ")
        .Text(platform::TimeText())
        .Text(" ")
        .Text(kDashes);
}

void WriteRunTrailer(const std::string& DoneWord, double ElapsedSeconds) {
    LogStream& s = Stream();
    EmptyRecord();
    Record().Text("File ").Text(DoneWord).Text(".");
    // The one number item of the log, followed by its blank like every printed number.
    Record()
        .Text("Processing time in seconds =")
        .Text(platform::RealText(ElapsedSeconds))
        .Text(" ");
    HandOver(s);
    s.open = false;
    platform::CloseFile(kDiagnosticLogFile);
    s.pending = std::string();
}

void WriteEnginePreamble(std::int64_t KeyLen, const OperationsList& List, std::int32_t DataLen) {
    Record().Text("** Quandrelle Cypher processing run debug data.");
    EmptyRecord();
    Record().Decimal("KeyLen = ", KeyLen);
    Record().Text("* Operations Processing List");
    EmptyRecord();
    Record().Text("Operator, Operand Selector, Operand Value, Data Offset, Proc-Dir");
    EmptyRecord();
    std::int64_t i = 0;
    for (const OperationEntry& e : List) {
        Record()
            .Decimal(i++)
            .Text(":   ")
            .Decimal(e.KeyOperator)
            .Text(",  ")
            .Decimal(e.KeyOperand)
            .Text(",  ")
            .Decimal(e.OpValue)
            .Text(";  ")
            .Decimal(e.DatasetOffset)
            .Text(";  ")
            .Decimal(e.Direction);
    }
    EmptyRecord();
    Record().Decimal("DataLen = ", DataLen);
    EmptyRecord();
}

void WriteDirectionRecord(bool Decrypt, std::int16_t RunIndex, std::int16_t RunStep) {
    Record()
        .Text(Decrypt ? "Decrypting (" : "Encrypting (")
        .Decimal(RunIndex)
        .Text(",")
        .Decimal(RunStep)
        .Text(")");
    EmptyRecord();
}

void TraceRunToLog(RunPoint point, const RunState& state, const std::uint8_t* Dataset,
                   std::int32_t DataLen, void* context) {
    switch (point) {
        case RunPoint::kSetUp:
            WriteRunRecord(state, static_cast<const RunLogContext*>(context)->RunIndex);
            break;
        case RunPoint::kDowngraded:
            WriteGroupStart(state, Dataset, DataLen);
            break;
        case RunPoint::kOperandsSet:
            WriteGroupOperands(state.Group);
            break;
        case RunPoint::kOperatorChosen:
            WriteGroupOperator(state);
            break;
        case RunPoint::kWrittenBack:
            WriteGroupResult(state, Dataset, DataLen);
            break;
    }
}

}  // namespace cipher

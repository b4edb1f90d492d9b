// Numbered files on a real file system, failures included.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "support/scripted_backend.h"
#include "support/temporary_folder.h"
#include "support/test_data.h"
#include "support/tmpfs.h"

namespace {

namespace fs = std::filesystem;
using platform::FileMode;

using testsupport::ReadFile;
using testsupport::WriteFile;

// Each test gets a new fixture and so its own TemporaryFolder. Path joins a name under that
// folder, so every file a test creates lives there.
class FilesTest : public testsupport::ConsoleFixture {
  protected:
    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    int OpenError(int number, const std::string& name, FileMode mode) {
        // ErrorNumber is cleared first so that a code left by an earlier call cannot pass for this
        // open's result.
        platform::ErrorNumber = 0;
        platform::OpenFile(number, name, mode);
        const int error = platform::ErrorNumber;
        // Only a successful open is closed, which frees the number for the next case in a loop. A
        // failed open holds nothing to close.
        if (error == 0)
            platform::CloseFile(number);
        return error;
    }

    testsupport::TemporaryFolder folder_;
};

TEST_F(FilesTest, WritesReadsAndMeasuresWholeBlocks) {
    const std::string name = Path("data.bin");
    // 70000 bytes, more than 65536, with the pattern i*7 kept to its low byte so that misplaced
    // bytes would show in the comparison.
    std::string bytes(70000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);

    // ByteReadWrite follows after Output has created the file; the FileLength of 0 checks that
    // Output starts empty.
    platform::OpenFile(1, name, FileMode::Output);  // creates it empty
    EXPECT_EQ(platform::FileLength(1), 0);
    platform::CloseFile(1);
    platform::OpenFile(1, name, FileMode::ByteReadWrite);
    EXPECT_TRUE(platform::WriteBlock(1, bytes.data(), static_cast<std::int64_t>(bytes.size())));
    EXPECT_EQ(platform::FileLength(1), 70000);
    platform::CloseFile(1);

    platform::OpenFile(1, name, FileMode::ByteRead);
    std::string back(bytes.size(), 'x');
    EXPECT_EQ(platform::ReadBlock(1, back.data(), static_cast<std::int64_t>(back.size())), 70000);
    EXPECT_EQ(back, bytes);
    // Every block read starts at the start of the file, and stops at its end.
    std::string twice(80000, 'x');
    // The count returned is the file's 70000 bytes, not the buffer's 80000, and the bytes come
    // again from offset 0.
    EXPECT_EQ(platform::ReadBlock(1, twice.data(), 80000), 70000);
    EXPECT_EQ(twice.substr(0, 70000), bytes);
    platform::CloseFile(1);
    // Still 0 here, so a read that stops at the end of the file counts as no error.
    EXPECT_EQ(platform::ErrorNumber, 0);
    EXPECT_EQ(ReadFile(name), bytes);
}

TEST_F(FilesTest, OutputTruncatesReadWriteKeepsAppendAddsAndLinesEndInCrLf) {
    const std::string name = Path("text.txt");
    // Longer than what output mode writes below, so that a file left untruncated shows.
    WriteFile(name, "0123456789 and a tail of old text");
    // ByteReadWrite overwrites only the first two bytes and keeps the length, so "01" becomes "ab"
    // while the rest stays.
    platform::OpenFile(2, name, FileMode::ByteReadWrite);
    platform::WriteBlock(2, "ab", 2);
    platform::CloseFile(2);
    EXPECT_EQ(ReadFile(name), "ab23456789 and a tail of old text");

    platform::OpenFile(2, name, FileMode::Output);
    // true appends CR LF and false appends nothing, so "sec" and "ond" join into one line.
    platform::PrintToFile(2, "first", true);
    platform::PrintToFile(2, "sec", false);
    platform::PrintToFile(2, "ond", true);
    platform::CloseFile(2);
    EXPECT_EQ(ReadFile(name), "first\r\nsecond\r\n");

    // Append writes after the existing three lines. Number 9 shows that any free number in range
    // works.
    platform::OpenFile(9, name, FileMode::Append);
    platform::PrintToFile(9, "third", true);
    platform::CloseFile(9);
    EXPECT_EQ(ReadFile(name), "first\r\nsecond\r\nthird\r\n");
    EXPECT_EQ(platform::ErrorNumber, 0);
}

TEST_F(FilesTest, OpenFailuresHaveTheirNumbers) {
    fs::create_directory(Path("folder"));
    WriteFile(Path("plain"), "x");
    ::mkfifo(Path("pipe").c_str(), 0600);
    // Two links that point at each other, so resolving either name never ends; both modes report
    // 76, the same as a missing folder.
    fs::create_symlink("loop.b", Path("loop.a"));
    fs::create_symlink("loop.a", Path("loop.b"));
    const struct {
        const char* what;
        std::string name;
        FileMode mode;
        int error;
    } cases[] = {
        {"missing file", Path("nothing.bin"), FileMode::ByteRead, 53},
        {"missing folder, read", Path("nofolder/x.bin"), FileMode::ByteRead, 76},
        {"missing folder, output", Path("nofolder/x.bin"), FileMode::Output, 76},
        {"missing folder, read/write", Path("nofolder/x.bin"), FileMode::ByteReadWrite, 76},
        {"a file on the way", Path("plain/x.bin"), FileMode::Output, 76},
        {"folder, read", Path("folder"), FileMode::ByteRead, 75},
        {"folder, output", Path("folder"), FileMode::Output, 75},
        {"folder, read/write", Path("folder"), FileMode::ByteReadWrite, 75},
        {"empty name", "", FileMode::Output, 64},
        {"name too long", Path(std::string(300, 'n')), FileMode::Output, 64},
        {"pipe without writer, read", Path("pipe"), FileMode::ByteRead, 0},
        {"pipe without reader, output", Path("pipe"), FileMode::Output, 68},
        {"loop of links, read", Path("loop.a"), FileMode::ByteRead, 76},
        {"loop of links, output", Path("loop.a"), FileMode::Output, 76},
    };
    // Every case reuses number 1, which OpenError frees again whenever an open succeeds.
    for (const auto& c : cases)
        EXPECT_EQ(OpenError(1, c.name, c.mode), c.error) << c.what;
    // The failed read-mode open of a missing name did not create the file.
    EXPECT_FALSE(fs::exists(Path("nothing.bin")));
}

TEST_F(FilesTest, FileNumbersOutOfRangeOrTakenFail) {
    const std::string name = Path("n.bin");
    // Numbers 1 to 255 are valid; 0 and 256 give 52, and the top value 255 opens.
    EXPECT_EQ(OpenError(0, name, FileMode::Output), 52);
    EXPECT_EQ(OpenError(256, name, FileMode::Output), 52);
    EXPECT_EQ(OpenError(255, name, FileMode::Output), 0);

    platform::OpenFile(1, name, FileMode::Output);
    // A number that is already open gives 55, and the new name is not created.
    EXPECT_EQ(OpenError(1, Path("other.bin"), FileMode::Output), 55);
    EXPECT_FALSE(fs::exists(Path("other.bin")));
    platform::CloseFile(1);
    platform::CloseFile(1);    // not open: ignored
    platform::CloseFile(300);  // out of range: ignored
    // Closing an unopened or out-of-range number sets no error, so the 55 from the earlier failed
    // open is still there.
    EXPECT_EQ(platform::ErrorNumber, 55);
}

TEST_F(FilesTest, UnopenedNumbersAndWrongModes) {
    char buffer[4];
    platform::ErrorNumber = 0;
    // FileLength on an unopened number quietly returns 0, while ReadBlock and WriteBlock on that
    // number set 52.
    EXPECT_EQ(platform::FileLength(7), 0);
    EXPECT_EQ(platform::ErrorNumber, 0);
    EXPECT_EQ(platform::ReadBlock(7, buffer, 4), 0);
    EXPECT_EQ(platform::ErrorNumber, 52);
    platform::ErrorNumber = 0;
    EXPECT_FALSE(platform::WriteBlock(7, buffer, 4));
    EXPECT_EQ(platform::ErrorNumber, 52);

    WriteFile(Path("r.bin"), "abcd");
    platform::OpenFile(1, Path("r.bin"), FileMode::ByteRead);
    platform::ErrorNumber = 0;
    // Writing to a file opened with ByteRead is refused with 54, and the file keeps "abcd".
    EXPECT_FALSE(platform::WriteBlock(1, "zz", 2));
    EXPECT_EQ(platform::ErrorNumber, 54);
    platform::CloseFile(1);
    EXPECT_EQ(ReadFile(Path("r.bin")), "abcd");
}

TEST_F(FilesTest, CloseAllFilesFreesEveryNumber) {
    for (int n : {1, 9, 255})
        platform::OpenFile(n, Path(std::string("f") += std::to_string(n)), FileMode::Output);
    platform::CloseAllFiles();
    for (int n : {1, 9, 255})
        EXPECT_EQ(OpenError(n, Path("g"), FileMode::Output), 0);
}

// Only regular files, or links that resolve to one, count as existing. Folders, links to folders,
// dangling links, FIFOs, devices, missing names and the empty name do not.
TEST_F(FilesTest, OnlyRegularFilesExist) {
    fs::create_directory(Path("folder"));
    WriteFile(Path("plain"), "x");
    fs::create_symlink(Path("plain"), Path("to-plain"));
    fs::create_symlink(Path("folder"), Path("to-folder"));
    fs::create_symlink(Path("gone"), Path("dangling"));
    ::mkfifo(Path("pipe").c_str(), 0600);
    EXPECT_TRUE(platform::IsExistingFile(Path("plain")));
    EXPECT_TRUE(platform::IsExistingFile(Path("to-plain")));
    EXPECT_FALSE(platform::IsExistingFile(Path("folder")));
    EXPECT_FALSE(platform::IsExistingFile(Path("to-folder")));
    EXPECT_FALSE(platform::IsExistingFile(Path("dangling")));
    EXPECT_FALSE(platform::IsExistingFile(Path("pipe")));
    EXPECT_FALSE(platform::IsExistingFile("/dev/null"));
    EXPECT_FALSE(platform::IsExistingFile(Path("missing")));
    EXPECT_FALSE(platform::IsExistingFile(""));
    EXPECT_EQ(platform::ErrorNumber, 0);
}

TEST_F(FilesTest, ReadOnlyTargetIsPermissionDenied) {
    testsupport::Tmpfs ro(Path("ro"), "size=64k");
    // Mounting a tmpfs can be refused, for example without the needed privileges, and the test
    // then skips with the reason.
    if (!ro.Mounted())
        GTEST_SKIP() << ro.Why();
    // The file is written before the remount, so there is something for the read-only checks to
    // open.
    WriteFile(Path("ro/old.bin"), "old");
    if (!ro.RemountReadOnly())
        GTEST_SKIP() << ro.Why();
    // Every mode that may write gives 70, whether or not the file exists. Reading still opens, and
    // the contents stay "old".
    EXPECT_EQ(OpenError(1, Path("ro/new.bin"), FileMode::Output), 70);
    EXPECT_EQ(OpenError(1, Path("ro/old.bin"), FileMode::Output), 70);
    EXPECT_EQ(OpenError(1, Path("ro/old.bin"), FileMode::ByteReadWrite), 70);
    EXPECT_EQ(OpenError(1, Path("ro/old.bin"), FileMode::Append), 70);
    EXPECT_EQ(OpenError(1, Path("ro/old.bin"), FileMode::ByteRead), 0);
    EXPECT_EQ(ReadFile(Path("ro/old.bin")), "old");
}

TEST_F(FilesTest, FullDiskIsDiskFull) {
    testsupport::Tmpfs small(Path("small"), "size=64k");
    if (!small.Mounted())
        GTEST_SKIP() << small.Why();
    // 256 KiB is written to a 64 KiB tmpfs, so the write must run out of space.
    const std::string big(256 * 1024, 'b');
    platform::OpenFile(1, Path("small/big.bin"), FileMode::ByteReadWrite);
    ASSERT_EQ(platform::ErrorNumber, 0);
    EXPECT_FALSE(platform::WriteBlock(1, big.data(), static_cast<std::int64_t>(big.size())));
    EXPECT_EQ(platform::ErrorNumber, 61);
    platform::CloseFile(1);

    // Once full, even text lines fail the same way.
    platform::ErrorNumber = 0;
    // The append open itself succeeds; only the PrintToFile on the full file sets 61.
    platform::OpenFile(2, Path("small/big.bin"), FileMode::Append);
    platform::PrintToFile(2, "more", true);
    EXPECT_EQ(platform::ErrorNumber, 61);
    platform::CloseFile(2);
}

TEST_F(FilesTest, DeviceThatIsAlwaysFull) {
    // /dev/full fails every write with ENOSPC, which maps to the same 61 as a full tmpfs.
    platform::OpenFile(1, "/dev/full", FileMode::ByteReadWrite);
    ASSERT_EQ(platform::ErrorNumber, 0);
    EXPECT_FALSE(platform::WriteBlock(1, "abc", 3));
    EXPECT_EQ(platform::ErrorNumber, 61);
    platform::CloseFile(1);
}

// The open table and the write table differ. On writes, most errno values become 75, while the
// space errors stay 61, EIO stays 57, and EBADF becomes 54 instead of the 52 it gives on open.
TEST_F(FilesTest, ErrnoTables) {
    const struct {
        int errnoValue, open, write;
    } rows[] = {
        {ENOENT, 53, 75}, {ENOTDIR, 76, 75}, {EACCES, 70, 75}, {EPERM, 70, 75},
        {EROFS, 70, 75},  {ETXTBSY, 70, 75}, {ENXIO, 68, 75},  {ENAMETOOLONG, 64, 75},
        {EINVAL, 64, 75}, {EISDIR, 75, 75},  {ENOSPC, 61, 61}, {EDQUOT, 61, 61},
        {EFBIG, 61, 61},  {EIO, 57, 57},     {EBADF, 52, 54},  {EOVERFLOW, 75, 75},
        {EEXIST, 58, 75}, {EAGAIN, 70, 75},  {EINTR, 75, 75},  {EXDEV, 74, 75},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(platform::OpenErrorNumber(row.errnoValue), row.open) << row.errnoValue;
        EXPECT_EQ(platform::WriteErrorNumber(row.errnoValue), row.write) << row.errnoValue;
    }
}

}  // namespace

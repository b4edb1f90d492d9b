// The output steps of ProcessCypher on real file systems: every failure leaves the old output
// byte for byte as it was and no temporary file behind; a replaced file keeps its bits and a
// symbolic link its target.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cipher/error_text.h"
#include "cipher/operations_list.h"
#include "cipher/process_cypher.h"
#include "cipher/processing_run.h"
#include "cipher/shared_state.h"
#include "platform/durable_file.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/temporary_files.h"
#include "support/scripted_backend.h"
#include "support/temporary_folder.h"
#include "support/test_data.h"
#include "support/tmpfs.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The key Run passes to every request it makes.
const std::string kKey = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG";

// Entry names directly in folder. Tests compare these sets before and after a request to show that
// no temporary file was left beside the output.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Permission bits of path, including the set-user-ID, set-group-ID and sticky bits (mask 07777). A
// failed stat is reported and yields 0.
unsigned Bits(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Builds the message a request is expected to set: what, then the output path in quotes, then
// ErrorText for the number.
std::string Failure(const std::string& what, const fs::path& out, int number) {
    return what + ", '" + out.string() +
           "': " + cipher::ErrorText(static_cast<std::int16_t>(number), -1);
}
// The prefix these tests expect when a request is refused at its first step.
std::string Erasing(const fs::path& out, int number) {
    return Failure("Error erasing cryption output file", out, number);
}
// The prefix these tests expect when saving fails after the first step, such as on a full disk.
std::string Saving(const fs::path& out, int number) {
    return Failure("Error saving cryption into output file", out, number);
}

// Root ignores permission bits; without these two capabilities on this thread it honours them,
// as any user would see them.
class WithoutDacOverride {
  public:
    // capget fills saved_ with this thread's two capability words, since version 3 covers 64
    // capabilities. If it fails, nothing is dropped and Honoured falls back to the effective user
    // ID.
    WithoutDacOverride() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) {
            return;
        }
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, saved_, sizeof reduced);
        // Both capabilities are below 32, so only the first word's effective set is cleared. The
        // permitted set stays, which lets the destructor raise them again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    // Restores the saved sets only when they were changed, so a failed capget or capset leaves the
    // thread as it was.
    ~WithoutDacOverride() {
        if (dropped_) {
            ::syscall(SYS_capset, &header_, saved_);
        }
    }
    // Not copyable, since two copies would each restore the saved capabilities.
    WithoutDacOverride(const WithoutDacOverride&) = delete;
    WithoutDacOverride& operator=(const WithoutDacOverride&) = delete;
    // True when permission bits now count for this thread: either the capabilities were dropped or
    // the process is not root.
    bool Honoured() const { return dropped_ || ::geteuid() != 0; }

  private:
    // A pid of 0 in the header means the calling thread.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

class OutputTest : public testsupport::ConsoleFixture {
  protected:
    // ErrorNumber is global, so it is reset here; each test then sees only the numbers its own
    // calls set.
    void SetUp() override {
        ConsoleFixture::SetUp();
        cipher::FillSharedTables();
        platform::ErrorNumber = 0;
    }

    // Clears both global messages first, so a message left by an earlier request cannot pass for
    // this one's. These tests read the returned status as -1 for a written output and 0 for a
    // refused one.
    std::int16_t Run(const std::string& mode, const fs::path& data, const fs::path& out) {
        cipher::ErrorMessage.clear();
        cipher::WarningMessage.clear();
        return cipher::ProcessCypher(mode, kKey, data.string(), out.string());
    }

    testsupport::TemporaryFolder folder_;
    // Refers into folder_, which is declared first and so exists before this reference is bound.
    const fs::path& dir_ = folder_.path();
};

TEST_F(OutputTest, AMissingFolderFailsAtTheFirstStepWithPathNotFound) {
    const fs::path data = dir_ / "data.bin";
    WriteFile(data, RandomBytes(1000, 1));
    WriteFile(dir_ / "plain file", "x");
    // A missing parent, a regular file used as a parent, and a path two levels into a missing
    // folder. Each must give number 76 in both the message and ErrorNumber, and none may create
    // anything.
    for (const fs::path& out : {dir_ / "missing" / "out.bin", dir_ / "plain file" / "out.bin",
                                dir_ / "missing" / "deeper" / "out.bin"}) {
        SCOPED_TRACE(out);
        EXPECT_EQ(Run("E", data, out), 0);
        EXPECT_EQ(cipher::ErrorMessage, Erasing(out, 76));
        EXPECT_EQ(platform::ErrorNumber, 76);
    }
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"data.bin", "plain file"}));
    EXPECT_EQ(ReadFile(dir_ / "plain file"), "x");
}

TEST_F(OutputTest, AFolderNamedAsOutputIsLeftAlone) {
    const fs::path data = dir_ / "data.bin";
    const fs::path folder = dir_ / "folder";
    WriteFile(data, "data");
    fs::create_directory(folder);
    // A directory named as output is refused with number 75 and is neither replaced nor filled.
    EXPECT_EQ(Run("E", data, folder), 0);
    EXPECT_EQ(cipher::ErrorMessage, Erasing(folder, 75));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"data.bin", "folder"}));
}

TEST_F(OutputTest, AReadOnlyFileSystemRefusesAtTheFirstStep) {
    const fs::path data = dir_ / "data.bin";
    const fs::path ro = dir_ / "ro";
    WriteFile(data, RandomBytes(5000, 2));
    // Mounting needs privileges the test may lack, so a failed mount or a failed read-only remount
    // skips the test.
    testsupport::Tmpfs disk(ro, "size=256k");
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    // The old output must exist before the remount, since nothing can be written afterwards.
    WriteFile(ro / "old.bin", "the previous output");
    if (!disk.RemountReadOnly()) {
        GTEST_SKIP() << disk.Why();
    }
    // Replacing an existing file and creating a new one are both refused with number 70, and
    // nothing new appears on the read-only mount.
    for (const fs::path& out : {ro / "old.bin", ro / "new.bin"}) {
        SCOPED_TRACE(out);
        EXPECT_EQ(Run("E", data, out), 0);
        EXPECT_EQ(cipher::ErrorMessage, Erasing(out, 70));
    }
    EXPECT_EQ(ReadFile(ro / "old.bin"), "the previous output");
    EXPECT_EQ(Names(ro), (std::set<std::string>{"old.bin"}));
}

TEST_F(OutputTest, PermissionBitsRefuseAtTheFirstStepUnlessTheFileItselfMayBeWritten) {
    const fs::path data = dir_ / "data.bin";
    const fs::path locked = dir_ / "locked";
    WriteFile(data, RandomBytes(5000, 3));
    // A reference result made where writing is allowed, to compare against the in-place write
    // below.
    ASSERT_EQ(Run("E", data, dir_ / "coded.bin"), -1) << cipher::ErrorMessage;
    const std::string coded = ReadFile(dir_ / "coded.bin");
    fs::remove(dir_ / "coded.bin");
    fs::create_directory(locked);
    WriteFile(locked / "old.bin", "old output in a read-only folder");
    WriteFile(dir_ / "readonly.bin", "a read-only old output");
    fs::permissions(locked, fs::perms(0555));
    fs::permissions(dir_ / "readonly.bin", fs::perms(0444));
    // Lives to the end of the test, so every request below runs with permission bits honoured. The
    // skip covers a root process whose capabilities cannot be changed.
    const WithoutDacOverride asAUser;
    if (!asAUser.Honoured()) {
        GTEST_SKIP() << "permission bits cannot be made to count for this process";
    }
    // A new file in a folder without write permission, and an existing file without write
    // permission, are both refused with number 70.
    for (const fs::path& out : {locked / "new.bin", dir_ / "readonly.bin"}) {
        SCOPED_TRACE(out);
        EXPECT_EQ(Run("E", data, out), 0);
        EXPECT_EQ(cipher::ErrorMessage, Erasing(out, 70));
    }
    EXPECT_EQ(ReadFile(dir_ / "readonly.bin"), "a read-only old output");
    // A file we may write in a folder we may not: written in place, as truncating would.
    EXPECT_EQ(Run("E", data, locked / "old.bin"), -1) << cipher::ErrorMessage;
    // The coded result replaced the old content in place, and no temporary file appeared in the
    // locked folder.
    EXPECT_EQ(ReadFile(locked / "old.bin"), coded);
    EXPECT_EQ(Names(locked), (std::set<std::string>{"old.bin"}));

    // A data file that exists but may not be read shows as one without data.
    fs::permissions(data, fs::perms::none);
    // An unreadable data file gives the no-data message, and no output is created.
    EXPECT_EQ(Run("E", data, dir_ / "out.bin"), 0);
    EXPECT_EQ(cipher::ErrorMessage, "Unexpected Error: No data found to process.");
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"data.bin", "locked", "readonly.bin"}));
}

TEST_F(OutputTest, AFullDiskKeepsTheOldOutputAndLeavesNoTemporaryFile) {
    const fs::path full = dir_ / "full";
    testsupport::Tmpfs disk(full, "size=64k");
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    const fs::path data = dir_ / "data.bin";
    const fs::path out = full / "out.bin";
    // 256 KiB of data cannot fit on a 64 KiB file system, so saving must fail with number 61 while
    // the old 3000 bytes stay.
    WriteFile(data, RandomBytes(256 * 1024, 4));
    const std::string old = RandomBytes(3000, 5);
    WriteFile(out, old);

    EXPECT_EQ(Run("E", data, out), 0);
    EXPECT_EQ(cipher::ErrorMessage, Saving(out, 61));
    EXPECT_EQ(platform::ErrorNumber, 61);
    EXPECT_EQ(ReadFile(out), old);
    EXPECT_EQ(Names(full), (std::set<std::string>{"out.bin"}));

    // File number 1 is free for the next request.
    platform::ErrorNumber = 0;
    // Opening file number 1 with ErrorNumber still 0 shows the failed request did not keep that
    // number in use.
    platform::OpenFile(1, data.string(), platform::FileMode::ByteRead);
    EXPECT_EQ(platform::ErrorNumber, 0);
    platform::CloseFile(1);

    // The data file as its own output, with no room for a second copy: written in place, as
    // the room for one copy is there.
    fs::remove(out);
    const fs::path self = full / "self.bin";
    // 40 KiB fits once on the 64 KiB disk but not twice, so the request can only succeed by
    // writing over the data in place.
    const std::string original = RandomBytes(40 * 1024, 6);
    WriteFile(data, original);
    // A reference result from the same bytes, made in the main folder.
    ASSERT_EQ(Run("E", data, dir_ / "coded.bin"), -1) << cipher::ErrorMessage;
    WriteFile(self, original);
    EXPECT_EQ(Run("E", self, self), -1) << cipher::ErrorMessage;
    EXPECT_TRUE(ReadFile(self) == ReadFile(dir_ / "coded.bin"));
    EXPECT_EQ(Names(full), (std::set<std::string>{"self.bin"}));

    // A result larger than the room left is refused before any byte of the old file changes.
    const std::string bigger = RandomBytes(100 * 1024, 11);
    // 100 KiB cannot fit in 64 KiB at all. The request fails with number 61, and self.bin still
    // holds the previous step's result.
    WriteFile(data, bigger);
    EXPECT_EQ(Run("E", data, self), 0);
    EXPECT_EQ(cipher::ErrorMessage, Saving(self, 61));
    EXPECT_TRUE(ReadFile(self) == ReadFile(dir_ / "coded.bin"));
    EXPECT_EQ(Names(full), (std::set<std::string>{"self.bin"}));
}

TEST_F(OutputTest, AReplacedFileKeepsItsBitsAndANewOneGetsTheUsualOnes) {
    const fs::path data = dir_ / "data.bin";
    WriteFile(data, RandomBytes(3000, 7));
    // Each mode, including 0755 and 0604, must survive the replace, and the file must end up with
    // the data's 3000 bytes.
    for (const unsigned bits : {0600u, 0640u, 0755u, 0604u, 0666u}) {
        SCOPED_TRACE(bits);
        const fs::path out = dir_ / "old.bin";
        WriteFile(out, "old");
        ::chmod(out.c_str(), bits);
        EXPECT_EQ(Run("E", data, out), -1) << cipher::ErrorMessage;
        EXPECT_EQ(Bits(out), bits);
        EXPECT_EQ(fs::file_size(out), 3000u);
        fs::remove(out);
    }
    // umask(0) returns the process-wide mask so it can be put back at the end.
    const mode_t saved = ::umask(0);
    for (const unsigned mask : {022u, 027u, 0u, 077u}) {
        SCOPED_TRACE(mask);
        ::umask(mask);
        const fs::path out = dir_ / "new.bin";
        EXPECT_EQ(Run("E", data, out), -1) << cipher::ErrorMessage;
        // A new output gets 0666 less the mask: 027 gives 0640, and 077 gives 0600.
        EXPECT_EQ(Bits(out), 0666u & ~mask);
        fs::remove(out);
    }
    ::umask(saved);
}

TEST_F(OutputTest, ASymbolicLinkIsWrittenThroughToItsTarget) {
    const fs::path data = dir_ / "data.bin";
    const fs::path other = dir_ / "other";
    fs::create_directory(other);
    WriteFile(data, RandomBytes(4000, 8));
    WriteFile(other / "target.bin", "old");
    ::chmod((other / "target.bin").c_str(), 0640);
    // An absolute link, a relative one, a link to a link, and a link whose target does not exist
    // yet.
    fs::create_symlink(other / "target.bin", dir_ / "absolute.lnk");
    fs::create_symlink("other/target.bin", dir_ / "relative.lnk");
    fs::create_symlink("relative.lnk", dir_ / "chain.lnk");
    fs::create_symlink("other/later.bin", dir_ / "dangling.lnk");

    ASSERT_EQ(Run("E", data, dir_ / "coded.bin"), -1);
    const std::string coded = ReadFile(dir_ / "coded.bin");
    for (const char* link : {"absolute.lnk", "relative.lnk", "chain.lnk"}) {
        SCOPED_TRACE(link);
        // The target is reset each pass, so each link is tested from the same old content. The
        // link must stay a link, and the target must get the coded bytes and keep 0640.
        WriteFile(other / "target.bin", "old");
        EXPECT_EQ(Run("E", data, dir_ / link), -1) << cipher::ErrorMessage;
        EXPECT_TRUE(fs::is_symlink(dir_ / link));
        EXPECT_EQ(ReadFile(other / "target.bin"), coded);
        EXPECT_EQ(Bits(other / "target.bin"), 0640u);
    }
    EXPECT_EQ(fs::read_symlink(dir_ / "relative.lnk"), "other/target.bin");
    // A dangling link creates its target. Only the two target names appear in other, so nothing
    // was left there.
    EXPECT_EQ(Run("E", data, dir_ / "dangling.lnk"), -1) << cipher::ErrorMessage;
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.lnk"));
    EXPECT_EQ(ReadFile(other / "later.bin"), coded);
    EXPECT_EQ(Names(other), (std::set<std::string>{"later.bin", "target.bin"}));

    // A loop of links cannot be followed: refused at the first step, nothing changed.
    fs::create_symlink("loop.b", dir_ / "loop.a");
    fs::create_symlink("loop.a", dir_ / "loop.b");
    EXPECT_EQ(Run("E", data, dir_ / "loop.a"), 0);
    // Number 76, the same as for a missing folder.
    EXPECT_EQ(cipher::ErrorMessage, Erasing(dir_ / "loop.a", 76));
}

TEST_F(OutputTest, ARelativeNameIsReplacedInTheWorkingFolder) {
    WriteFile(dir_ / "data.bin", RandomBytes(3000, 10));
    WriteFile(dir_ / "out.bin", "old");
    // The working folder is process-wide, so it is restored before the checks and the remaining
    // tests run where they started.
    const fs::path saved = fs::current_path();
    fs::current_path(dir_);
    const auto status = Run("E", "data.bin", "out.bin");
    // The data file named as its own output, after out.bin was made from it. Both start from the
    // same data, so both must end up with the same coded bytes.
    const auto self = Run("E", "data.bin", "data.bin");
    fs::current_path(saved);
    EXPECT_EQ(status, -1) << cipher::ErrorMessage;
    EXPECT_EQ(self, -1) << cipher::ErrorMessage;
    EXPECT_EQ(fs::file_size(dir_ / "out.bin"), 3000u);
    EXPECT_TRUE(ReadFile(dir_ / "out.bin") == ReadFile(dir_ / "data.bin"));
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"data.bin", "out.bin"}));
}

TEST_F(OutputTest, ADeviceIsWrittenInPlace) {
    const fs::path data = dir_ / "data.bin";
    WriteFile(data, RandomBytes(2000, 9));
    // The device must stay a character device, not be replaced by a regular file holding the
    // result.
    EXPECT_EQ(Run("E", data, "/dev/null"), -1) << cipher::ErrorMessage;
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// A named pipe is written in place when something reads it; without a reader the request must
// fail at once instead of waiting for one.
TEST_F(OutputTest, ANamedPipeWithoutAReaderFailsInsteadOfWaiting) {
    const fs::path data = dir_ / "data.bin";
    const fs::path pipe = dir_ / "pipe";
    WriteFile(data, RandomBytes(2000, 10));
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // With no reader, the request fails with number 68 and creates nothing.
    EXPECT_EQ(Run("E", data, pipe), 0);
    EXPECT_EQ(cipher::ErrorMessage, Erasing(pipe, 68));
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"data.bin", "pipe"}));

    // With a reader (our own end, which the pipe's buffer holds the result for), the whole
    // result goes through the pipe.
    const int end = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(end, 0);
    // On Linux the read-write open returned without waiting for a writer. The 2000 bytes fit in
    // the pipe's buffer, so the request can finish before anything is read.
    EXPECT_EQ(Run("E", data, pipe), -1) << cipher::ErrorMessage;
    char received[4096];
    // The whole 2000-byte result arrives in one read, and O_NONBLOCK keeps that read from waiting.
    EXPECT_EQ(::read(end, received, sizeof received), 2000);
    ::close(end);
}

// The program ignores SIGPIPE (as it does at start-up), so a reader that goes away mid-save is
// a failed write with its number, not the end of the process.
TEST_F(OutputTest, APipeWhoseReaderWentAwayFailsTheSave) {
    const fs::path pipe = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Set here as the program sets it, and the previous disposition is restored at the end.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    // Non-blocking, so the open returns without a writer. The reader must exist while Create and
    // Open run, and it is closed just before Commit.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    platform::DurableReplace replace(pipe.string());
    ASSERT_TRUE(replace.Create());
    ASSERT_TRUE(replace.Open());
    ::close(reader);
    platform::ErrorNumber = 0;
    EXPECT_FALSE(replace.Commit("lost", 4));
    // EPIPE must come through as the number WriteErrorNumber gives for it, not as a signal.
    EXPECT_EQ(platform::ErrorNumber, platform::WriteErrorNumber(EPIPE));
    ::signal(SIGPIPE, previous);
}

// A data set large enough to be read by every worker, made in the output's own new file where
// the output can have one and in memory of its own elsewhere: the bytes are the reference
// runs' in every case, and nothing is left beside the output.
TEST_F(OutputTest, EveryWayToTheOutputGivesTheReferenceRunsBytes) {
    const fs::path roomy = dir_ / "roomy";
    testsupport::Tmpfs disk(roomy, "size=64m,huge=always");  // huge: prepared there
    const fs::path small = dir_ / "small";
    testsupport::Tmpfs smallPages(small, "size=64m,huge=never");  // written ahead there
    // 9 MiB and 77 bytes, an odd size, so it is not a multiple of any page size.
    const std::size_t size = (std::size_t{9} << 20) + 77;
    const std::string original = RandomBytes(size, 12);
    std::string want = original;
    const std::string key = "QZ";  // two runs, so that the reference form stays quick
    const auto len = static_cast<std::int32_t>(size);
    // The reference bytes: each run of the operations list applied in turn to a copy of the
    // original.
    for (const cipher::OperationEntry& run : cipher::BuildOperationsList(key, len)) {
        ASSERT_TRUE(cipher::ApplyProcessingRunReference(
            run, reinterpret_cast<std::uint8_t*>(want.data()), len, false));
    }
    struct Case {
        const char* what;
        bool named;  // a file system without unnamed files
        // Lays out the data file and the output in `folder`; returns the output.
        std::function<fs::path(const fs::path& folder, const fs::path& data)> make;
    };
    // Five layouts. A new output; an old one replaced; one replaced where only named temporary
    // files are allowed; one whose second hard link must see the new bytes too; and the data file
    // as its own output.
    const std::vector<Case> cases = {
        {"a new output", false, [](const fs::path& f, const fs::path&) { return f / "new.bin"; }},
        {"an old output", false,
         [](const fs::path& f, const fs::path&) {
             WriteFile(f / "old.bin", "old");
             return f / "old.bin";
         }},
        {"no unnamed files", true,
         [](const fs::path& f, const fs::path&) {
             WriteFile(f / "old.bin", "old");
             return f / "old.bin";
         }},
        {"a hard-linked output", false,
         [](const fs::path& f, const fs::path&) {
             WriteFile(f / "old.bin", "old");
             fs::create_hard_link(f / "old.bin", f / "link.bin");
             return f / "old.bin";
         }},
        {"the data file itself", false, [](const fs::path&, const fs::path& d) { return d; }},
    };
    // Each folder once as it comes, and once written ahead wherever the file would be mapped.
    std::vector<std::pair<fs::path, bool>> folders = {{dir_, false}, {dir_, true}};
    // dir_ is visited twice, plainly and written ahead; each tmpfs that mounted adds one plain
    // pass.
    for (const auto* tmpfs : {&disk, &smallPages}) {
        if (tmpfs->Mounted()) {
            folders.emplace_back(tmpfs == &disk ? roomy : small, false);
        } else {
            std::cout << "tmpfs not measured: " << tmpfs->Why() << "\n";
        }
    }
    for (const auto& [root, ahead] : folders) {
        platform::PreferWritingAhead(ahead);
        for (const Case& c : cases) {
            SCOPED_TRACE(root.string() + (ahead ? " written ahead: " : ": ") + c.what);
            const fs::path folder = root / "case";
            fs::create_directory(folder);
            const fs::path data = folder / "data.bin";
            WriteFile(data, original);
            const fs::path out = c.make(folder, data);
            // The names expected afterwards: what was there before, plus the output's own name.
            std::set<std::string> names = Names(folder);
            names.insert(out.filename().string());
            platform::UseNamedTemporaryFilesOnly(c.named);
            cipher::ErrorMessage.clear();
            const auto status = cipher::ProcessCypher("E", key, data.string(), out.string());
            // Reset at once, so a failed check cannot leave the setting on for the next case.
            platform::UseNamedTemporaryFilesOnly(false);
            EXPECT_EQ(status, -1) << cipher::ErrorMessage;
            EXPECT_EQ(cipher::ErrorMessage, "");
            EXPECT_TRUE(ReadFile(out) == want);
            if (fs::exists(folder / "link.bin")) {
                EXPECT_TRUE(ReadFile(folder / "link.bin") == want);
            }
            EXPECT_EQ(Names(folder), names);
            // Removed so the next case starts from an empty folder at the same path.
            fs::remove_all(folder);
        }
        // Writing ahead is a global setting, so it is turned off after each folder.
        platform::PreferWritingAhead(false);
    }
}

// The steps one by one.
TEST_F(OutputTest, TheNewContentHasNoNameUntilItIsComplete) {
    const fs::path out = dir_ / "out.bin";
    WriteFile(out, "old");
    platform::DurableReplace replace(out.string());
    ASSERT_TRUE(replace.Create());
    // For an existing file in the default mode, Create picks the Replace way, and the new content
    // has no path while it is written.
    EXPECT_EQ(replace.Chosen(), platform::DurableReplace::Way::Replace);
    ASSERT_TRUE(replace.Open());
    EXPECT_TRUE(replace.TemporaryPath().empty());
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"out.bin"}));
    // Commit puts the content under the old name, and the folder still has a single entry.
    ASSERT_TRUE(replace.Commit("new content", 11));
    EXPECT_EQ(ReadFile(out), "new content");
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"out.bin"}));
}

// Where a file system has no unnamed files: a named one, ours alone until it is complete.
class NamedTemporaryTest : public OutputTest {
  protected:
    void SetUp() override {
        OutputTest::SetUp();
        // Set after the base SetUp and cleared before the base TearDown, so no later test inherits
        // it.
        platform::UseNamedTemporaryFilesOnly(true);
    }
    void TearDown() override {
        platform::UseNamedTemporaryFilesOnly(false);
        OutputTest::TearDown();
    }
};

TEST_F(NamedTemporaryTest, TheTemporaryFileLivesBesideTheTargetOnlyUntilTheRename) {
    const fs::path out = dir_ / "out.bin";
    WriteFile(out, "old");
    ::chmod(out.c_str(), 0644);
    platform::DurableReplace replace(out.string());
    ASSERT_TRUE(replace.Create());
    const fs::path temporary = replace.TemporaryPath();
    // The temporary file sits in the target's folder, starts empty, and is readable and writable
    // by its owner only (0600).
    EXPECT_EQ(temporary.parent_path(), dir_);
    EXPECT_EQ(fs::file_size(temporary), 0u);
    EXPECT_EQ(Bits(temporary), 0600u);
    ASSERT_TRUE(replace.Open());
    // Until Commit, the old output stays readable under its name.
    EXPECT_EQ(ReadFile(out), "old");
    ASSERT_TRUE(replace.Commit("new content", 11));
    EXPECT_EQ(ReadFile(out), "new content");
    // The replaced output keeps the target's 0644, not the temporary's 0600, and the temporary
    // name is gone.
    EXPECT_EQ(Bits(out), 0644u);
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"out.bin"}));
}

TEST_F(NamedTemporaryTest, AFileSwappedInForTheTemporaryIsNeverWrittenNorRenamed) {
    const fs::path out = dir_ / "out.bin";
    const fs::path victim = dir_ / "victim.bin";
    WriteFile(out, "old");
    WriteFile(victim, "not to be touched");
    // Three ways to change what the temporary name points at between Open and Commit: remove it,
    // replace it with a link to victim, or rename another file over it.
    const auto swaps = std::vector<std::function<void(const fs::path&)>>{
        [](const fs::path& temporary) { fs::remove(temporary); },
        [&](const fs::path& temporary) {
            fs::remove(temporary);
            fs::create_symlink(victim, temporary);
        },
        [&](const fs::path& temporary) {
            WriteFile(dir_ / "swapped", "someone else's");
            fs::rename(dir_ / "swapped", temporary);
        },
    };
    for (std::size_t i = 0; i < swaps.size(); ++i) {
        SCOPED_TRACE(i);
        platform::DurableReplace replace(out.string());
        ASSERT_TRUE(replace.Create());
        ASSERT_TRUE(replace.Open());
        const fs::path temporary = replace.TemporaryPath();
        swaps[i](temporary);
        platform::ErrorNumber = 0;
        // Each swap makes Commit fail with number 75, leaving out.bin and victim.bin as they were.
        // After the rename, the swapped-in file keeps its own content.
        EXPECT_FALSE(replace.Commit("evil", 4));
        EXPECT_EQ(platform::ErrorNumber, 75);
        EXPECT_EQ(ReadFile(out), "old");
        EXPECT_EQ(ReadFile(victim), "not to be touched");
        if (i == 2) {
            EXPECT_EQ(ReadFile(temporary), "someone else's");
        }
        // The temporary name may not exist, as after the first swap, so removal errors are
        // ignored.
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    // Only the two test files remain: no temporary file, and nothing from the swaps.
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"out.bin", "victim.bin"}));
}

TEST_F(OutputTest, TheWindowClosingMidWriteKeepsTheOldOutputAndLeavesNothing) {
    const fs::path out = dir_ / "out.bin";
    WriteFile(out, "old");
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named);
        platform::UseNamedTemporaryFilesOnly(named);
        platform::DurableReplace replace(out.string());
        ASSERT_TRUE(replace.Create());
        ASSERT_TRUE(replace.Open());
        // Runs on another thread and is joined before Commit, so the removal is complete first. In
        // both modes it leaves only out.bin in the folder.
        std::thread window([] { platform::RemoveTemporaryFiles(); });
        window.join();
        EXPECT_EQ(Names(dir_), (std::set<std::string>{"out.bin"}));
        platform::ErrorNumber = 0;
        // Commit then fails with some nonzero number, and the old output stays.
        EXPECT_FALSE(replace.Commit("new", 3));
        EXPECT_NE(platform::ErrorNumber, 0);
        EXPECT_EQ(ReadFile(out), "old");
        EXPECT_EQ(Names(dir_), (std::set<std::string>{"out.bin"}));

        // A save that starts after the window closed puts nothing in place.
        platform::DurableReplace late(out.string());
        // The && stops at the first step that refuses, and the test needs only one of them to
        // refuse.
        EXPECT_FALSE(late.Create() && late.Open() && late.Commit("late", 4));
        EXPECT_EQ(ReadFile(out), "old");
        EXPECT_EQ(Names(dir_), (std::set<std::string>{"out.bin"}));
        // Lifts the refusal so the next pass and later tests can save again.
        platform::AllowTemporaryFilesAgain();
    }
    platform::UseNamedTemporaryFilesOnly(false);
}

TEST_F(OutputTest, RemovingTemporaryFilesRacesNoReplace) {
    // Each replace either lands whole or leaves the old content; no temporary file survives.
    const fs::path out = dir_ / "out.bin";
    WriteFile(out, "generation 0");
    std::atomic<bool> done{false};
    // Removes and re-allows temporary files in a tight loop until done, so removals land at any
    // step of the replaces below.
    std::thread window([&] {
        while (!done.load()) {
            platform::RemoveTemporaryFiles();
            platform::AllowTemporaryFilesAgain();
            std::this_thread::yield();
        }
    });
    std::string expected = "generation 0";
    for (int generation = 1; generation <= 300; ++generation) {
        const std::string content = "generation " + std::to_string(generation);
        platform::DurableReplace replace(out.string());
        // expected moves forward only on a full success, so after each generation the file must
        // hold either the new content or the last content that succeeded.
        if (replace.Create() && replace.Open() &&
            replace.Commit(content.data(), static_cast<std::int64_t>(content.size()))) {
            expected = content;
        }
        ASSERT_EQ(ReadFile(out), expected);
    }
    done = true;
    // Joined before the final listing, so no removal is still running when the folder is read.
    window.join();
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"out.bin"}));
}

}  // namespace

// Every system call of a request's output steps failed in turn, on the real program code, by
// strace's fault injection: the old output stays byte for byte (or the new one is complete and
// reported as written), nothing is left beside it unless the message names it, and a failure
// is reported in words. An interrupted call is made again and the request succeeds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cipher/process_cypher.h"
#include "cipher/shared_state.h"
#include "platform/backend.h"
#include "platform/durable_file.h"
#include "platform/errors.h"
#include "platform/temporary_files.h"
#include "support/temporary_folder.h"
#include "support/test_data.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The test binary runs itself as the child that makes one request.
constexpr const char* kChildData = "QC_FAULT_CHILD_DATA";
constexpr const char* kChildOut = "QC_FAULT_CHILD_OUT";
constexpr const char* kChildNamed = "QC_FAULT_CHILD_NAMED";
constexpr const char* kChildAhead = "QC_FAULT_CHILD_AHEAD";
constexpr const char* kBegin = "qc-output-steps-begin";
constexpr const char* kEnd = "qc-output-steps-end";
const std::string kKey = "A KEY FOR THE FAULTS";

// Calls that are not the request's own (memory, locks, signals) are left alone.
const std::set<std::string> kNotOurs = {"mmap", "munmap", "brk", "mprotect", "madvise", "mremap",
                                        "futex", "rt_sigprocmask", "rt_sigaction", "gettid",
                                        "getpid", "sched_yield", "faccessat", "faccessat2",
                                        // the worker pool's threads, another matter
                                        "clone", "clone3", "set_robust_list", "rseq"};
// Calls that an interruption is retried on; the request must then succeed.
const std::set<std::string> kRetried = {
    "openat", "write",    "read",      "pread64",    "fsync",     "fallocate", "ftruncate",
    "linkat", "renameat", "renameat2", "flistxattr", "fgetxattr", "unlinkat"};

class ChildRequest : public ::testing::Environment {
  public:
    void SetUp() override {
        const char* data = std::getenv(kChildData);
        const char* out = std::getenv(kChildOut);
        if (data == nullptr || out == nullptr) {
            return;
        }
        platform::InstallBackend(nullptr);
        platform::SetGlobalErrorTrap(true);
        platform::UseNamedTemporaryFilesOnly(std::getenv(kChildNamed) != nullptr);
        platform::PreferWritingAhead(std::getenv(kChildAhead) != nullptr);
        cipher::FillSharedTables();
        ::faccessat(AT_FDCWD, kBegin, F_OK, 0);
        const auto status = cipher::ProcessCypher("E", kKey, data, out);
        ::faccessat(AT_FDCWD, kEnd, F_OK, 0);
        const std::string line = std::to_string(status) + " " + cipher::ErrorMessage;
        std::ofstream(std::string(out) + ".result") << line;
        ::_exit(0);
    }
};
[[maybe_unused]] ::testing::Environment* const kChild =
    ::testing::AddGlobalTestEnvironment(new ChildRequest);

struct Injection {
    std::string call;
    int occurrence;  // counted from the start of the process, as strace counts
};

class OutputFaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "strace is missing or cannot trace here";
        }
        data_ = dir_ / "data.bin";
        out_ = dir_ / "out.bin";
        WriteFile(data_, RandomBytes(100000, 21));
        self_ = fs::read_symlink("/proc/self/exe");
    }
    // Runs the child under strace with `options`; returns its "status message" line.
    // With `ahead`, the result is written ahead, on a thread strace follows too.
    std::string Child(const std::string& options, bool named, bool ahead = false) {
        fs::remove(out_.string() + ".result");
        const std::string command =
            std::string(kChildData) + "='" + data_.string() + "' " + kChildOut + "='" +
            out_.string() + "' " + (named ? std::string(kChildNamed) + "=1 " : "") +
            (ahead ? std::string(kChildAhead) + "=1 " : "") + "strace " + (ahead ? "-f " : "") +
            options + " '" + self_.string() + "' --gtest_filter=OutputFaultsTest.* >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadFile(out_.string() + ".result");
    }

    // The calls between the markers, each with its number among the calls of its name.
    std::vector<Injection> OutputCalls(bool named) {
        const fs::path trace = dir_ / "trace";
        Child("-o '" + trace.string() + "'", named);
        std::ifstream in(trace);
        std::string line;
        std::map<std::string, int> seen;
        std::vector<Injection> calls;
        bool inside = false;
        while (std::getline(in, line)) {
            const auto paren = line.find('(');
            if (paren == std::string::npos || line.starts_with("---") || line.starts_with("+++")) {
                continue;
            }
            const std::string call = line.substr(0, paren);
            const int occurrence = ++seen[call];
            if (line.find(kBegin) != std::string::npos) {
                inside = true;
            } else if (line.find(kEnd) != std::string::npos) {
                inside = false;
            } else if (inside && !kNotOurs.contains(call)) {
                calls.push_back({call, occurrence});
            }
        }
        fs::remove(trace);
        return calls;
    }

    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    void EveryCallFails(const std::string& old, bool named) {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the sanitizer runtime makes system calls of its own (pipes, writes) "
                        "inside the request; the plain build fails every call of its own";
#endif
        const auto reset = [&] {
            for (const auto& entry : fs::directory_iterator(dir_)) {
                if (entry.path() != data_) {
                    fs::remove(entry.path());
                }
            }
            if (!old.empty()) {
                WriteFile(out_, old);
            }
        };
        reset();
        ASSERT_EQ(Child("-o /dev/null", named), "-1 ");
        const std::string coded = ReadFile(out_);
        reset();
        const auto calls = OutputCalls(named);
        ASSERT_GT(calls.size(), 5u);
        std::cout << calls.size() << " calls of the request failed in turn, twice each\n";
        std::set<std::string> expected = {"data.bin"};
        if (!old.empty()) {
            expected.insert("out.bin");
        }
        for (const auto& [call, occurrence] : calls) {
            for (const char* error : {"EIO", "EINTR"}) {
                SCOPED_TRACE(call + " #" + std::to_string(occurrence) + " " + error);
                reset();
                const std::string inject =
                    call + ":error=" + error + ":when=" + std::to_string(occurrence);
                const std::string result =
                    Child("-o /dev/null -e trace=" + call + " -e inject=" + inject, named);
                std::set<std::string> names = Names();
                names.erase("out.bin.result");
                if (result.starts_with("-1 ")) {
                    EXPECT_TRUE(ReadFile(out_) == coded);
                    EXPECT_EQ(names, (std::set<std::string>{"data.bin", "out.bin"}));
                    continue;
                }
                EXPECT_TRUE(result.starts_with("0 ") && result.size() > 10) << result;
                EXPECT_FALSE(std::string(error) == "EINTR" && kRetried.contains(call)) << result;
                if (old.empty()) {
                    EXPECT_FALSE(fs::exists(out_)) << result;
                } else {
                    EXPECT_TRUE(ReadFile(out_) == old) << result;
                }
                // A file left behind is named in the message.
                for (const auto& name : names) {
                    if (!expected.contains(name)) {
                        EXPECT_NE(result.find("The temporary file '" + (dir_ / name).string() +
                                              "' was left behind."),
                                  std::string::npos)
                            << result;
                    }
                }
            }
        }
    }

    testsupport::TemporaryFolder folder_;
    const fs::path& dir_ = folder_.path();
    fs::path data_, out_, self_;
};

// A file-size limit does not kill the process once the platform has started (SIGXFSZ is ignored
// from then on): the save fails with the disk-full message, before any byte of the old output
// changes, and leaves nothing.
TEST_F(OutputFaultsTest, AFileSizeLimitGivesTheDiskFullMessage) {
    const std::string old = RandomBytes(3000, 24);
    for (const bool replacing : {true, false}) {
        SCOPED_TRACE(replacing);
        fs::remove(out_);
        if (replacing) {
            WriteFile(out_, old);
        }
        const pid_t child = ::fork();
        if (child == 0) {
            // As a shell starts a program: the limit set, the signal at its default.
            const rlimit limit{50000, 50000};
            ::signal(SIGXFSZ, SIG_DFL);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::setenv(kChildData, data_.c_str(), 1);
            ::setenv(kChildOut, out_.c_str(), 1);
            ::execl(self_.c_str(), self_.c_str(), "--gtest_filter=OutputFaultsTest.*", nullptr);
            ::_exit(127);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(ReadFile(out_.string() + ".result"),
                  "0 Error saving cryption into output file, '" + out_.string() +
                      "': Err #61: Disk full (There is no free space left on the disk.)");
        fs::remove(out_.string() + ".result");
        EXPECT_EQ(Names(), replacing ? (std::set<std::string>{"data.bin", "out.bin"})
                                     : (std::set<std::string>{"data.bin"}));
        if (replacing) {
            EXPECT_TRUE(ReadFile(out_) == old);
        }
    }
}

// A temporary file that cannot be removed after a failure is named in the message.
TEST_F(OutputFaultsTest, AFailedCleanupNamesTheFileLeftBehind) {
    const std::string old = RandomBytes(3000, 25);
    WriteFile(out_, old);
    const std::string result = Child(
        "-o /dev/null -e trace=fsync,unlinkat -e inject=fsync:error=EIO:when=1 "
        "-e inject=unlinkat:error=EACCES",
        true);
    std::set<std::string> names = Names();
    names.erase("out.bin.result");
    ASSERT_EQ(names.size(), 3u) << result;
    names.erase("data.bin");
    names.erase("out.bin");
    const std::string left = (dir_ / *names.begin()).string();
    EXPECT_EQ(result, "0 Error saving cryption into output file, '" + out_.string() +
                          "': Err #57: Device I/O error (Reading from or writing to a device "
                          "failed.) The temporary file '" +
                          left + "' was left behind.");
    EXPECT_TRUE(ReadFile(out_) == old);
}

// The thread that writes the result ahead fails as the usual write would have: a reservation
// that fails leaves the file to the usual way, which meets the same failure; a failed write is
// the save's failure, with the old output untouched; no room for a second copy writes in place;
// an interrupted call is made again. strace counts each thread's calls apart.
TEST_F(OutputFaultsTest, TheThreadWritingAheadFailsAsTheUsualWriteWould) {
    const std::string old = RandomBytes(3000, 26);
    WriteFile(out_, old);
    const fs::path trace = dir_ / "trace";
    ASSERT_EQ(Child("-o '" + trace.string() + "' -e trace=pwrite64", false, true), "-1 ");
    ASSERT_NE(ReadFile(trace).find("pwrite64("), std::string::npos) << "nothing written ahead";
    fs::remove(trace);
    const std::string coded = ReadFile(out_);
    const std::string ioError = "0 Error saving cryption into output file, '" + out_.string() +
                                "': Err #57: Device I/O error (Reading from or writing to a "
                                "device failed.)";
    struct Case {
        const char* inject;
        std::string result;  // empty: the new content, written
    };
    const std::vector<Case> cases = {
        {"fallocate:error=EIO:when=1", ioError}, {"pwrite64:error=EIO:when=1", ioError},
        {"fallocate:error=EINTR:when=1", ""},    {"pwrite64:error=EINTR:when=1", ""},
        {"pwrite64:error=ENOSPC:when=1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inject);
        WriteFile(out_, old);
        const std::string call = std::string(c.inject).substr(0, std::string(c.inject).find(':'));
        const std::string result =
            Child("-o /dev/null -e trace=" + call + " -e inject=" + c.inject, false, true);
        std::set<std::string> names = Names();
        names.erase("out.bin.result");
        EXPECT_EQ(names, (std::set<std::string>{"data.bin", "out.bin"}));
        if (c.result.empty()) {
            EXPECT_EQ(result, "-1 ");
            EXPECT_TRUE(ReadFile(out_) == coded);
        } else {
            EXPECT_EQ(result, c.result);
            EXPECT_TRUE(ReadFile(out_) == old);
        }
    }
}

TEST_F(OutputFaultsTest, ReplacingThroughAnUnnamedFile) {
    EveryCallFails(RandomBytes(3000, 22), false);
}

TEST_F(OutputFaultsTest, ReplacingThroughANamedFile) {
    EveryCallFails(RandomBytes(3000, 23), true);
}

TEST_F(OutputFaultsTest, MakingANewOutput) {
    EveryCallFails("", false);
}

}  // namespace

// Replacing an output on real files with real owners, bits, ACLs and attributes: whatever way
// the new content takes, the file afterwards is what truncating and writing the old one gives.
#include "platform/durable_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "support/temporary_folder.h"
#include "support/tmpfs.h"

namespace {

namespace fs = std::filesystem;
using Way = platform::DurableReplace::Way;

// Stand-ins for other users; no account is needed for a uid.
constexpr uid_t kOwner = 1000;     // owns the shared files
constexpr uid_t kStranger = 2000;  // writes them
constexpr int kFailedBase = 50;    // a child's status for a failure: the error number + 50
constexpr int kWayBase = 10;       // for a success: the way + 10
constexpr int kPrepared = 4;       // added when the content was made in the prepared file

const std::string kOld = "the old content";
const std::string kNew = "the new content, longer than the old one";

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

struct Identity {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    bool withoutChown = false;  // root that may not give files away
};

bool DropCapability(int capability) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    data[0].effective &= ~(1u << capability);
    data[0].permitted &= ~(1u << capability);
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Runs `work` in a child process as `who`; its result is the child's exit status.
int RunAs(const Identity& who, const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(who.groups.size(), who.groups.data()) != 0 ||
            ::setresgid(who.gid, who.gid, who.gid) != 0 ||
            ::setresuid(who.uid, who.uid, who.uid) != 0 ||
            (who.withoutChown && !DropCapability(CAP_CHOWN))) {
            ::_exit(2);
        }
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

enum class Prepared { No, Mapped, Ahead };

// Mapped: the content is made in the bytes Prepare offers, where it offers them. Ahead: Prepare
// is asked to write ahead instead, and the content is offered in two pieces, the second first.
int Replace(const fs::path& out, const std::string& content, Prepared prepared = Prepared::No) {
    platform::SetGlobalErrorTrap(true);
    platform::ErrorNumber = 0;
    platform::PreferWritingAhead(prepared == Prepared::Ahead);
    platform::DurableReplace replace(out.string());
    const auto size = static_cast<std::int64_t>(content.size());
    const void* data = content.data();
    std::uint8_t* made = prepared != Prepared::No ? replace.Prepare(size) : nullptr;
    if (made != nullptr) {
        std::memcpy(made, content.data(), content.size());
        data = made;
    }
    if (prepared == Prepared::Ahead) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
        replace.WriteAhead(bytes, size / 2, size);
        replace.WriteAhead(bytes, 0, size / 2);
    }
    if (platform::ErrorNumber != 0) {
        return 1;  // preparing is silent
    }
    if (replace.Create() && replace.Open() && replace.Commit(data, size)) {
        const bool taken = made != nullptr || replace.WroteAhead();
        return kWayBase + static_cast<int>(replace.Chosen()) + (taken ? kPrepared : 0);
    }
    return kFailedBase + platform::ErrorNumber;
}

int TruncateAndWrite(const fs::path& out, const std::string& content) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        return 1;
    }
    const bool written =
        ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    return ::close(fd) == 0 && written ? 0 : 1;
}

// Everything a user can see of a file (through links, as a program reading it would).
struct Look {
    std::string content;
    uid_t uid = 0;
    gid_t gid = 0;
    unsigned mode = 0;
    nlink_t links = 0;
    std::map<std::string, std::string> attributes;  // ACLs included
    bool operator==(const Look&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Look& look) {
    out << "uid " << look.uid << " gid " << look.gid << " mode " << std::oct << look.mode
        << std::dec << " links " << look.links << " content '" << look.content << "' attributes";
    for (const auto& [name, value] : look.attributes) {
        out << " " << name << "(" << value.size() << ")";
    }
    return out;
}

Look LookAt(const fs::path& path) {
    Look look;
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    look.content = ReadAll(path);
    look.uid = info.st_uid;
    look.gid = info.st_gid;
    look.mode = info.st_mode & 07777;
    look.links = info.st_nlink;
    char names[4096];
    const auto length = ::listxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[4096];
        const auto size = ::getxattr(path.c_str(), names + at, value, sizeof value);
        look.attributes[names + at] =
            std::string(value, size > 0 ? static_cast<std::size_t>(size) : 0);
    }
    return look;
}

std::set<std::string> Tree(const fs::path& root) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        names.insert(fs::relative(entry.path(), root).string());
    }
    return names;
}

bool Shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

class DurableFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::chmod(dir_.c_str(), 0755);  // the stand-in users must reach their folders
    }
    void TearDown() override {
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
            ::umount2(it->c_str(), MNT_DETACH);
        }
    }
    // A file mounted over the name `out.bin` in `root`; empty where mounting is refused.
    fs::path BindMounted(const fs::path& root) {
        WriteAll(root / "source.bin", kOld);
        WriteAll(root / "out.bin", "");
        if (::mount((root / "source.bin").c_str(), (root / "out.bin").c_str(), nullptr, MS_BIND,
                    nullptr) != 0) {
            return {};
        }
        mounts_.push_back(root / "out.bin");
        return root / "out.bin";
    }

    testsupport::TemporaryFolder folder_;
    const fs::path& dir_ = folder_.path();
    std::vector<fs::path> mounts_;
};

struct Case {
    const char* what;
    // Lays the output out in the given folder and returns its path; empty to skip the case.
    std::function<fs::path(const fs::path&)> make;
    Identity writer;
    Way way;
    bool prepared;  // the new content can be made in its own file from the start
};

fs::path Plain(const fs::path& root, unsigned mode) {
    WriteAll(root / "out.bin", kOld);
    ::chmod((root / "out.bin").c_str(), mode);
    return root / "out.bin";
}

fs::path Foreign(const fs::path& root, unsigned mode) {
    ::chmod(root.c_str(), 0777);  // a shared folder
    const fs::path out = Plain(root, mode);
    EXPECT_EQ(::chown(out.c_str(), kOwner, kOwner), 0);
    return out;
}

TEST_F(DurableFileTest, AReplacedOutputIsWhatTruncatingAndWritingGives) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "playing other users needs root";
    }
    const bool haveAcl = Shell("command -v setfacl >/dev/null");
    const Identity root;
    const Identity stranger{kStranger, kStranger, {kOwner}, false};
    const Identity rootWithoutChown{0, 0, {}, true};
    const std::vector<Case> cases = {
        {"plain", [](const fs::path& r) { return Plain(r, 0644); }, root, Way::Replace, true},
        {"set-uid", [](const fs::path& r) { return Plain(r, 04755); }, root, Way::Replace, true},
        {"set-gid", [](const fs::path& r) { return Plain(r, 02750); }, root, Way::Replace, true},
        {"sticky", [](const fs::path& r) { return Plain(r, 01644); }, root, Way::Replace, true},
        {"access ACL",
         [&](const fs::path& r) {
             const fs::path out = Plain(r, 0600);
             if (!haveAcl) {
                 return fs::path();
             }
             EXPECT_TRUE(
                 Shell("setfacl -m u:" + std::to_string(kOwner) + ":rw '" + out.string() + "'"));
             return out;
         },
         root, Way::Replace, true},
        {"extended attributes",
         [](const fs::path& r) {
             const fs::path out = Plain(r, 0640);
             EXPECT_EQ(::setxattr(out.c_str(), "user.origin", "kept", 4, 0), 0);
             EXPECT_EQ(::setxattr(out.c_str(), "trusted.mark", "x", 1, 0), 0);
             return out;
         },
         root, Way::Replace, true},
        {"someone else's, group-writable, in a shared folder",
         [](const fs::path& r) { return Foreign(r, 0664); }, stranger, Way::InPlace, false},
        {"someone else's, root may not chown", [](const fs::path& r) { return Foreign(r, 0644); },
         rootWithoutChown, Way::InPlace, false},
        {"hard link",
         [](const fs::path& r) {
             const fs::path out = Plain(r, 0644);
             fs::create_hard_link(out, r / "other name.bin");
             return out;
         },
         root, Way::InPlace, false},
        {"writable file in a read-only folder",
         [](const fs::path& r) {
             fs::create_directory(r / "ro");
             const fs::path out = Plain(r / "ro", 0644);
             EXPECT_EQ(::chown(out.c_str(), kStranger, kStranger), 0);
             ::chmod((r / "ro").c_str(), 0555);
             return out;
         },
         Identity{kStranger, kStranger, {}, false}, Way::InPlace, false},
        {"symbolic link",
         [](const fs::path& r) {
             fs::create_directory(r / "other");
             Plain(r / "other", 0640);
             fs::create_symlink("other/out.bin", r / "out.lnk");
             return r / "out.lnk";
         },
         root, Way::Replace, true},
        {"dangling symbolic link",
         [](const fs::path& r) {
             fs::create_directory(r / "other");
             fs::create_symlink("other/later.bin", r / "out.lnk");
             return r / "out.lnk";
         },
         root, Way::Replace, false},
        {"new file", [](const fs::path& r) { return r / "new.bin"; }, root, Way::Replace, true},
        {"a file mounted over the name", [this](const fs::path& r) { return BindMounted(r); }, root,
         Way::InPlace, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const fs::path replaced = dir_ / ("replaced" + std::to_string(i));
        const fs::path prepared = dir_ / ("prepared" + std::to_string(i));
        const fs::path aheadFolder = dir_ / ("ahead" + std::to_string(i));
        const fs::path truncated = dir_ / ("truncated" + std::to_string(i));
        fs::create_directory(replaced);
        fs::create_directory(prepared);
        fs::create_directory(aheadFolder);
        fs::create_directory(truncated);
        const fs::path out = c.make(replaced);
        const fs::path made = c.make(prepared);
        const fs::path ahead = c.make(aheadFolder);
        const fs::path twin = c.make(truncated);
        if (out.empty() || made.empty() || ahead.empty() || twin.empty()) {
            std::cout << "case '" << c.what
                      << "' not run: setfacl is missing or mounting refused\n";
            continue;
        }
        ASSERT_EQ(RunAs(c.writer, [&] { return TruncateAndWrite(twin, kNew); }), 0);
        EXPECT_EQ(RunAs(c.writer, [&] { return Replace(out, kNew); }),
                  kWayBase + static_cast<int>(c.way));
        EXPECT_EQ(RunAs(c.writer, [&] { return Replace(made, kNew, Prepared::Mapped); }),
                  kWayBase + static_cast<int>(c.way) + (c.prepared ? kPrepared : 0));
        // Written ahead, the prepared file is the result exactly where the output is replaced.
        EXPECT_EQ(RunAs(c.writer, [&] { return Replace(ahead, kNew, Prepared::Ahead); }),
                  kWayBase + static_cast<int>(c.way) +
                      (c.prepared && c.way == Way::Replace ? kPrepared : 0));
        EXPECT_EQ(LookAt(out), LookAt(twin));
        EXPECT_EQ(LookAt(made), LookAt(twin));
        EXPECT_EQ(LookAt(ahead), LookAt(twin));
        EXPECT_EQ(LookAt(out).content, kNew);
        EXPECT_EQ(Tree(replaced), Tree(truncated));
        EXPECT_EQ(Tree(prepared), Tree(truncated));
        EXPECT_EQ(Tree(aheadFolder), Tree(truncated));
        EXPECT_EQ(fs::is_symlink(out), fs::is_symlink(twin));
        EXPECT_EQ(fs::is_symlink(made), fs::is_symlink(twin));
        EXPECT_EQ(fs::is_symlink(ahead), fs::is_symlink(twin));
    }
}

// Prepared bytes that the steps do not take, since the output changed after Prepare, are written
// the usual way, and their file's room is free again before that write needs it.
TEST_F(DurableFileTest, PreparedBytesNotTakenAreWrittenTheUsualWayWithTheirRoomFree) {
    const fs::path small = dir_ / "small";
    testsupport::Tmpfs disk(small, "size=96k,huge=always");  // huge: prepared there
    if (!disk.Mounted()) {
        GTEST_SKIP() << disk.Why();
    }
    platform::SetGlobalErrorTrap(true);
    const std::string grown(56 * 1024, 'n');  // with the old 8 KiB, room for one copy only
    struct Change {
        const char* what;
        std::function<void(const fs::path&)> make;  // after Prepare, before step 1
        Way way;
    };
    const std::vector<Change> changes = {
        {"a second link",
         [](const fs::path& out) { fs::create_hard_link(out, out.string() + ".2"); }, Way::InPlace},
        {"another folder under the name",
         [](const fs::path& out) {
             fs::rename(out.parent_path(), out.parent_path().string() + ".old");
             fs::create_directory(out.parent_path());
             WriteAll(out, std::string(8 * 1024, 'o'));
         },
         Way::Replace},
    };
    // Mapped, or written ahead (the whole content offered before step 1).
    for (const bool ahead : {false, true}) {
        platform::PreferWritingAhead(ahead);
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(change.what) + (ahead ? ", written ahead" : ", mapped"));
            fs::remove_all(small / "a");
            fs::remove_all(small / "a.old");
            fs::create_directory(small / "a");
            const fs::path out = small / "a" / "out.bin";
            WriteAll(out, std::string(8 * 1024, 'o'));
            platform::ErrorNumber = 0;
            platform::DurableReplace replace(out.string());
            const auto size = static_cast<std::int64_t>(grown.size());
            const auto* content = reinterpret_cast<const std::uint8_t*>(grown.data());
            std::uint8_t* made = replace.Prepare(size);
            if (ahead) {
                ASSERT_EQ(made, nullptr);
                replace.WriteAhead(content, 0, size);
            } else {
                ASSERT_NE(made, nullptr);
                std::memcpy(made, grown.data(), grown.size());
                content = made;
            }
            change.make(out);
            fs::remove_all(small / "a.old");  // its room is the new folder's now
            ASSERT_TRUE(replace.Create());
            EXPECT_EQ(replace.Chosen(), change.way);
            ASSERT_TRUE(replace.Open());
            EXPECT_TRUE(replace.Commit(content, size)) << platform::ErrorNumber;
            EXPECT_FALSE(replace.WroteAhead());
            EXPECT_TRUE(ReadAll(out) == grown);
        }
    }
    platform::PreferWritingAhead(false);
}

// A prepared page that cannot be had any more (here its file cut short under it, as a failing
// disk or a file system shut down would leave it) does not end the program: the save fails with
// an I/O error, and the old output stays as it was with nothing beside it.
TEST_F(DurableFileTest, PreparedBytesLostUnderTheirMappingFailTheSave) {
    platform::SetGlobalErrorTrap(true);
    const fs::path out = dir_ / "out.bin";
    WriteAll(out, kOld);
    const std::set<std::string> before = Tree(dir_);
    platform::DurableReplace replace(out.string());
    const std::int64_t size = std::int64_t{1} << 20;
    std::uint8_t* made = replace.Prepare(size);
    if (made == nullptr) {
        GTEST_SKIP() << "no mapped file of the output's own in " << dir_;
    }
    int prepared = -1;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (!error && target.starts_with(dir_.string()) && target.ends_with("(deleted)")) {
            prepared = std::stoi(entry.path().filename().string());
        }
    }
    ASSERT_GE(prepared, 0) << "the prepared file is not open";
    ASSERT_EQ(::ftruncate(prepared, 0), 0);
    std::memset(made, 'n', static_cast<std::size_t>(size));  // every page lost, and replaced
    platform::ErrorNumber = 0;
    ASSERT_TRUE(replace.Create());
    ASSERT_TRUE(replace.Open());
    EXPECT_FALSE(replace.Commit(made, size));
    EXPECT_EQ(platform::ErrorNumber, 57);
    EXPECT_EQ(ReadAll(out), kOld);
    EXPECT_EQ(Tree(dir_), before);
}

// The probe that used to open and close a pipe before writing it released a waiting reader
// with an empty stream; the pipe is now opened once.
TEST_F(DurableFileTest, APipeWithAWaitingReaderGetsTheWholeResult) {
    const fs::path pipe = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    platform::SetGlobalErrorTrap(true);
    const std::string content(200000, 'p');
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        std::string received;
        std::thread reader([&] {
            const int fd = ::open(pipe.c_str(), O_RDONLY);
            char buffer[65536];
            ssize_t got = 0;
            while (fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0) {
                received.append(buffer, static_cast<std::size_t>(got));
            }
            ::close(fd);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        platform::DurableReplace replace(pipe.string());
        bool written = false;
        for (int tries = 0; tries < 200 && !written; ++tries) {
            platform::ErrorNumber = 0;
            written = replace.Create() && replace.Open() &&
                      replace.Commit(content.data(), static_cast<std::int64_t>(content.size()));
            if (!written) {
                ASSERT_EQ(platform::ErrorNumber, 68) << "only a reader not yet there may refuse";
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        reader.join();
        EXPECT_TRUE(written);
        EXPECT_EQ(replace.Chosen(), Way::Stream);
        EXPECT_EQ(received.size(), content.size());
    }
    platform::SetGlobalErrorTrap(false);
}

// The kernel follows the output's link, so its own rule applies: in a sticky folder anyone may
// write, a link planted by another user is not followed, even by root.
TEST_F(DurableFileTest, APlantedLinkInASharedStickyFolderIsNotFollowed) {
    if (ReadAll("/proc/sys/fs/protected_symlinks").starts_with("0")) {
        GTEST_SKIP() << "fs.protected_symlinks is off on this machine: the kernel follows any link";
    }
    if (::geteuid() != 0) {
        GTEST_SKIP() << "planting another user's link needs root";
    }
    const fs::path shared = dir_ / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    WriteAll(dir_ / "precious", "root's own file");
    fs::create_symlink(dir_ / "precious", shared / "out.bin");
    ASSERT_EQ(::lchown((shared / "out.bin").c_str(), kStranger, kStranger), 0);
    EXPECT_EQ(Replace(shared / "out.bin", kNew), kFailedBase + platform::kErrorPermissionDenied);
    EXPECT_EQ(ReadAll(dir_ / "precious"), "root's own file");
    EXPECT_TRUE(fs::is_symlink(shared / "out.bin"));
    platform::SetGlobalErrorTrap(false);
}

}  // namespace

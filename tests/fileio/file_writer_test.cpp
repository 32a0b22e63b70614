// The file writer over every kind of target, and a failure at each of its
// steps: the target keeps its old bytes and nothing is left beside it.

#include "fileio/file_writer.h"
#include "fileio/write_faults.h"
#include "tests/support/crash_child.h"
#include "tests/support/posix_only.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#ifndef _WIN32
#include "tests/support/paused_child.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace wright {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

// Sorted, so a comparison with an expected list does not depend on directory order.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

fs::perms modeOf(const std::string& path) {
    return fs::status(path).permissions();
}

// Makes the file refuse writing: no write bit (on Windows, the read-only attribute).
void makeReadOnly(const std::string& path) {
    // Removes the write bits of owner, group and others, and leaves the read bits as they were.
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// Each kind of target the writer is given, what it must find afterwards.
struct TargetCase {
    const char* name;
    const char* posixOnly;  // why Windows has no such target; nullptr where it has
    // Makes the target in `dir`; returns the path to write.
    std::function<std::string(const TempDir& dir)> make;
    // Checks what the folder holds after "new bytes" was written.
    std::function<void(const TempDir& dir)> check;
};

// Each case makes its target, writes "new bytes" through writeWholeFile, then checks both the
// result and that no other name appeared.
const TargetCase kTargets[] = {
    {"NewFile", nullptr,
     [](const TempDir& d) { return d.file("new.txt"); },
     [](const TempDir& d) {
         EXPECT_EQ(readBytes(d.file("new.txt")), "new bytes");
         EXPECT_EQ(namesIn(d.path()), std::vector<std::string>{"new.txt"});
     }},
    {"RegularFileKeepsItsMode", "Windows keeps no permission bits beyond read-only",
     [](const TempDir& d) {
         // The old content is longer than the new, so a write in place without truncation would
         // leave its tail behind.
         writeBytes(d.file("old.txt"), "old bytes, longer than the new");
         fs::permissions(d.file("old.txt"), fs::perms(0640));
         return d.file("old.txt");
     },
     [](const TempDir& d) {
         EXPECT_EQ(readBytes(d.file("old.txt")), "new bytes");
         EXPECT_EQ(modeOf(d.file("old.txt")), fs::perms(0640));
         // The single name shows that no temporary file was left beside the target.
         EXPECT_EQ(namesIn(d.path()), std::vector<std::string>{"old.txt"});
     }},
    {"SymlinkIsWrittenThrough", testing::kNeedsSymlink,
     [](const TempDir& d) {
         fs::create_directory(d.file("real"));
         writeBytes(d.file("real/file.txt"), "old");
         // A relative link: after the write it must still be a link with the same text, and the
         // file it leads to must hold the new bytes.
         fs::create_symlink("real/file.txt", d.file("link.txt"));
         return d.file("link.txt");
     },
     [](const TempDir& d) {
         EXPECT_TRUE(fs::is_symlink(d.file("link.txt")));
         EXPECT_EQ(fs::read_symlink(d.file("link.txt")), "real/file.txt");
         EXPECT_EQ(readBytes(d.file("real/file.txt")), "new bytes");
         EXPECT_EQ(namesIn(d.file("real")), std::vector<std::string>{"file.txt"});
     }},
    {"DanglingSymlinkCreatesItsTarget", testing::kNeedsSymlink,
     [](const TempDir& d) {
         // The link leads nowhere, so the write must create the file it names.
         fs::create_symlink("made.txt", d.file("link.txt"));
         return d.file("link.txt");
     },
     [](const TempDir& d) {
         EXPECT_TRUE(fs::is_symlink(d.file("link.txt")));
         EXPECT_EQ(readBytes(d.file("made.txt")), "new bytes");
     }},
    {"DeviceIsWrittenDirectly", "/dev/null is a POSIX device",
     [](const TempDir&) { return std::string("/dev/null"); },
     [](const TempDir&) { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
};

class FileWriterTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(FileWriterTargets, WritesTheTargetAsItsKindWants) {
    // Targets that Windows lacks are handled by WRIGHT_POSIX_ONLY with the case's reason.
    if (GetParam().posixOnly) WRIGHT_POSIX_ONLY(GetParam().posixOnly);
    TempDir dir;
    const std::string target = GetParam().make(dir);
    writeWholeFile(target, "new bytes");
    GetParam().check(dir);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileWriterTargets, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
TEST(FileWriter, AFifoIsWrittenDirectlyAndNeverReplaced) {
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nobody reads it: refused at once rather than waiting.
    try {
        // Opening a FIFO for writing without blocking, while no reader has it open, fails with
        // ENXIO. That shows the writer writes into the FIFO itself rather than replacing it.
        writeWholeFile(fifo, "lost");
        ADD_FAILURE() << "wrote into a FIFO nobody reads";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), ENXIO) << error.what();
    }
    std::string got;
    // A blocking read-only open waits for a writer. The reader then collects everything until the
    // writer closes.
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        char chunk[256];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<std::size_t>(n));
        if (fd >= 0) ::close(fd);
    });
    // The reader opens the FIFO first; the writer then finds it read.
    for (int tries = 0; tries < 200; ++tries) {
        try {
            writeWholeFile(fifo, "through the pipe");
            break;
        } catch (const FileError& error) {
            ASSERT_EQ(error.errorNumber(), ENXIO) << error.what();
            ::usleep(5000);
        }
    }
    reader.join();
    EXPECT_EQ(got, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
    // It is still a FIFO, and no temporary file was made beside it.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"pipe"});
}

TEST(FileWriter, ADescriptorOfTheProcessIsWrittenInPlace) {
    // /dev/stdout and /dev/fd/N lead to /proc/self/fd/N: a stream the caller
    // holds. Replacing the file it names would cut the caller off from it.
    TempDir dir;
    const std::string path = dir.file("captured.txt");
    writeBytes(path, "");
    // A separate descriptor of the same file, reached through its /proc/self/fd name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat before {};
    ::fstat(fd, &before);
    writeWholeFile("/proc/self/fd/" + std::to_string(fd), "via the descriptor");
    ::close(fd);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // The same inode before and after shows the file was written through the descriptor's name,
    // not replaced.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not written";
    EXPECT_EQ(readBytes(path), "via the descriptor");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"captured.txt"});
}
#else
WRIGHT_SKIPPED_ON_WINDOWS(FileWriter, AFifoIsWrittenDirectlyAndNeverReplaced, testing::kNeedsFifo)
WRIGHT_SKIPPED_ON_WINDOWS(FileWriter, ADescriptorOfTheProcessIsWrittenInPlace,
                          "a process's descriptors are named through /proc on Linux only")
#endif

struct RefusalCase {
    const char* name;
    const char* posixOnly;  // why Windows cannot refuse so; nullptr where it can
    std::function<std::string(const TempDir& dir)> make;
    // The step at which the writer must refuse this target.
    FileStep step;
    const char* reason;  // empty: the system's reason for `error`
    int error;
};

// Each case makes a target that the writer must refuse, at a known step and for a known reason.
const RefusalCase kRefusals[] = {
    {"ReadOnlyFile", nullptr,
     [](const TempDir& d) {
         writeBytes(d.file("ro.txt"), "old");
         makeReadOnly(d.file("ro.txt"));
         return d.file("ro.txt");
     },
     FileStep::Write, "the file is read-only", 0},
    {"ReadOnlyFolder", testing::kNeedsReadOnlyFolder,
     [](const TempDir& d) {
         fs::create_directory(d.file("ro"));
         writeBytes(d.file("ro/file.txt"), "old");
         fs::permissions(d.file("ro"), fs::perms(0555));
         return d.file("ro/file.txt");
     },
     FileStep::Create, "its folder is read-only", 0},
    {"MissingFolder", nullptr, [](const TempDir& d) { return d.file("missing/file.txt"); }, FileStep::Create, "", ENOENT},
    {"Folder", nullptr,
     [](const TempDir& d) {
         fs::create_directory(d.file("folder"));
         return d.file("folder");
     },
     FileStep::Open, "", EISDIR},
    // Replaced, the file would leave its other name the old bytes.
    {"FileOfTwoNames", nullptr,
     [](const TempDir& d) {
         writeBytes(d.file("quest.qrc"), "old");
         fs::create_hard_link(d.file("quest.qrc"), d.file("backup.qrc"));
         return d.file("quest.qrc");
     },
     FileStep::Write,
     "the file has 2 names (hard links), and writing it would leave the other name the old bytes; to give it a "
     "file of its own, copy it first: cp -p '",
     0},
};

class FileWriterRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(FileWriterRefusals, NameTheTargetAndTheReasonAndChangeNothing) {
    if (GetParam().posixOnly) WRIGHT_POSIX_ONLY(GetParam().posixOnly);
    TempDir dir;
    const std::string target = GetParam().make(dir);
    const auto before = namesIn(dir.path());
    // Only a regular file has old bytes to compare; a folder has none.
    const std::string oldBytes = fs::is_regular_file(target) ? readBytes(target) : "";
    try {
        writeWholeFile(target, "new bytes");
        ADD_FAILURE() << "written";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), target);
        EXPECT_EQ(error.step(), GetParam().step);
        // A non-empty reason must begin the error's reason (rfind from 0); otherwise the system's
        // error number is compared.
        if (*GetParam().reason) {
            EXPECT_EQ(error.reason().rfind(GetParam().reason, 0), 0u) << error.reason();
        } else {
            EXPECT_EQ(error.errorNumber(), GetParam().error) << error.what();
        }
    }
    // No name was added or removed, whatever step refused.
    EXPECT_EQ(namesIn(dir.path()), before);
    if (fs::is_regular_file(target)) {
        EXPECT_EQ(readBytes(target), oldBytes);
    }
    // Gives every entry back write permission, 0755 for folders and 0644 for files, so the
    // temporary folder can be removed.
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        fs::permissions(e.path(), e.is_directory() ? fs::perms(0755) : fs::perms(0644));
}

INSTANTIATE_TEST_SUITE_P(Targets, FileWriterRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

class FileWriterFaults : public ::testing::Test {
protected:
    // Disarms the process-wide seam even when a test fails midway.
    void TearDown() override { WriteFaults::disarm(); }
};

TEST_F(FileWriterFaults, AFailureAtEveryStepKeepsTheTargetAndLeavesNothingBehind) {
    TempDir dir;
    const std::string target = dir.file("target.txt");
    writeBytes(target, "old bytes");
    WriteFaults::disarm();
    // A clean write is counted first: the four steps plus the folder sync make 5 calls.
    writeWholeFile(target, "new bytes");
    // The folder's sync comes after the rename: the write is done by then.
    const std::vector<FileStep> expected{FileStep::Create, FileStep::Write, FileStep::Sync, FileStep::Rename};
    ASSERT_EQ(WriteFaults::calls(), static_cast<int>(expected.size()) + 1);
    // Pass n fails the nth call. With n = 3, the sync of the temporary file fails, the error's
    // step is Sync, and the target keeps "old bytes". The fifth call, the folder sync, is checked
    // on its own next.
    for (int n = 1; n <= static_cast<int>(expected.size()); ++n) {
        SCOPED_TRACE("step " + std::to_string(n));
        // Each pass starts from the old bytes, so one pass cannot rely on what the last one left.
        writeBytes(target, "old bytes");
        WriteFaults::failAt(n, ENOSPC);
        try {
            writeWholeFile(target, "new bytes");
            ADD_FAILURE() << "reported written";
        } catch (const FileError& error) {
            EXPECT_EQ(error.step(), expected[static_cast<std::size_t>(n - 1)]);
            EXPECT_EQ(error.errorNumber(), ENOSPC);
            EXPECT_EQ(error.path(), target);
        }
        WriteFaults::disarm();
        EXPECT_EQ(readBytes(target), "old bytes");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"target.txt"});
    }
}

TEST_F(FileWriterFaults, AFolderSyncFailingAfterTheRenameIsToldApartFromAFailedWrite) {
    TempDir dir;
    const std::string target = dir.file("target.txt");
    writeBytes(target, "old bytes");
    // Call 5 is the folder sync after the rename. The write is reported as done, with the failure
    // carried in the outcome instead of thrown.
    WriteFaults::failAt(5, EIO);
    const WriteOutcome outcome = writeWholeFile(target, "new bytes");
    WriteFaults::disarm();
    EXPECT_EQ(readBytes(target), "new bytes");
    ASSERT_TRUE(outcome.folderSyncFailure);
    EXPECT_EQ(outcome.folderSyncFailure->step(), FileStep::Sync);
    EXPECT_EQ(outcome.folderSyncFailure->errorNumber(), EIO);
}

// Holds the lock of `path` as another writer at work does.
class HeldByAnotherWriter {
public:
    // Opens the file for writing and takes its exclusive lock, keeping it while the object lives.
    explicit HeldByAnotherWriter(const std::string& path) {
        EXPECT_EQ(os::File::open(path, os::File::Mode::Write, file_), 0);
        EXPECT_EQ(file_.tryLock(LockKind::Exclusive), LockAnswer::Held);
    }

private:
    os::File file_;
};

TEST_F(FileWriterFaults, AStaleTemporaryFileIsRemovedAndALiveOneWaitedFor) {
    TempDir dir;
    const std::string target = dir.file("quest.qrc");
    // The writer's temporary file: a dot, the target's name, then .wright-tmp, in the target's
    // folder.
    const std::string temporary = dir.file(".quest.qrc.wright-tmp");
    writeBytes(target, "old");
    // What a writer killed mid-write leaves: its temporary file, unlocked.
    writeBytes(temporary, "half a quest");
    // An unlocked temporary file is taken as stale and removed; the write then goes through.
    writeWholeFile(target, "new");
    EXPECT_EQ(readBytes(target), "new");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"quest.qrc"});

    // Another writer at work on the same target holds its temporary file
    // locked: it is waited for, and then the write is refused, not mixed in.
    writeBytes(temporary, "in use");
    {
        HeldByAnotherWriter other(temporary);
        // Limits the wait for the held lock to 50 ms, so the refusal comes quickly.
        WriteFaults::waitForLocksUpTo(std::chrono::milliseconds(50));
        try {
            writeWholeFile(target, "newer");
            ADD_FAILURE() << "written over another writer's temporary file";
        } catch (const FileError& error) {
            EXPECT_EQ(error.step(), FileStep::Create);
            EXPECT_EQ(error.reason(), "another program is writing it just now (" + temporary + ")");
        }
        // The other writer's file and the target are both left as they were.
        EXPECT_EQ(readBytes(temporary), "in use");
        EXPECT_EQ(readBytes(target), "new");
    }
    // With the lock released at the end of the block, the same write goes through.
    writeWholeFile(target, "newer");
    EXPECT_EQ(readBytes(target), "newer");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"quest.qrc"});
}

TEST_F(FileWriterFaults, WithoutLocksNothingIsWritten) {
    TempDir dir;
    const std::string target = dir.file("quest.qrc");
    writeBytes(target, "old");
    // Makes every lock attempt fail with ENOLCK, and the write must stop at the Lock step.
    WriteFaults::failLocksWith(ENOLCK);
    try {
        writeWholeFile(target, "new");
        ADD_FAILURE() << "written without a lock";
    } catch (const FileError& error) {
        EXPECT_EQ(error.step(), FileStep::Lock);
        EXPECT_EQ(error.reason().rfind("the file system gives no locks", 0), 0u) << error.reason();
    }
    EXPECT_EQ(readBytes(target), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"quest.qrc"});
}

#ifndef _WIN32
// A writer in a child process that stops right before its rename until the
// parent lets it go on.
testing::PausedChild pausedWriter(const std::string& target, const std::string& bytes) {
    return testing::PausedChild([&](const std::function<void()>& pause) {
        // The child stops right before its rename, with its temporary file locked, until the
        // parent lets it go on.
        WriteFaults::pauseAt(WriteMoment::Rename, pause);
        writeWholeFile(target, bytes);
    });
}

TEST_F(FileWriterFaults, ASecondWriterNeverTakesTheFirstsTemporaryFileBeforeItsRename) {
    TempDir dir;
    const std::string target = dir.file("quests.pot");
    writeBytes(target, "old");
    testing::PausedChild first = pausedWriter(target, "the first writer's whole template");
    ASSERT_TRUE(first.paused());

    // The second writer waits up to 100 ms for the first's lock, then gives up.
    WriteFaults::waitForLocksUpTo(std::chrono::milliseconds(100));
    try {
        writeWholeFile(target, "the second writer's");
        ADD_FAILURE() << "the second writer went through while the first was at its rename";
    } catch (const FileError& error) {
        // The refusal names the first writer's temporary file.
        EXPECT_EQ(error.reason(), "another program is writing it just now (" + dir.file(".quests.pot.wright-tmp") + ")");
    }
    EXPECT_EQ(readBytes(target), "old");

    // Let go, the first writer finishes with exit status 0, and its whole text is what the target
    // holds.
    EXPECT_EQ(first.finish(), 0) << "the first writer's rename failed";
    EXPECT_EQ(readBytes(target), "the first writer's whole template");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"quests.pot"});
    writeWholeFile(target, "the second writer's");
    EXPECT_EQ(readBytes(target), "the second writer's");
}
#else
WRIGHT_SKIPPED_ON_WINDOWS_F(FileWriterFaults, ASecondWriterNeverTakesTheFirstsTemporaryFileBeforeItsRename,
                            testing::kNeedsFork)
#endif

TEST_F(FileWriterFaults, AReplaceOfAFileAnotherProgramChangedSinceItWasReadIsRefused) {
    TempDir dir;
    const std::string target = dir.file("quest.qrc");
    writeBytes(target, "as read");
    // The stamp of the file as read; writing with it succeeds while the file is unchanged.
    const FileStamp read = stampFile(target);
    writeWholeFile(target, "saved once", read);
    EXPECT_EQ(readBytes(target), "saved once");

    // The stamp is of what was read: another program's bytes are not
    // written over, even of the same length and with the time put back.
    // A time of whole seconds, which every system can put back.
    const fs::file_time_type modified = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(target));
    fs::last_write_time(target, modified);
    const FileStamp before = stampFile(target);
    // Same length as "saved once" and with the time put back, so the stamp must tell the two files
    // apart by more than length and modification time.
    writeBytes(target, "SAVED ONCE");
    fs::last_write_time(target, modified);
    ASSERT_EQ(stampFile(target).modified, before.modified) << "the time was not put back";
    try {
        writeWholeFile(target, "mine", before);
        ADD_FAILURE() << "written over another program's work";
    } catch (const ChangedFileError& error) {
        EXPECT_EQ(error.reason(), "it was changed by another program since it was read");
    }
    EXPECT_EQ(readBytes(target), "SAVED ONCE");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"quest.qrc"});
}

TEST(WholeFiles, EveryTargetIsCheckedBeforeAnyIsWritten) {
    TempDir dir;
    writeBytes(dir.file("a.txt"), "old a");
    writeBytes(dir.file("b.txt"), "old b");
    const fs::perms writable = modeOf(dir.file("b.txt"));
    makeReadOnly(dir.file("b.txt"));
    // b is read-only, so the whole set is refused before a is written.
    EXPECT_THROW(writeWholeFiles({{dir.file("a.txt"), "new a"}, {dir.file("b.txt"), "new b"}}), ReadOnlyFileError);
    EXPECT_EQ(readBytes(dir.file("a.txt")), "old a");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a.txt", "b.txt"}));

    // With b's mode given back, both files are written, and b keeps that mode.
    fs::permissions(dir.file("b.txt"), writable);
    writeWholeFiles({{dir.file("a.txt"), "new a"}, {dir.file("b.txt"), "new b"}});
    EXPECT_EQ(readBytes(dir.file("a.txt")), "new a");
    EXPECT_EQ(readBytes(dir.file("b.txt")), "new b");
    EXPECT_EQ(modeOf(dir.file("b.txt")), writable);
}


// ---- what a replaced file keeps ----

#ifndef _WIN32
struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

std::string attribute(const std::string& path, const char* name) {
    std::string value(4096, '\0');
    // Reads at most 4096 bytes of the attribute's value.
    const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
    // A failure gives a text with the system's reason, so a mismatch shows why the value was
    // missing.
    if (n < 0) return "(none: " + systemReason(errno) + ")";
    value.resize(static_cast<std::size_t>(n));
    return value;
}

// An access ACL as the system stores it in its extended attribute: version
// 2, then entries of tag, permissions and id, sorted by tag.
std::string accessAcl(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
    // Builds the blob entry by entry, each value stored little-endian.
    std::string blob;
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) blob += static_cast<char>(v >> (8 * i));
    };
    const auto put16 = [&](std::uint32_t v) {
        blob += static_cast<char>(v);
        blob += static_cast<char>(v >> 8);
    };
    // The header value 2, before the entries.
    put32(2);
    for (const auto& [tag, perm, id] : entries) {
        put16(tag);
        put16(perm);
        put32(id);
    }
    return blob;
}

// The id written for ACL entries that name no particular user or group.
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

// Runs `body` in a child process and returns its exit status.
int inChild(const std::function<int()>& body) {
    // Flushes every stream before fork, so buffered output is not written twice, once by each
    // process.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Status 99 when the body throws; the message goes to stderr.
        int status = 99;
        try {
            status = body();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
        }
        // _Exit ends the child without running destructors or exit handlers that belong to the
        // test process.
        std::_Exit(status);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // -1 when the child did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileWriterKeeps, TheOwnerGroupModeAttributesAndAclOfTheFile) {
    // Setting another owner with chown needs root, so without root the test is skipped.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
    TempDir dir;
    const std::string target = dir.file("quest.qrc");
    writeBytes(target, "old");
    // A file system without extended attributes skips the test.
    if (::setxattr(target.c_str(), "user.translator", "Marie", 5, 0) != 0)
        GTEST_SKIP() << "the file system of " << dir.path() << " takes no extended attributes: " << systemReason(errno);
    // user::rw- user:1111:rw- group::r-- mask::rw- other::r--
    const std::string acl = accessAcl({{0x01, 6, kNoId}, {0x02, 6, 1111}, {0x04, 4, kNoId}, {0x10, 6, kNoId}, {0x20, 4, kNoId}});
    ASSERT_EQ(::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0) << systemReason(errno);
    ASSERT_EQ(::chown(target.c_str(), 4321, 8765), 0);
    const struct stat before = statOf(target);
    // With an ACL, the group bits of the mode show the mask. So owner rw, mask rw and other r give
    // 0664.
    ASSERT_EQ(before.st_mode & 07777, 0664u);

    writeWholeFile(target, "new");
    const struct stat after = statOf(target);
    EXPECT_EQ(readBytes(target), "new");
    // A new inode shows the file was replaced, so every property checked below had to be carried
    // over to the new file.
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not replaced";
    EXPECT_EQ(after.st_uid, 4321u);
    EXPECT_EQ(after.st_gid, 8765u);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(attribute(target, "user.translator"), "Marie");
    EXPECT_EQ(attribute(target, "system.posix_acl_access"), acl);
}

TEST(FileWriterKeeps, TheGroupOfAFileOfAnotherAccount) {
    if (::geteuid() != 0) GTEST_SKIP() << "writing as another account needs root";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const std::string target = dir.file("quest.qrc");
    writeBytes(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
    ASSERT_EQ(::chown(target.c_str(), 3333, 5555), 0);
    // A translator of the team's group (5555) saves a teammate's file: the
    // file cannot be given to the teammate, but it keeps the team's group.
    const int status = inChild([&] {
        // setgroups and setgid must come before setuid, since after dropping root the child can no
        // longer change its groups. Status 2 reports a failed change.
        const gid_t team = 5555;
        if (::setgroups(1, &team) != 0 || ::setgid(4444) != 0 || ::setuid(4444) != 0) return 2;
        writeWholeFile(target, "new");
        return 0;
    });
    ASSERT_EQ(status, 0);
    const struct stat after = statOf(target);
    EXPECT_EQ(readBytes(target), "new");
    // The owner becomes the writer's account, while the group stays the team's.
    EXPECT_EQ(after.st_uid, 4444u);
    EXPECT_EQ(after.st_gid, 5555u) << "the group was lost";
    EXPECT_EQ(after.st_mode & 07777, 0664u);
}

#if defined(__x86_64__)
// Makes fchmod fail in this process as a FAT file system mounted through
// FUSE makes it fail: "Function not implemented".
bool failFchmodInThisProcess() {
    // Loads the architecture and allows every call on a non-x86_64 one. Otherwise it loads the
    // call number and makes fchmod fail with ENOSYS, while all other calls are allowed.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmod, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program {};
    program.len = static_cast<unsigned short>(sizeof filter / sizeof filter[0]);
    program.filter = filter;
    // NO_NEW_PRIVS lets a process without privileges install the filter. The filter lasts for the
    // rest of the process, which is why it runs only in a child.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST(FileWriterKeeps, TheModeWithoutChangingItWhereItNeedsNoChange) {
    TempDir dir;
    const std::string same = dir.file("same.txt"), other = dir.file("other.txt");
    writeBytes(same, "old");
    writeBytes(other, "old");
    ::chmod(same.c_str(), 0644);
    ::chmod(other.c_str(), 0600);
    // Status 0 means both files behaved as expected; 2, 3 and 4 each name a different way the
    // child went wrong.
    const int status = inChild([&] {
        ::umask(022);  // a new file is made 0644, as `same` is
        if (!failFchmodInThisProcess()) return 2;
        // A new file made under umask 022 is already 0644, as `same` is, so no fchmod is needed
        // and the write succeeds.
        writeWholeFile(same, "new");
        try {
            // `other` is 0600, so its mode must be set. The failing fchmod must refuse at the
            // Chmod step with ENOSYS.
            writeWholeFile(other, "new");
            return 3;
        } catch (const FileError& error) {
            return error.step() == FileStep::Chmod && error.errorNumber() == ENOSYS ? 0 : 4;
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readBytes(same), "new");
    EXPECT_EQ(readBytes(other), "old");
    // The refused file keeps its old bytes and its mode, and no temporary file is left.
    EXPECT_EQ(modeOf(other), fs::perms(0600));
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"other.txt", "same.txt"}));
}
#endif
#else
WRIGHT_SKIPPED_ON_WINDOWS(FileWriterKeeps, TheOwnerGroupModeAttributesAndAclOfTheFile,
                          "owners, groups, POSIX ACLs and extended attributes")
WRIGHT_SKIPPED_ON_WINDOWS(FileWriterKeeps, TheGroupOfAFileOfAnotherAccount, "owners and groups")
WRIGHT_SKIPPED_ON_WINDOWS(FileWriterKeeps, TheModeWithoutChangingItWhereItNeedsNoChange,
                          "permission bits, and a seccomp filter that fails fchmod")
#endif

// ---- several files as one change ----

const std::vector<std::string> kSetNames{"QUEST1.QRC", "QUEST2.QRC", "QUEST3.QRC"};

std::vector<FileContents> newSet(const TempDir& dir) {
    std::vector<FileContents> files;
    for (const std::string& name : kSetNames) files.push_back({dir.file(name), "new " + name});
    return files;
}

void writeOldSet(const TempDir& dir) {
    for (const std::string& name : kSetNames) writeBytes(dir.file(name), "old " + name);
}

// "old" or "new" when every file of the set is so, "mixed" otherwise.
std::string setState(const TempDir& dir) {
    // Classifies each file as old, new or torn. Old, new, old gives two states, so "mixed"; three
    // torn files give "torn".
    std::set<std::string> states;
    for (const std::string& name : kSetNames) {
        const std::string bytes = readBytes(dir.file(name));
        states.insert(bytes == "old " + name ? "old" : bytes == "new " + name ? "new" : "torn");
    }
    return states.size() == 1 ? *states.begin() : "mixed";
}

TEST(WholeFiles, AWriterKilledAtAnyStepLeavesTheSetForTheNextRunOldOrNew) {
    WRIGHT_POSIX_ONLY(testing::kNeedsFork);
    TempDir dir;
    writeOldSet(dir);
    WriteFaults::disarm();
    writeWholeFiles(newSet(dir));
    // The number of write-side calls a clean write of the set makes; more than 3 files' worth of
    // work is required.
    const int steps = WriteFaults::calls();
    ASSERT_GT(steps, 3);
    int finished = 0, mixedBeforeTheNextRun = 0;
    // Pass n kills the writer after n write-side calls, until a pass runs the write to its end.
    for (int n = 0;; ++n) {
        SCOPED_TRACE("killed after write-side call " + std::to_string(n));
        ASSERT_LT(n, 100) << "the write never ran to its end";
        writeOldSet(dir);
        const testing::ChildEnd end = testing::runCrashingAfter(n, [&] {
            writeWholeFiles(newSet(dir));
            return true;
        });
        ASSERT_NE(end, testing::ChildEnd::Failed);
        // A set left mixed before recovery shows the kill fell between two renames.
        if (setState(dir) == "mixed") ++mixedBeforeTheNextRun;

        // The next run's recovery must leave the set entirely old or entirely new, and remove
        // every trace of the write.
        const std::vector<std::string> notes = finishInterruptedWrites(dir.path());
        const std::string state = setState(dir);
        EXPECT_TRUE(state == "old" || state == "new") << state;
        EXPECT_EQ(namesIn(dir.path()), kSetNames) << "something of the write outlived the next run";
        // When recovery reports finishing the set, the set must be new, since it was committed
        // before the kill.
        if (std::any_of(notes.begin(), notes.end(), [](const std::string& note) {
                return note.find("the interrupted write of a set of 3 files was finished") != std::string::npos;
            })) {
            ++finished;
            EXPECT_EQ(state, "new");
        }
        // A run that completed needs no recovery and leaves no notes.
        if (end == testing::ChildEnd::Completed) {
            EXPECT_EQ(state, "new");
            EXPECT_TRUE(notes.empty());
            break;
        }
    }
    EXPECT_GT(mixedBeforeTheNextRun, 0) << "no kill fell between two renames";
    EXPECT_GT(finished, 0) << "no kill fell after the set was committed";
}

TEST(WholeFiles, AFileOfTheSetChangedByAnotherProgramRefusesTheWholeSet) {
    TempDir dir;
    writeOldSet(dir);
    std::vector<FileContents> files = newSet(dir);
    // Each file carries the stamp of its old content as read.
    for (FileContents& f : files) f.expected = stampFile(f.path);
    writeBytes(dir.file("QUEST2.QRC"), "another program's QUEST2");
    // A single changed file refuses the whole set, and none of the three files is written.
    EXPECT_THROW(writeWholeFiles(files), ChangedFileError);
    EXPECT_EQ(readBytes(dir.file("QUEST1.QRC")), "old QUEST1.QRC");
    EXPECT_EQ(readBytes(dir.file("QUEST2.QRC")), "another program's QUEST2");
    EXPECT_EQ(readBytes(dir.file("QUEST3.QRC")), "old QUEST3.QRC");
    EXPECT_EQ(namesIn(dir.path()), kSetNames);
}

TEST(WholeFiles, TheNextRunRemovesStaleTemporaryFilesAndLeavesWhatItCannotJudge) {
    WRIGHT_POSIX_ONLY(testing::kNeedsFifo);
    TempDir dir;
    writeOldSet(dir);
    writeBytes(dir.file(".QUEST1.QRC.wright-tmp"), "left by a killed writer");
    // A temporary file with a numeric suffix is taken as stale too.
    writeBytes(dir.file(".QUEST2.QRC.wright-tmp.1"), "left by an earlier version's second writer");
    // A FIFO under a temporary file's name cannot be judged, so it is left in place with a note.
    ASSERT_EQ(testing::makeFifo(dir.file(".QUEST3.QRC.wright-tmp")), 0);
    const std::vector<std::string> notes = finishInterruptedWrites(dir.path());
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], dir.path() + ": 2 temporary files left by an interrupted write removed "
                                     "(.QUEST1.QRC.wright-tmp, .QUEST2.QRC.wright-tmp.1).");
    EXPECT_EQ(notes[1], dir.file(".QUEST3.QRC.wright-tmp") +
                            " is there, and whether another program still writes it cannot be told (it is not a "
                            "plain file); it is left as it is.");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{".QUEST3.QRC.wright-tmp", "QUEST1.QRC", "QUEST2.QRC",
                                                             "QUEST3.QRC"}));
    // The set's own files are untouched by the cleanup.
    EXPECT_EQ(setState(dir), "old");
}

}  // namespace
}  // namespace wright

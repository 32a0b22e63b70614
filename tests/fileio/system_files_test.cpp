// What fileio promises of the system's files, on every system it runs on: a
// file named outside the system's own code page, the locks of two openings
// of one file, and a whole-file replace of a file another handle reads.

#include "fileio/file_writer.h"
#include "fileio/os.h"
#include "tests/support/accented_folder.h"
#include "tests/support/posix_only.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace wright {
namespace {

using testing::TempDir;

// Wine's ntdll exports its version; Windows' does not.
bool runsUnderWine() {
#ifdef _WIN32
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// The whole file through fileio's own reading, whatever its name.
std::string readThroughFileio(const std::string& path) {
    os::File file;
    EXPECT_EQ(os::File::open(path, os::File::Mode::Read, file), 0) << path;
    std::string bytes(4096, '\0');
    std::size_t got = 0;
    EXPECT_EQ(file.readAt(0, bytes.data(), bytes.size(), got), 0) << path;
    bytes.resize(got);
    return bytes;
}

// The names in `folder` as the system lists them to the standard library
// (in UTF-16 on Windows), given back as UTF-8 and sorted.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(testing::utf8Path(folder))) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SystemFiles, AFileNamedOutsideTheCodePageIsWrittenReplacedAndReadBack) {
    TempDir dir;
    // Cyrillic and Latin letters together: no Windows code page holds both.
    const std::string folder = testing::makeAccentedFolder(dir.path());
    const std::string path = folder + "/CHÂTEAU.000";
    writeWholeFile(path, "first bytes");
    EXPECT_EQ(readThroughFileio(path), "first bytes");
    writeWholeFile(path, "second bytes, longer");
    EXPECT_EQ(readThroughFileio(path), "second bytes, longer");
    // The name as the system keeps it, read back by Qt: nothing else beside it.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"CH\xC3\x82TEAU.000"});
    os::Status status;
    ASSERT_EQ(os::statusOf(path, os::Links::Follow, status), 0);
    EXPECT_EQ(status.kind, os::Kind::Regular);
    EXPECT_EQ(status.size, 20);
}

// Two openings of one file, A and B, taking and letting go of its lock in
// turn: what each asks, and what the system answers.
struct LockStep {
    const char* what;
    int opening;  // 0 for A, 1 for B
    enum { Shared, Exclusive, Unlock } ask;
    LockAnswer answer;  // unused for Unlock
};

const LockStep kLockSteps[] = {
    {"A takes the exclusive lock", 0, LockStep::Exclusive, LockAnswer::Held},
    {"B finds the exclusive lock busy", 1, LockStep::Exclusive, LockAnswer::Busy},
    {"B finds even a shared lock busy", 1, LockStep::Shared, LockAnswer::Busy},
    {"A moves to a shared lock", 0, LockStep::Shared, LockAnswer::Held},
    {"B shares it", 1, LockStep::Shared, LockAnswer::Held},
    {"A cannot move to exclusive while B shares", 0, LockStep::Exclusive, LockAnswer::Busy},
    {"B cannot either while A still shares", 1, LockStep::Exclusive, LockAnswer::Busy},
    {"B lets go", 1, LockStep::Unlock, LockAnswer::Held},
    {"A moves from shared to exclusive", 0, LockStep::Exclusive, LockAnswer::Held},
    {"B finds a shared lock busy again", 1, LockStep::Shared, LockAnswer::Busy},
    {"A lets go", 0, LockStep::Unlock, LockAnswer::Held},
    {"B takes the exclusive lock", 1, LockStep::Exclusive, LockAnswer::Held},
    {"A finds it busy", 0, LockStep::Shared, LockAnswer::Busy},
};

TEST(SystemFiles, TwoOpeningsOfOneFileShareOrExcludeEachOther) {
    TempDir dir;
    const std::string path = dir.file("GAME.BSA");
    testing::writeBytes(path, "archive bytes");
    os::File openings[2];
    for (os::File& file : openings) ASSERT_EQ(os::File::open(path, os::File::Mode::ReadWrite, file), 0);
    for (const LockStep& step : kLockSteps) {
        SCOPED_TRACE(step.what);
        os::File& file = openings[step.opening];
        if (step.ask == LockStep::Unlock) {
            file.unlock();
            continue;
        }
        EXPECT_EQ(file.tryLock(step.ask == LockStep::Exclusive ? LockKind::Exclusive : LockKind::Shared), step.answer);
    }
}

TEST(SystemFiles, AFileAnotherHandleIsReadingCanBeRenamedAwayAndBack) {
    TempDir dir;
    const std::string path = dir.file("QUEST1.QRC"), away = dir.file("QUEST1.OLD");
    testing::writeBytes(path, "the quest");
    os::File reader;
    ASSERT_EQ(os::File::open(path, os::File::Mode::Read, reader), 0);
    ASSERT_EQ(os::rename(path, away), 0);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"QUEST1.OLD"});
    ASSERT_EQ(os::rename(away, path), 0);
    EXPECT_EQ(testing::readBytes(path), "the quest");
}

TEST(SystemFiles, AWholeFileReplacesATargetAnotherHandleIsReading) {
    if (runsUnderWine())
        GTEST_SKIP() << "Wine 8 renames as Windows did before 10 1709: no FileRenameInfoEx with POSIX semantics, "
                        "and a plain rename refuses a target any handle has open";
    TempDir dir;
    const std::string path = dir.file("QUEST1.QRC");
    testing::writeBytes(path, "the old quest");
    os::File reader;
    ASSERT_EQ(os::File::open(path, os::File::Mode::Read, reader), 0);

    writeWholeFile(path, "the new quest, saved");
    EXPECT_EQ(testing::readBytes(path), "the new quest, saved");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"QUEST1.QRC"}) << "a temporary file stayed behind";
    // The reader keeps the file it opened.
    std::string bytes(64, '\0');
    std::size_t got = 0;
    ASSERT_EQ(reader.readAt(0, bytes.data(), bytes.size(), got), 0);
    EXPECT_EQ(bytes.substr(0, got), "the old quest");
}

#ifndef _WIN32
// A library that writes only to a file it opens by name (libgettextpo) is
// caught in memory: every byte it writes, in bulk beyond a pipe's buffer.
TEST(CapturedWrites, HoldEveryByteTheWriterWroteByName) {
    std::string big;
    for (int i = 0; i < 300000; ++i) big.push_back(static_cast<char>('a' + i % 26));
    std::string caught;
    ASSERT_EQ(os::captureWrites(
                  [&](const std::string& name) {
                      std::FILE* f = std::fopen(name.c_str(), "wb");
                      ASSERT_NE(f, nullptr) << name;
                      std::fwrite(big.data(), 1, big.size(), f);
                      std::fclose(f);
                  },
                  caught),
              0);
    EXPECT_TRUE(caught == big) << caught.size() << " bytes caught of " << big.size();
}

// A writer that leaves by an exception with its own descriptor of the pipe
// still open (a library's fatal error through our handler): the exception
// comes through, and that descriptor is closed, else the drain would wait
// for the pipe's end for ever.
TEST(CapturedWrites, AWriterLeavingByAnExceptionHasItsDescriptorClosed) {
    int left = -1;
    std::string caught = "untouched";
    EXPECT_THROW(os::captureWrites(
                     [&](const std::string& name) {
                         left = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
                         ASSERT_GE(left, 0);
                         ASSERT_EQ(::write(left, "half", 4), 4);
                         throw std::runtime_error("the library gave up");
                     },
                     caught),
                 std::runtime_error);
    ASSERT_GE(left, 0);
    EXPECT_EQ(::fcntl(left, F_GETFD), -1) << "the writer's descriptor of the pipe is still open";
    EXPECT_EQ(caught, "untouched") << "a failed capture gave bytes";
}
#else
WRIGHT_SKIPPED_ON_WINDOWS(CapturedWrites, HoldEveryByteTheWriterWroteByName,
                          "names a pipe through /proc/self/fd; only the command line uses it")
WRIGHT_SKIPPED_ON_WINDOWS(CapturedWrites, AWriterLeavingByAnExceptionHasItsDescriptorClosed,
                          "names a pipe through /proc/self/fd; only the command line uses it")
#endif

}  // namespace
}  // namespace wright

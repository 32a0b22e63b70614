#pragma once
// What some tests need of the system that only POSIX systems have: a child
// process forked and ended mid-save, a FIFO, a file-size limit, a mount,
// owners and groups, extended attributes, permission bits that refuse
// reading or a folder's new files. Such a test says so in its first line,
// WRIGHT_POSIX_ONLY("what it needs"), and on Windows reports itself skipped
// with that reason instead of passing without its check. A test whose body
// only POSIX systems compile sits inside `#ifndef _WIN32`, and its `#else`
// lists it with WRIGHT_SKIPPED_ON_WINDOWS so Windows still shows it skipped.

#include "fileio/os.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#ifdef _WIN32
#define WRIGHT_POSIX_ONLY(reason) GTEST_SKIP() << "POSIX only: " << (reason)
#define WRIGHT_SKIPPED_ON_WINDOWS(suite, name, reason) \
    TEST(suite, name) { GTEST_SKIP() << "POSIX only: " << (reason); }
#define WRIGHT_SKIPPED_ON_WINDOWS_F(fixture, name, reason) \
    TEST_F(fixture, name) { GTEST_SKIP() << "POSIX only: " << (reason); }
#else
#define WRIGHT_POSIX_ONLY(reason) static_cast<void>(0)
#endif

namespace wright::testing {

// The reasons most of them give.
inline constexpr const char* kNeedsFork = "ends a forked child process mid-write; Windows has no fork";
inline constexpr const char* kNeedsFifo = "Windows has no FIFOs";
inline constexpr const char* kNeedsReadOnlyFolder =
    "a read-only folder still takes new files on Windows (the attribute means nothing on folders)";
inline constexpr const char* kNeedsUnreadableFile = "Windows has no permission bit that refuses reading a file";
inline constexpr const char* kNeedsSymlink =
    "a symbolic link needs a privilege on Windows, and MinGW's std::filesystem makes none";

inline constexpr const char* kNeedsReplaceOfOpenFile =
    "this system refuses to replace a file any handle has open (Windows without POSIX rename semantics, Wine 8), "
    "so no other program can replace it while it is open";

// Whether a rename here may replace a file another handle has open, as
// another program replacing an open archive does. Every POSIX system may.
inline bool replacesOpenFiles(const std::string& folder) {
    const std::string file = folder + "/.open-file-probe", other = folder + "/.open-file-probe-2";
    std::ofstream(file) << "open";
    std::ofstream(other) << "other";
    bool replaced = false;
    {
        os::File reader;
        if (os::File::open(file, os::File::Mode::Read, reader) == 0) replaced = os::rename(other, file) == 0;
    }
    os::remove(file);
    os::remove(other);
    return replaced;
}

// Makes a FIFO at `path`: 0, or the errno (ENOSYS where there are none).
inline int makeFifo(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return ENOSYS;
#else
    return ::mkfifo(path.c_str(), 0644) == 0 ? 0 : errno;
#endif
}

}  // namespace wright::testing

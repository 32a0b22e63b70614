#pragma once
// The operating system's files as fileio uses them. Every call the
// durability layer makes of the system goes through here, so the whole-file
// writer, the in-place save and its journal are written once, and each system
// has one file of its own: os_posix.cpp, os_windows.cpp.
//
// A failure comes back as an errno value (the Windows side maps its own
// errors onto them), so a caller branches on ENOENT or EEXIST the same way on
// every system and FileError words it with the system's text.

#include "fileio/binary_file.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wright {

// Every lock of the project is a lock over the whole file, one that belongs
// to one opening of the file: two openings exclude each other even inside
// one process, as two programs do. On POSIX systems it is an open file
// description lock (fcntl F_OFD_SETLK): unlike flock it is a record lock,
// which an NFS server sees (NFS emulates flock with record locks itself, so
// a program taking flock and another taking record locks would miss each
// other). On Windows it is LockFileEx.
enum class LockKind { Shared, Exclusive };
enum class LockAnswer {
    Held,
    Busy,         // another opening holds it
    Unsupported,  // the file system gives no locks (NFS without its lock service, some FUSE file systems)
    Failed,       // any other failure; errno says which
};

}  // namespace wright

namespace wright::os {

// What a path names.
enum class Kind { Missing, Regular, Directory, Link, Other };

struct Status {
    Kind kind = Kind::Missing;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch
    std::uint64_t links = 1;    // the names the file has
    // What the file is, whatever its name: equal for two names of one file.
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool anyWriteBit = true;  // some permission bit lets somebody write it

    bool sameFileAs(const Status& other) const { return device == other.device && index == other.index; }
};

enum class Links { Follow, Keep };

// The status of `path` (Kind::Missing when nothing is there, and no error);
// the errno of any other failure.
int statusOf(const std::string& path, Links links, Status& out);

// How a file is opened: `noFollow` refuses a link as the last component
// (ELOOP), `noWait` does not wait for the other end of a FIFO (ENXIO).
struct OpenOptions {
    bool noFollow = false;
    bool noWait = false;
};

// An open file. Positioned reads and writes leave no position behind; a
// stream (a pipe, a terminal) is written in order with append.
class File {
public:
    enum class Mode { Read, ReadWrite, Write };

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // An existing file.
    static int open(const std::string& path, Mode mode, File& out, OpenOptions options = OpenOptions());
    // A new file, made only if nothing is at `path` (EEXIST otherwise), for writing.
    static int createNew(const std::string& path, File& out);
    // A second handle on a stream this process already writes (its standard
    // output, say), or EBADF.
    static int duplicateOwnStream(int descriptor, File& out);

    bool isOpen() const;
    int status(Status& out) const;
    // Up to n bytes from position; `got` says how many (fewer at the end).
    int readAt(std::int64_t position, char* buffer, std::size_t n, std::size_t& got) const;
    int writeAt(std::int64_t position, std::string_view bytes);
    int append(std::string_view bytes);
    // Puts what was written on the disk: the data and what finds it again
    // (sync), or the data alone where the size did not change (syncData).
    int sync();
    int syncData();
    LockAnswer tryLock(LockKind kind);
    void unlock();
    // Closes, saying whether the system took the file back without a fault.
    int close();

    // The native handle, for the few calls of one system (owner settings).
    std::intptr_t native() const { return handle_; }

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
#ifdef _WIN32
    // The lock this opening holds: Windows stacks locks where POSIX replaces them.
    enum class Held { None, Shared, Exclusive };
    Held held_ = Held::None;
#endif
};

// The file `path` leads to, every link on the way followed; the file must exist.
int realPath(const std::string& path, std::string& out);
// What the link at `path` says, as written.
int readLink(const std::string& path, std::string& out);
// Renames `from` over `to`, replacing what was there, as one step.
int rename(const std::string& from, const std::string& to);
int remove(const std::string& path);
// The names in `folder`, "." and ".." left out.
int listFolder(const std::string& folder, std::vector<std::string>& names);
// Whether this process may write the existing file, and may make files in a folder.
bool mayWrite(const std::string& path);
int mayCreateIn(const std::string& folder);

// Whether `path` starts at a root (on Windows a drive or a server share).
bool isAbsolute(const std::string& path);
// The characters that end a folder's name in a path.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "/\\";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// Syncs a folder's entries. EINVAL where the file system cannot sync a folder.
int syncFolder(const std::string& folder);

// Whether FileSystem::sync puts every file of a file system on the disk in
// one call (Linux's syncfs). Where not, each file is synced on its own.
#ifdef _WIN32
inline constexpr bool kSyncsFileSystems = false;
#else
inline constexpr bool kSyncsFileSystems = true;
#endif

// A file system, held from before the writes whose errors its sync must see.
class FileSystem {
public:
    FileSystem() = default;
    ~FileSystem();
    FileSystem(FileSystem&& other) noexcept;
    FileSystem& operator=(FileSystem&&) = delete;
    static int open(const std::string& folder, FileSystem& out);
    // Puts everything written to the file system on the disk.
    int sync();

private:
    std::intptr_t handle_ = -1;
};

// What a library that writes only to a file it opens by name writes, kept in
// memory: `write` is called with the name of a pipe whose other end a thread
// drains, and the bytes come back in `out`. A pipe knows no disk space and no
// file size limit, so nothing is lost to them, and the disk is written by the
// file writer alone. An exception from `write` leaves once every descriptor
// of this process that writes into the pipe is closed (a library's own, left
// open by the exception) and the drain has ended. 0, or the errno of making
// or reading the pipe (ENOSYS where the system has no such names).
int captureWrites(const std::function<void(const std::string& name)>& write, std::string& out);

// A descriptor of a process that `path` names (/dev/stdout, /dev/fd/N,
// /proc/PID/fd/N): written directly, never replaced. `own` is set when the
// descriptor is this process's, to its number.
bool namesAStream(const std::string& path, int& own);

// A C stream on the file `path` (a UTF-8 path, whatever the system's own
// code page), as std::fopen opens it; nullptr and errno on failure.
std::FILE* openStream(const std::string& path, const char* mode);

// What BinaryFile needs of a C stream beyond the C library: positions past
// 2 GiB, a sync to the disk, and when the file was last modified.
int seekStream(std::FILE* stream, std::int64_t position, bool fromEnd);
int tellStream(std::FILE* stream, std::int64_t& out);
int syncStream(std::FILE* stream);
int modifiedOfStream(std::FILE* stream, std::int64_t& out);

// What an owner set on a file that a replace must give its new file.
struct OwnerSettings {
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};
int ownerSettingsOf(const std::string& path, OwnerSettings& out);
// Gives `to` (the new file) the extended attributes of the file at `from`,
// then its permission bits where they differ, then its owner and group where
// this account can give them (the group alone when the pair is refused).
// `failedName` names an attribute that could not be kept.
int keepOwnerSettings(const std::string& from, const OwnerSettings& settings, File& to, FileStep& failedStep,
                      std::string& failedName);

}  // namespace wright::os

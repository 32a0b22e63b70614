#pragma once
// A file edited in place (a game archive): opened for reading and writing on
// an existing regular file, never created, truncated or grown. Every block
// access names its absolute position and goes straight to the system as one
// positioned read or write, so a save of a hundred fields is a hundred small
// writes, not a buffer refilled and flushed at each seek. flush() puts the
// written data on the disk (the size never changes, so the data is all there
// is to sync). All writes pass one hook first, so a test can make the n-th
// write fail; writes and syncs also count for the WriteFaults seam.
//
// The file is known by what it is, not by the name it was opened with:
// realPath() is the file every symbolic link on the way leads to, and the
// rollback journal of a save sits beside it, so every name finds it.
//
// Locks (fileio/file_system.h) are counted: a save may take the exclusive
// lock while its caller already holds it, and the lock goes when the last
// holder lets it go. A reader holds the shared lock, a save or a recovery
// the exclusive one.
//
// This class only opens and accesses the file; openArchive (in_place_save.h)
// also finishes what a save left unfinished.

#include "fileio/binary_file.h"
#include "fileio/file_system.h"
#include "fileio/os.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wright {

// How an archive is opened: read-only for a tool that only dumps it, so a
// read-only file can still be read.
enum class Access { ReadWrite, ReadOnly };

// The lock could not be had: another program holds it (Busy), or the file
// system gives none (Unsupported).
class LockError : public FileError {
public:
    LockError(const std::string& path, LockAnswer answer);
    LockAnswer answer() const { return answer_; }

private:
    LockAnswer answer_;
};

class ArchiveFile {
public:
    // Called before each write with its position and length; it may throw
    // wright::FileError to stand for a failing write.
    using WriteHook = std::function<void(std::int64_t position, std::size_t size)>;

    // Opens an existing regular file. Throws FileError when it cannot; a
    // file without any write permission bit is refused for writing by every
    // account, root included, as the whole-file writer refuses it.
    ArchiveFile(const std::string& path, Access access);
    ~ArchiveFile();
    ArchiveFile(ArchiveFile&& other) noexcept;
    ArchiveFile& operator=(ArchiveFile&&) = delete;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // The path as the caller named it, for messages.
    const std::string& path() const { return path_; }
    // The file itself, links followed.
    const std::string& realPath() const { return realPath_; }
    Access access() const { return access_; }

    std::int64_t size();
    // The number of names (hard links) the file has now.
    std::uint64_t linkCount();
    // Whether `other` is an opening of the same file.
    bool sameFileAs(const ArchiveFile& other) const;

    // Exactly n bytes from position, or FileError.
    std::string readAt(std::int64_t position, std::size_t n);
    // Up to n bytes from position; fewer where the file ends.
    std::size_t readSomeAt(std::int64_t position, char* buffer, std::size_t n);
    void writeAt(std::int64_t position, std::string_view bytes);
    // Throws FileError when the path no longer names the file that was
    // opened (removed, or replaced by another file): a write would then go
    // to a file that nobody will see again.
    void checkStillAtPath() const;
    void flush();
    void close();

    // Takes the lock, waiting up to kLockWait for another program to let it
    // go; throws LockError when it cannot be had. The exclusive lock needs
    // an opening for writing.
    void lock(LockKind kind);
    void unlock();

    // The line that tells that the opening rolled back an unfinished save.
    const std::optional<std::string>& recoveryNote() const { return recoveryNote_; }
    void setRecoveryNote(std::optional<std::string> note) { recoveryNote_ = std::move(note); }

    void setWriteHook(WriteHook hook) { hook_ = std::move(hook); }

private:
    [[noreturn]] void fail(FileStep step, int error) const;
    // The open file, or FileError(path, step, EBADF) once it is closed.
    os::File& open(FileStep step);
    const os::File& open(FileStep step) const;

    std::string path_;
    std::string realPath_;
    Access access_;
    os::File file_;
    std::vector<LockKind> locks_;  // held, innermost last
    WriteHook hook_;
    std::optional<std::string> recoveryNote_;
};

// Holds a lock of an archive for a scope.
class ArchiveLock {
public:
    ArchiveLock(ArchiveFile& file, LockKind kind) : file_(file) { file_.lock(kind); }
    ~ArchiveLock() { file_.unlock(); }
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;

private:
    ArchiveFile& file_;
};

}  // namespace wright

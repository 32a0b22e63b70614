/*
 * Opens a game archive in place and gives positioned reads and writes, a sync, a check that the
 * path still names the opened file, and counted locks. Every access goes through the private
 * open(step), which turns a closed file into a FileError for that step. Writes pass the test hook
 * and then the WriteFaults seam before reaching the system. lock and unlock keep a stack of held
 * kinds, so the system sees only the first lock, an upgrade, a downgrade and the final release.
 */
#include "fileio/archive_file.h"

#include "fileio/file_writer.h"
#include "fileio/write_faults.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace wright {
namespace {

// Exclusive if any held entry is exclusive. An empty list gives Shared, so callers check for
// emptiness first.
LockKind strongest(const std::vector<LockKind>& held) {
    return std::find(held.begin(), held.end(), LockKind::Exclusive) != held.end() ? LockKind::Exclusive
                                                                                 : LockKind::Shared;
}

std::string lockReason(LockAnswer answer) {
    return answer == LockAnswer::Busy ? "another program is saving into it just now" : noLocksReason();
}

}  // namespace

LockError::LockError(const std::string& path, LockAnswer answer)
    : FileError(path, FileStep::Lock, lockReason(answer)), answer_(answer) {}

ArchiveFile::ArchiveFile(const std::string& path, Access access) : path_(path), access_(access) {
    os::Status before;
    // The read-only check runs only when the path can be stat'ed and exists; otherwise the open
    // below reports the problem.
    if (access == Access::ReadWrite && os::statusOf(path, os::Links::Follow, before) == 0 &&
        before.kind != os::Kind::Missing)
        refuseReadOnly(path, before, FileStep::Open);
    if (const int error =
            os::File::open(path, access == Access::ReadOnly ? os::File::Mode::Read : os::File::Mode::ReadWrite, file_))
        fail(FileStep::Open, error);
    // An archive is a plain file: a device or a pipe has no fixed positions.
    os::Status info;
    // The status comes from the opened handle, so it describes exactly what was opened. A
    // non-regular file is reported as EINVAL, and the file is closed before the throw.
    int error = file_.status(info);
    if (error == 0 && info.kind != os::Kind::Regular) error = EINVAL;
    if (error != 0) {
        file_.close();
        fail(FileStep::Open, error);
    }
    // realFile may throw; the handle is closed before the exception goes on.
    try {
        realPath_ = realFile(path);
    } catch (...) {
        file_.close();
        throw;
    }
}

ArchiveFile::~ArchiveFile() = default;

ArchiveFile::ArchiveFile(ArchiveFile&& other) noexcept
    : path_(std::move(other.path_)),
      realPath_(std::move(other.realPath_)),
      access_(other.access_),
      file_(std::move(other.file_)),
      locks_(std::move(other.locks_)),
      hook_(std::move(other.hook_)),
      recoveryNote_(std::move(other.recoveryNote_)) {}

void ArchiveFile::fail(FileStep step, int error) const {
    throw FileError(path_, step, error);
}

os::File& ArchiveFile::open(FileStep step) {
    if (!file_.isOpen()) fail(step, EBADF);
    return file_;
}

const os::File& ArchiveFile::open(FileStep step) const {
    if (!file_.isOpen()) fail(step, EBADF);
    return file_;
}

std::int64_t ArchiveFile::size() {
    os::Status info;
    // Asked of the open handle, not of the path, so a renamed file still reports its own size.
    if (const int error = open(FileStep::Stat).status(info)) fail(FileStep::Stat, error);
    return info.size;
}

std::uint64_t ArchiveFile::linkCount() {
    os::Status info;
    if (const int error = open(FileStep::Stat).status(info)) fail(FileStep::Stat, error);
    return info.links;
}

// Never throws: a closed file or a failed status gives false.
bool ArchiveFile::sameFileAs(const ArchiveFile& other) const {
    os::Status x, y;
    return file_.isOpen() && other.file_.isOpen() && file_.status(x) == 0 && other.file_.status(y) == 0 &&
           x.sameFileAs(y);
}

std::size_t ArchiveFile::readSomeAt(std::int64_t position, char* buffer, std::size_t n) {
    const os::File& file = open(FileStep::Read);
    if (position < 0) fail(FileStep::Read, EINVAL);
    std::size_t got = 0;
    if (const int error = file.readAt(position, buffer, n, got)) fail(FileStep::Read, error);
    return got;
}

std::string ArchiveFile::readAt(std::int64_t position, std::size_t n) {
    std::string bytes(n, '\0');
    // A short read means the file ends before position + n. With n of 0 the result is an empty
    // string.
    if (readSomeAt(position, bytes.data(), n) != n) throw FileError(path_, FileStep::Read, "unexpected end of file");
    return bytes;
}

void ArchiveFile::writeAt(std::int64_t position, std::string_view bytes) {
    os::File& file = open(FileStep::Write);
    if (position < 0) fail(FileStep::Write, EINVAL);
    // The hook may throw, and then the seam may inject an error, before file.writeAt runs. Either
    // failure therefore leaves the bytes unwritten.
    if (hook_) hook_(position, bytes.size());
    if (const int error = WriteFaults::next()) fail(FileStep::Write, error);
    if (const int error = file.writeAt(position, bytes)) fail(FileStep::Write, error);
}

void ArchiveFile::checkStillAtPath() const {
    os::Status opened, named;
    if (const int error = open(FileStep::Stat).status(opened)) fail(FileStep::Stat, error);
    // The path's links are followed. A missing target means the file was removed, and a different
    // file means it was replaced. Both are reported as Write steps, because the check guards a
    // write.
    if (const int error = os::statusOf(path_, os::Links::Follow, named)) fail(FileStep::Stat, error);
    if (named.kind == os::Kind::Missing)
        throw FileError(path_, FileStep::Write, "the file was removed since it was opened");
    if (!opened.sameFileAs(named)) throw FileError(path_, FileStep::Write, "the file was replaced since it was opened");
}

void ArchiveFile::flush() {
    if (const int error = WriteFaults::next()) fail(FileStep::Sync, error);
    const int error = open(FileStep::Sync).syncData();
    // An EINVAL or EROFS from the sync does not count as a failure; any other error throws.
    if (error != 0 && error != EINVAL && error != EROFS) fail(FileStep::Sync, error);
}

void ArchiveFile::lock(LockKind kind) {
    os::File& file = open(FileStep::Lock);
    // Refused before anything is counted, so a read-only opening never records an exclusive hold.
    if (kind == LockKind::Exclusive && access_ == Access::ReadOnly) fail(FileStep::Lock, EBADF);
    // Held already as strongly as asked: only counted.
    if (!locks_.empty() && (kind == LockKind::Shared || strongest(locks_) == LockKind::Exclusive)) {
        locks_.push_back(kind);
        return;
    }
    const LockAnswer answer = waitForLock(file, kind, path_);
    // On failure nothing is pushed, so the stack still matches what is held.
    if (answer != LockAnswer::Held) throw LockError(path_, answer);
    locks_.push_back(kind);
}

void ArchiveFile::unlock() {
    if (locks_.empty()) return;
    const LockKind before = strongest(locks_);
    locks_.pop_back();
    // Once the file is closed only the count drops.
    if (!file_.isOpen()) return;
    if (locks_.empty()) {
        file_.unlock();
    } else if (before == LockKind::Exclusive && strongest(locks_) == LockKind::Shared) {
        // Back to what the outer holder asked for: the holder of the
        // exclusive lock is always granted the shared one.
        (void)file_.tryLock(LockKind::Shared);
    }
}

void ArchiveFile::close() {
    if (!file_.isOpen()) return;
    // The counts are dropped before closing, so a later unlock finds nothing to pop, even when the
    // close throws.
    locks_.clear();
    if (const int error = file_.close()) fail(FileStep::Close, error);
}

}  // namespace wright

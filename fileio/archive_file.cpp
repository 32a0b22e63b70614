#include "fileio/archive_file.h"

#include "fileio/file_writer.h"
#include "fileio/write_faults.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace wright {
namespace {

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
    struct stat before {};
    if (access == Access::ReadWrite && ::stat(path.c_str(), &before) == 0) refuseReadOnly(path, before, FileStep::Open);
    fd_ = ::open(path.c_str(), (access == Access::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) fail(FileStep::Open, errno);
    // An archive is a plain file: a device or a pipe has no fixed positions.
    struct stat info {};
    const int error = ::fstat(fd_, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
    try {
        if (error != 0) fail(FileStep::Open, error);
        realPath_ = realFile(path);
    } catch (...) {
        ::close(std::exchange(fd_, -1));
        throw;
    }
}

ArchiveFile::~ArchiveFile() {
    if (fd_ >= 0) ::close(fd_);
}

ArchiveFile::ArchiveFile(ArchiveFile&& other) noexcept
    : path_(std::move(other.path_)),
      realPath_(std::move(other.realPath_)),
      access_(other.access_),
      fd_(std::exchange(other.fd_, -1)),
      locks_(std::move(other.locks_)),
      hook_(std::move(other.hook_)),
      recoveryNote_(std::move(other.recoveryNote_)) {}

void ArchiveFile::fail(FileStep step, int error) const {
    throw FileError(path_, step, error);
}

int ArchiveFile::openFd(FileStep step) const {
    if (fd_ < 0) fail(step, EBADF);
    return fd_;
}

std::int64_t ArchiveFile::size() {
    struct stat info {};
    if (::fstat(openFd(FileStep::Stat), &info) != 0) fail(FileStep::Stat, errno);
    return info.st_size;
}

std::uint64_t ArchiveFile::linkCount() {
    struct stat info {};
    if (::fstat(openFd(FileStep::Stat), &info) != 0) fail(FileStep::Stat, errno);
    return info.st_nlink;
}

bool ArchiveFile::sameFileAs(const ArchiveFile& other) const {
    struct stat x {}, y {};
    return fd_ >= 0 && other.fd_ >= 0 && ::fstat(fd_, &x) == 0 && ::fstat(other.fd_, &y) == 0 &&
           x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

std::size_t ArchiveFile::readSomeAt(std::int64_t position, char* buffer, std::size_t n) {
    const int fd = openFd(FileStep::Read);
    if (position < 0) fail(FileStep::Read, EINVAL);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, buffer + got, n - got, static_cast<off_t>(position + static_cast<std::int64_t>(got)));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) fail(FileStep::Read, errno);
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

std::string ArchiveFile::readAt(std::int64_t position, std::size_t n) {
    std::string bytes(n, '\0');
    if (readSomeAt(position, bytes.data(), n) != n) throw FileError(path_, FileStep::Read, "unexpected end of file");
    return bytes;
}

void ArchiveFile::writeAt(std::int64_t position, std::string_view bytes) {
    const int fd = openFd(FileStep::Write);
    if (position < 0) fail(FileStep::Write, EINVAL);
    if (hook_) hook_(position, bytes.size());
    if (const int error = WriteFaults::next()) fail(FileStep::Write, error);
    std::size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t w = ::pwrite(fd, bytes.data() + put, bytes.size() - put,
                                   static_cast<off_t>(position + static_cast<std::int64_t>(put)));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) fail(FileStep::Write, w < 0 ? errno : EIO);
        put += static_cast<std::size_t>(w);
    }
}

void ArchiveFile::checkStillAtPath() const {
    struct stat open {}, named {};
    if (::fstat(openFd(FileStep::Stat), &open) != 0) fail(FileStep::Stat, errno);
    if (::stat(path_.c_str(), &named) != 0) {
        if (errno == ENOENT) throw FileError(path_, FileStep::Write, "the file was removed since it was opened");
        fail(FileStep::Stat, errno);
    }
    if (open.st_dev != named.st_dev || open.st_ino != named.st_ino)
        throw FileError(path_, FileStep::Write, "the file was replaced since it was opened");
}

void ArchiveFile::flush() {
    if (const int error = WriteFaults::next()) fail(FileStep::Sync, error);
    if (::fdatasync(openFd(FileStep::Sync)) != 0 && errno != EINVAL && errno != EROFS) fail(FileStep::Sync, errno);
}

void ArchiveFile::lock(LockKind kind) {
    const int fd = openFd(FileStep::Lock);
    if (kind == LockKind::Exclusive && access_ == Access::ReadOnly) fail(FileStep::Lock, EBADF);
    // Held already as strongly as asked: only counted.
    if (!locks_.empty() && (kind == LockKind::Shared || strongest(locks_) == LockKind::Exclusive)) {
        locks_.push_back(kind);
        return;
    }
    const LockAnswer answer = waitForLock(fd, kind, path_);
    if (answer != LockAnswer::Held) throw LockError(path_, answer);
    locks_.push_back(kind);
}

void ArchiveFile::unlock() {
    if (locks_.empty()) return;
    const LockKind before = strongest(locks_);
    locks_.pop_back();
    if (fd_ < 0) return;
    if (locks_.empty()) {
        releaseLock(fd_);
    } else if (before == LockKind::Exclusive && strongest(locks_) == LockKind::Shared) {
        // Back to what the outer holder asked for: the holder of the
        // exclusive lock is always granted the shared one.
        (void)tryLock(fd_, LockKind::Shared, path_);
    }
}

void ArchiveFile::close() {
    if (fd_ < 0) return;
    const int fd = std::exchange(fd_, -1);
    locks_.clear();
    if (::close(fd) != 0) fail(FileStep::Close, errno);
}

}  // namespace wright

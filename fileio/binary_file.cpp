/*
 * Wraps a std::FILE in a move-only owner that turns every failure into a FileError carrying the
 * path, the FileStep and an errno or text reason, with fail() as the throw point for errno
 * failures. Each member fails with EBADF once the stream is gone. Write, flush and close first
 * take WriteFaults::next(), and a nonzero value is reported as a system error would be.
 */
#include "fileio/binary_file.h"

#include "fileio/os.h"
#include "fileio/write_faults.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace wright {

// std::strerror's text is copied into the returned string at once.
std::string systemReason(int error) {
    return std::strerror(error);
}

const char* stepName(FileStep step) {
    switch (step) {
        case FileStep::Open: return "open";
        case FileStep::Create: return "create";
        case FileStep::Read: return "read";
        case FileStep::Write: return "write";
        case FileStep::Seek: return "seek";
        case FileStep::Tell: return "tell";
        case FileStep::Flush: return "flush";
        case FileStep::Sync: return "sync";
        case FileStep::Close: return "close";
        case FileStep::Rename: return "rename";
        case FileStep::Remove: return "remove";
        case FileStep::Stat: return "stat";
        case FileStep::Lock: return "lock";
        case FileStep::Chmod: return "chmod";
        case FileStep::Chown: return "chown";
        case FileStep::Attributes: return "attributes";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    return "access";
}

FileError::FileError(const std::string& path, FileStep step, const std::string& reason)
    : std::runtime_error(path + ": " + stepName(step) + " failed: " + reason),
      path_(path),
      step_(step),
      reason_(reason) {}

FileError::FileError(const std::string& path, FileStep step, int errorNumber)
    : FileError(path, step, errorNumber ? systemReason(errorNumber) : std::string("unknown error")) {
    errorNumber_ = errorNumber;
}

PathKind pathKind(const std::string& path) {
    os::Status status;
    // A status call that fails for any reason, not only absence, is reported as Missing.
    if (os::statusOf(path, os::Links::Follow, status) != 0) return PathKind::Missing;
    switch (status.kind) {
        case os::Kind::Missing: return PathKind::Missing;
        case os::Kind::Regular: return PathKind::Plain;
        case os::Kind::Directory: return PathKind::Folder;
        default: return PathKind::Other;
    }
}

BinaryFile::BinaryFile(const std::string& path, const char* mode) : path_(path) {
    // Cleared so that a null stream with errno never set gives "unknown error" rather than a stale
    // reason.
    errno = 0;
    file_ = os::openStream(path, mode);
    if (!file_) fail(FileStep::Open, errno);
}

BinaryFile::~BinaryFile() {
    // Closes without checking, so a failing close here goes unseen.
    if (file_) std::fclose(file_);
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : path_(std::move(other.path_)), file_(std::exchange(other.file_, nullptr)) {}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
    if (this != &other) {
        if (file_) std::fclose(file_);
        path_ = std::move(other.path_);
        file_ = std::exchange(other.file_, nullptr);
    }
    return *this;
}

void BinaryFile::fail(FileStep step, int error) const {
    throw FileError(path_, step, error);
}

void BinaryFile::seek(std::int64_t position) {
    if (!file_) fail(FileStep::Seek, EBADF);
    // A negative offset is refused with EINVAL before the system sees it.
    if (position < 0) fail(FileStep::Seek, EINVAL);
    if (const int error = os::seekStream(file_, position, false)) fail(FileStep::Seek, error);
}

std::int64_t BinaryFile::position() {
    if (!file_) fail(FileStep::Tell, EBADF);
    std::int64_t at = 0;
    if (const int error = os::tellStream(file_, at)) fail(FileStep::Tell, error);
    return at;
}

std::int64_t BinaryFile::size() {
    const std::int64_t here = position();
    // The `true` flag moves to the end, and the position there is the length: at 10 in a 100-byte
    // file, end is 100 and seek(10) restores the place.
    if (const int error = os::seekStream(file_, 0, true)) fail(FileStep::Seek, error);
    const std::int64_t end = position();
    seek(here);
    return end;
}

std::size_t BinaryFile::readSome(void* buffer, std::size_t n) {
    if (!file_) fail(FileStep::Read, EBADF);
    if (n == 0) return 0;
    errno = 0;
    const std::size_t got = std::fread(buffer, 1, n, file_);
    // A short count without the error flag is end of file and is returned. With the flag set,
    // errno is saved before clearerr resets the flag.
    if (got < n && std::ferror(file_)) {
        const int error = errno;
        std::clearerr(file_);
        fail(FileStep::Read, error);
    }
    return got;
}

void BinaryFile::readExact(void* buffer, std::size_t n) {
    // A short read throws with a text reason, so errorNumber() is 0.
    if (readSome(buffer, n) != n) throw FileError(path_, FileStep::Read, "unexpected end of file");
}

void BinaryFile::write(const void* buffer, std::size_t n) {
    if (!file_) fail(FileStep::Write, EBADF);
    if (n == 0) return;
    if (const int injected = WriteFaults::next()) fail(FileStep::Write, injected);
    errno = 0;
    if (std::fwrite(buffer, 1, n, file_) != n) {
        const int error = errno;
        std::clearerr(file_);
        fail(FileStep::Write, error);
    }
}

void BinaryFile::flush() {
    if (!file_) fail(FileStep::Flush, EBADF);
    if (const int injected = WriteFaults::next()) fail(FileStep::Flush, injected);
    errno = 0;
    if (std::fflush(file_) != 0) fail(FileStep::Flush, errno);
    const int error = os::syncStream(file_);
    // EINVAL and EROFS from the sync are not reported. Other sync errors throw with step Sync,
    // apart from the Flush failure above.
    if (error != 0 && error != EINVAL && error != EROFS) fail(FileStep::Sync, error);
}

void BinaryFile::close() {
    if (!file_) return;
    // Cleared first, so even when this throws the destructor will not close the stream again.
    std::FILE* f = std::exchange(file_, nullptr);
    const int injected = WriteFaults::next();
    errno = 0;
    const bool closed = std::fclose(f) == 0;
    // The injected fault is taken before fclose but thrown after it, so the stream is closed
    // either way, and it wins over a real close error.
    if (injected) fail(FileStep::Close, injected);
    if (!closed) fail(FileStep::Close, errno);
}

std::int64_t BinaryFile::modified() {
    if (!file_) fail(FileStep::Stat, EBADF);
    std::int64_t at = 0;
    if (const int error = os::modifiedOfStream(file_, at)) fail(FileStep::Stat, error);
    return at;
}

}  // namespace wright

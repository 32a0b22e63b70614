#include "fileio/file_system.h"

#include "fileio/write_faults.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace wright {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string realFile(const std::string& path) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) throw FileError(path, FileStep::Open, errno);
    return resolved;
}

LockAnswer tryLock(int fd, LockKind kind, const std::string& path) {
    struct flock request {};
    request.l_type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
    request.l_whence = SEEK_SET;  // from 0 to the end, however the file grows
    for (;;) {
        int error = WriteFaults::nextLock();
        if (error == 0 && ::fcntl(fd, F_OFD_SETLK, &request) == 0) return LockAnswer::Held;
        if (error == 0) error = errno;
        switch (error) {
            case EINTR: continue;
            case EAGAIN:
            case EACCES: return LockAnswer::Busy;
            // ENOLCK: NFS without its lock daemon; EOPNOTSUPP and EINVAL: file
            // systems (and kernels) that take no such locks.
            case ENOLCK:
            case EOPNOTSUPP:
            case EINVAL: return LockAnswer::Unsupported;
            default: throw FileError(path, FileStep::Lock, error);
        }
    }
}

LockAnswer waitForLock(int fd, LockKind kind, const std::string& path) {
    const auto until = std::chrono::steady_clock::now() + WriteFaults::lockWait().value_or(kLockWait);
    for (;;) {
        const LockAnswer answer = tryLock(fd, kind, path);
        if (answer != LockAnswer::Busy || std::chrono::steady_clock::now() >= until) return answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void releaseLock(int fd) {
    struct flock request {};
    request.l_type = F_UNLCK;
    request.l_whence = SEEK_SET;
    (void)::fcntl(fd, F_OFD_SETLK, &request);
}

std::string noLocksReason() {
    return "the file system gives no locks (an NFS mount without its lock service, or a file system that has "
           "none), so another program writing the same file could not be kept out";
}

void syncFolderUnlessUnsupported(const std::string& folder) {
    if (const int error = WriteFaults::next()) throw FileError(folder, FileStep::Sync, error);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw FileError(folder, FileStep::Sync, errno);
    const int error = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    if (error != 0 && error != EINVAL) throw FileError(folder, FileStep::Sync, error);
}

void refuseHardLinks(const std::string& path, std::uint64_t links, FileStep step, Writing writing) {
    if (links <= 1) return;
    const std::string copy = path + ".copy";
    const std::string others = links == 2 ? "the other name" : "the other names";
    throw HardLinkedFileError(
        path, step,
        "the file has " + std::to_string(links) + " names (hard links), and writing it would " +
            (writing == Writing::InPlace ? "change " + others + " too" : "leave " + others + " the old bytes") +
            "; to give it a file of its own, copy it first: cp -p '" + path + "' '" + copy + "' && mv '" + copy +
            "' '" + path + "'");
}

}  // namespace wright

/*
 * Implements the path, lock and folder-sync helpers the writers share, each failure a FileError
 * naming path and step. WriteFaults can shorten the lock wait and fail a sync before the system is
 * asked.
 */
#include "fileio/file_system.h"

#include "fileio/write_faults.h"

#include <cerrno>
#include <thread>

namespace wright {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of(os::kPathSeparators);
    // A bare name gives "."; "a/b/c" gives "a/b".
    if (slash == std::string::npos) return ".";
    // The root, or on Windows a drive's root ("C:/").
    if (slash == 0 || (slash == 2 && path[1] == ':' && os::kPathSeparators.size() > 1)) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const std::size_t slash = path.find_last_of(os::kPathSeparators);
    // A trailing separator gives an empty name: "a/" gives "".
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string realFile(const std::string& path) {
    std::string real;
    if (const int error = os::realPath(path, real)) throw FileError(path, FileStep::Open, error);
    return real;
}

LockAnswer tryLock(os::File& file, LockKind kind, const std::string& path) {
    const LockAnswer answer = file.tryLock(kind);
    // Only Failed throws, with errno as the reason; Held, Busy and Unsupported go back to the
    // caller.
    if (answer == LockAnswer::Failed) throw FileError(path, FileStep::Lock, errno);
    return answer;
}

LockAnswer waitForLock(os::File& file, LockKind kind, const std::string& path) {
    const auto until = std::chrono::steady_clock::now() + WriteFaults::lockWait().value_or(kLockWait);
    for (;;) {
        const LockAnswer answer = tryLock(file, kind, path);
        // Busy is retried every 10 ms, and once the deadline passes it is returned rather than
        // thrown.
        if (answer != LockAnswer::Busy || std::chrono::steady_clock::now() >= until) return answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string noLocksReason() {
    return "the file system gives no locks (an NFS mount without its lock service, or a file system that has "
           "none), so another program writing the same file could not be kept out";
}

void syncFolderUnlessUnsupported(const std::string& folder) {
    if (const int error = WriteFaults::next()) throw FileError(folder, FileStep::Sync, error);
    const int error = os::syncFolder(folder);
    if (error != 0 && error != EINVAL) throw FileError(folder, FileStep::Sync, error);
}

void refuseHardLinks(const std::string& path, std::uint64_t links, FileStep step, Writing writing) {
    // Zero or one link passes; with 2 links the message says "the other name", with 3 "the other
    // names".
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

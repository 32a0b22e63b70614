#pragma once
// What the writers of fileio/ share about files as the system knows them: the
// folder and the name of a path, the file a path leads to, the lock every
// writer takes, the sync that makes a folder's entries last, and the
// refusals every writer makes alike.

#include "fileio/binary_file.h"
#include "fileio/os.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace wright {

// The folder of `path` as written ("." for a bare name, "/" for the root).
std::string folderOf(const std::string& path);
// The last component of `path`.
std::string baseOf(const std::string& path);

// The file `path` leads to: every symbolic link on the way followed, so each
// name of one file gives the same answer. The file must exist; throws
// FileError(path, Open, ...) otherwise.
std::string realFile(const std::string& path);

// How long a lock that another program holds is waited for; a save of every
// name of the game holds one for a fraction of a second.
inline constexpr std::chrono::milliseconds kLockWait{3000};

// Tries the lock until it is held or kLockWait has passed: held, held by
// another opening, or a file system that gives no locks. Throws
// FileError(path, Lock, ...) for any other failure.
LockAnswer waitForLock(os::File& file, LockKind kind, const std::string& path);
// One try, with the same answers.
LockAnswer tryLock(os::File& file, LockKind kind, const std::string& path);

// The reason a save gives when the file system gives no locks.
std::string noLocksReason();

// Makes what was created, renamed or removed in `folder` last. Some file
// systems cannot sync a folder at all and say so (EINVAL): their entries are
// as durable as they get, and that is not a failure. Any other failure throws
// FileError(folder, Sync, ...). Counts for the WriteFaults seam.
void syncFolderUnlessUnsupported(const std::string& folder);

// A file with more than one name (hard link) cannot be written without
// changing what its other names show (written in place) or leaving them the
// old bytes (replaced): either way silently. Such a file is refused.
class HardLinkedFileError : public FileError {
public:
    using FileError::FileError;
};

// How a writer changes a file: its bytes in place (every name shows the
// change), or a new file renamed over it (the other names keep the old one).
enum class Writing { InPlace, ByReplacing };

// Throws HardLinkedFileError(path, step, ...) when the regular file at
// `path` has more than one name (`links`), naming the count, what writing it
// would do to the other names, and how to give `path` a file of its own.
void refuseHardLinks(const std::string& path, std::uint64_t links, FileStep step, Writing writing);

}  // namespace wright

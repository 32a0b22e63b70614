#pragma once
// The one way the project writes a whole file (a saved quest, an export, a
// catalogue, a picture).
//
// A regular file is replaced, never rewritten in place: the bytes go to a
// temporary file created exclusively beside the target and locked for as
// long as it exists under that name. It is written and synced, given the
// target's owner and group, extended attributes (ACLs among them) and
// permission bits, and renamed over the target, its descriptor still open
// and locked; then the folder is synced. A failure at any step before the
// rename removes the temporary file and leaves the target as it was. Every
// failure throws FileError naming the target, the step and the system's
// reason, with its errno.
//
// A symbolic link is written through: the file it leads to is replaced and
// the link stays a link. A target that exists and is not a regular file (a
// FIFO, a terminal, a device, standard output and the /dev/fd links to it)
// is written directly, without a temporary file, and never replaced.
//
// Refused before anything is created: a regular target without any write
// permission bit (the user's "do not touch", for every account, root
// included, as the in-place saves refuse it: refuseReadOnly); a target of
// more than one name (a replace would leave the other names the old bytes);
// a target whose owner or group the new file could not be given; a file
// system without locks.
//
// One temporary name serves a target, ".NAME.wright-tmp": a second writer of
// the same target waits for the first (kLockWait), so the two never write
// over each other's temporary file. One that a killed writer left behind is
// told from a live one by its lock, and removed by the next writer of the
// target, or by finishInterruptedWrites in its folder.
//
// A caller that read the target can hand the writer a FileStamp of what it
// read: the replace is then refused (ChangedFileError) when another program
// changed the file since, so its work is never written over.

#include "fileio/binary_file.h"
#include "fileio/file_system.h"
#include "fileio/os.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wright {

// A target refused because it is read-only.
class ReadOnlyFileError : public FileError {
public:
    using FileError::FileError;
};

// A target refused because another program changed it since it was read.
class ChangedFileError : public FileError {
public:
    using FileError::FileError;
};

// Throws ReadOnlyFileError(path, step, "the file is read-only") for an existing
// regular file that has no write permission bit, or that the system will not
// let this process write.
void refuseReadOnly(const std::string& path, const os::Status& status, FileStep step);

// The checks FileWriter makes of `target` before it creates anything: throws
// what its constructor would throw for a read-only target, one of several
// names, or a folder that refuses the temporary file (a folder without any
// write permission bit counts as read-only too), so that a caller can list
// every problem of several targets before writing any.
void checkReplaceable(const std::string& target);

// What a reader saw of a file.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch
    std::string bytes;
};

// The file's stamp as it is now: its size and modification time, and its
// bytes read whole. Throws FileError.
FileStamp stampFile(const std::string& path);

class FileWriter {
public:
    // Prepares the write of `target`: checks it, finishes or removes what an
    // interrupted write left beside it, and creates the temporary file (or
    // opens a direct target). With `expected`, the replace is refused when
    // the target no longer matches it.
    explicit FileWriter(const std::string& target, std::optional<FileStamp> expected = std::nullopt);

    ~FileWriter();
    FileWriter(FileWriter&& other) noexcept;
    FileWriter& operator=(FileWriter&&) = delete;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    const std::string& target() const { return target_; }
    // Whether the target is replaced by rename (a regular file, or none yet).
    bool replaces() const { return replaces_; }

    void write(std::string_view bytes);

    // Writes what is buffered, gives the temporary file what the target's
    // owner set, and syncs it to disk (unless the caller syncs the whole file
    // system itself, see writeWholeFiles). A direct target is closed here.
    enum class Sync { File, Deferred };
    void finish(Sync sync = Sync::File);
    // Throws ChangedFileError when the target no longer matches the stamp
    // the writer was given. publish checks it too, right before the rename.
    void checkExpected() const;
    // Renames the finished temporary file over the target, then syncs the
    // folder unless the caller does. The rename is the commit: a folder sync
    // failing after it does not throw, folderSyncFailure() says so. The
    // temporary file's lock is let go after the rename, or, with
    // Release::Later, when the writer is destroyed.
    enum class FolderSync { Now, Deferred };
    enum class Release { Now, Later };
    void publish(FolderSync folder = FolderSync::Now, Release release = Release::Now);
    void commit() {
        finish();
        publish();
    }

    // The folder holding the target's temporary file ("." when relative).
    const std::string& folder() const { return folder_; }
    // The file replaced: the target, links followed.
    const std::string& replacedFile() const { return final_; }
    // The stamp of what the target holds once published, `bytes` being
    // what was written.
    FileStamp writtenStamp(std::string bytes) const;
    // When the folder's sync after the rename failed: the write is done, but
    // whether it lasts a power cut is not known.
    const std::optional<FileError>& folderSyncFailure() const { return folderSyncFailure_; }
    // What was finished or removed of interrupted writes beside the target.
    const std::vector<std::string>& notes() const { return notes_; }
    // Whether a finished but unpublished temporary file is left in place
    // when the writer goes (a set's commit record names it: the next run in
    // the folder renames it), rather than removed.
    void leaveForTheNextRun(bool leave) noexcept;

private:
    FileWriter() = default;
    void createTemporary();
    void keepOwnersSettings();
    void flushBuffer();
    void abandon() noexcept;
    [[noreturn]] void fail(FileStep step, int error);

    std::string target_;     // as the caller named it, for messages
    std::string final_;      // the file replaced, links followed
    std::string folder_;
    std::string temporary_;  // empty when written directly
    std::string buffer_;
    std::optional<FileStamp> expected_;
    os::File file_;
    bool replaces_ = false;
    bool existed_ = false;
    os::OwnerSettings old_;
    bool finished_ = false;
    bool published_ = false;
    bool left_ = false;
    std::optional<FileError> folderSyncFailure_;
    std::vector<std::string> notes_;
};

// What a whole-file write left to say once it was done.
struct WriteOutcome {
    std::optional<FileError> folderSyncFailure;  // written, but whether it lasts is not known
    std::vector<std::string> notes;              // interrupted writes finished or removed on the way
};

// The line that says `what` was written but that its folder's sync failed
// ("<what> written, but whether it lasts is not known: <why>."), or nothing
// when the sync went through.
std::optional<std::string> notDurableLine(const std::string& what, const std::optional<FileError>& folderSyncFailure);

// Writes `bytes` as the whole file at `path`.
WriteOutcome writeWholeFile(const std::string& path, std::string_view bytes,
                            std::optional<FileStamp> expected = std::nullopt);

struct FileContents {
    FileContents() = default;
    FileContents(std::string target, std::string content, std::optional<FileStamp> read = std::nullopt)
        : path(std::move(target)), bytes(std::move(content)), expected(std::move(read)) {}

    std::string path;
    std::string bytes;
    std::optional<FileStamp> expected;  // what the caller read there, when it did
};

// Some of several files were replaced before a rename failed.
class PartialWriteError : public FileError {
public:
    PartialWriteError(const FileError& error, std::vector<std::string> replaced)
        : FileError(error), replaced_(std::move(replaced)) {}
    // The targets that already hold their new bytes.
    const std::vector<std::string>& replaced() const { return replaced_; }

private:
    std::vector<std::string> replaced_;
};

// The commit record of a set of files, in the folder of its first file.
inline constexpr char kSetRecordName[] = ".wright-set";

// Writes several files as one change. Every target is checked and every
// temporary file written and on disk (one sync of the file system), and
// every stamp checked, before a commit record naming the set is written and
// synced beside the first file; then the files are renamed in order, and the
// record removed. A failure before the record leaves every target as it was;
// a process killed after it leaves the set for the next run in that folder
// to finish (finishInterruptedWrites). A rename failing part way throws
// PartialWriteError; any earlier failure throws FileError.
WriteOutcome writeWholeFiles(const std::vector<FileContents>& files);

// Finishes in `folder` what interrupted writes left: a set whose commit
// record is there (and no live writer holds) is renamed into place, and every
// temporary file of ours that no writer holds is removed. Returns the lines
// that say what was done, none when there was nothing to do. Throws
// FileError when a leftover cannot be dealt with.
std::vector<std::string> finishInterruptedWrites(const std::string& folder);

}  // namespace wright

/*
 * Patches fields of an archive in place under a journal, and opens archives so that any unfinished
 * save is rolled back first. An InPlaceSave is used in this order: it is constructed (locks, reads
 * the old bytes, writes the journal), its write applies patches in one or more calls, and commit
 * flushes and removes the journal. Any failure, or destruction before commit, runs rollBack, which
 * writes the old bytes back and always throws SaveError. openArchive rolls back under the
 * exclusive lock whatever journal it finds, even for a read-only opening. ReadingLock refuses
 * reads once a journal has appeared after opening.
 */
#include "fileio/in_place_save.h"

#include "fileio/file_writer.h"
#include "fileio/write_faults.h"

#include <cerrno>
#include <utility>

namespace wright {

// ChangedSinceRead ignores `what` and names the file by its base name; PutBack, PutBackAtOpening
// and any other outcome fall to the "not saved" line.
std::string saveFailureLine(const std::string& what, const SaveError& error) {
    switch (error.outcome()) {
        case SaveOutcome::ChangedSinceRead:
            return baseOf(error.path()) +
                   " was changed by another program since it was loaded; nothing was saved. Close it and open it "
                   "again.";
        case SaveOutcome::DurabilityUnknown:
            return what + " written, but whether the save lasts is not known: " + error.what() + ".";
        default:
            return what + " not saved: " + error.what() + ".";
    }
}

// With no patches the save is done at once and takes no lock, so write and commit do nothing.
// Setting done_ in both catch blocks keeps the destructor from rolling back a save that never
// wrote a field; a SaveError passes through unchanged, and anything else becomes one saying
// nothing was written.
InPlaceSave::InPlaceSave(ArchiveFile& file, std::vector<FieldPatch> patches)
    : file_(file), patches_(std::move(patches)) {
    if (patches_.empty()) {
        done_ = true;
        return;
    }
    try {
        file_.checkStillAtPath();
        // The lock is taken before the old bytes are read, so no other save can change them
        // between the read and the journal.
        file_.lock(LockKind::Exclusive);
        locked_ = true;
        refuseHardLinks(file_.path(), file_.linkCount(), FileStep::Write, Writing::InPlace);
        old_.reserve(patches_.size());
        std::vector<JournalField> fields;
        fields.reserve(patches_.size());
        for (const FieldPatch& patch : patches_) {
            // The old bytes are read at the new bytes' length, so rollBack puts back exactly the
            // span each patch covers.
            old_.push_back(file_.readAt(patch.position, patch.bytes.size()));
            if (patch.expected && *patch.expected != old_.back())
                throw SaveError(file_.path(), "it was changed by another program since it was read",
                                SaveOutcome::ChangedSinceRead);
            fields.push_back({patch.position, old_.back(), patch.bytes});
        }
        journal_ = writeJournal(file_, fields);
    } catch (const SaveError&) {
        done_ = true;
        release();
        throw;
    } catch (const std::exception& error) {
        done_ = true;
        release();
        throw SaveError(file_.path(), std::string("nothing was written: ") + error.what());
    }
}

// A save neither committed nor rolled back is rolled back here; errors are swallowed because a
// destructor must not throw.
InPlaceSave::~InPlaceSave() {
    if (!done_) {
        try {
            rollBack("left unfinished");
        } catch (...) {
            // What could not be put back now, the journal puts back at the next opening.
        }
    }
    release();
}

void InPlaceSave::release() noexcept {
    if (locked_) file_.unlock();
    locked_ = false;
}

// Applies up to `count` more patches from where the last call stopped: with 5 patches, write(2)
// then write(10) gives end = min(5, 12) = 5. next_ advances before writeAt, so a patch that fails
// half written is still inside the range rollBack restores.
void InPlaceSave::write(std::size_t count, const std::function<void()>& between) {
    if (done_) return;
    const std::size_t end = std::min(patches_.size(), next_ + count);
    try {
        while (next_ < end) {
            const FieldPatch& patch = patches_[next_++];
            file_.writeAt(patch.position, patch.bytes);
            if (between) between();
        }
    } catch (const std::exception& error) {
        rollBack(error.what());
    }
}

// Removing the journal is the commit, so done_ is set only after it. A folder-sync failure after
// that is reported as DurabilityUnknown and does not roll back, since the fields are already on
// disk.
void InPlaceSave::commit() {
    if (done_) return;
    WriteFaults::reach(WriteMoment::Commit);
    try {
        file_.flush();
    } catch (const std::exception& error) {
        rollBack(std::string(error.what()) + ": every field was written, but whether the disk holds them is not known");
    }
    const std::string journal = journalPath(file_);
    // If the journal at the path is no longer the one this save wrote, the old bytes could not be
    // put back after a crash, so the save is undone.
    if (!journalIsStill(file_, journal_))
        rollBack(journal + " was removed by another program while the save was written, so the save could not be "
                           "made to last");
    try {
        removeJournal(file_);
    } catch (const std::exception& error) {
        rollBack(error.what());
    }
    done_ = true;
    try {
        syncFolderUnlessUnsupported(folderOf(journal));
    } catch (const std::exception& error) {
        release();
        throw SaveError(file_.path(),
                        std::string(error.what()) + ": every field was written and synced, but the removal of " +
                            journal +
                            " may not last; should the system stop before it does, the next opening puts the "
                            "previous bytes back",
                        SaveOutcome::DurabilityUnknown);
    }
    release();
}

// Never returns normally. It restores patches next_-1 down to 0 (next_ = 3 gives i = 2, 1, 0),
// flushes, then removes the journal only if it is still this save's. The outcome is
// PutBackAtOpening when the bytes could not be restored, and PutBack otherwise.
void InPlaceSave::rollBack(std::string message) {
    done_ = true;
    const std::string journal = journalPath(file_);
    // Only the journal this save wrote is its to remove: another program's
    // save may have made a new one at the name.
    const bool ours = journalIsStill(file_, journal_);
    try {
        for (std::size_t i = next_; i-- > 0;) file_.writeAt(patches_[i].position, old_[i]);
        file_.flush();
    } catch (const std::exception& error) {
        release();
        throw SaveError(file_.path(),
                        message + "; putting the previous bytes back failed too: " + error.what() + "; " +
                            (ours ? journal + " keeps them, and the next opening of the file puts them back"
                                  : "the file holds some new names and some old ones"),
                        SaveOutcome::PutBackAtOpening);
    }
    try {
        if (ours) {
            removeJournal(file_);
            syncFolderUnlessUnsupported(folderOf(journal));
        }
    } catch (const std::exception& error) {
        release();
        throw SaveError(file_.path(),
                        message + "; the previous bytes were put back, but " + journal + " could not be removed (" +
                            error.what() + "), so the next opening puts them back once more",
                        SaveOutcome::PutBack);
    }
    release();
    throw SaveError(file_.path(), message + "; the previous bytes were put back", SaveOutcome::PutBack);
}

void writePatches(ArchiveFile& file, const std::vector<FieldPatch>& patches, const std::function<void()>& between) {
    InPlaceSave save(file, patches);
    save.write(patches.size(), between);
    save.commit();
}

namespace {

// The errno values by which the system refuses a write opening for permission or a read-only
// mount.
bool refusedForWriting(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// The archive opened as asked; a file that cannot be opened for writing while
// a journal waits beside it is refused with the journal named.
ArchiveFile openWithJournalInMind(const std::string& path, Access access) {
    // The journal is looked for only when a ReadWrite opening was refused for permission and the
    // real path resolves; Links::Keep makes even a dangling link at the journal's name count. In
    // every other case the original error is rethrown.
    try {
        return ArchiveFile(path, access);
    } catch (const FileError& error) {
        const bool readOnly = dynamic_cast<const ReadOnlyFileError*>(&error) != nullptr;
        std::string real;
        if (access == Access::ReadWrite && (readOnly || refusedForWriting(error.errorNumber())) &&
            os::realPath(path, real) == 0) {
            const std::string journal = real + kJournalSuffix;
            os::Status info;
            if (os::statusOf(journal, os::Links::Keep, info) == 0 && info.kind != os::Kind::Missing)
                throw FileError(path, FileStep::Open,
                                error.reason() + "; " + journal +
                                    " keeps the bytes of an unfinished save, which only a writable opening can put "
                                    "back: make the file writable and open it once");
        }
        throw;
    }
}

// With `archive` open for writing: takes the exclusive lock (a save still
// running holds it) and rolls back what its journal keeps.
std::optional<std::string> recover(ArchiveFile& archive, const ArchiveKind& kind) {
    // Busy is rethrown because a live save holds the lock; any other answer means locks are
    // unavailable, so the save cannot be told to be dead and nothing is put back.
    try {
        archive.lock(LockKind::Exclusive);
    } catch (const LockError& error) {
        if (error.answer() == LockAnswer::Busy) throw;
        throw FileError(archive.path(), FileStep::Open,
                        journalPath(archive) + " keeps the bytes of an unfinished save, but " + noLocksReason() +
                            ": whether that save is still running cannot be told, so nothing was put back");
    }
    // Releases the lock on every return and throw below.
    struct Unlock {
        ArchiveFile& file;
        ~Unlock() { file.unlock(); }
    } unlock{archive};
    // The save that held the lock may have finished meanwhile.
    if (!journalExists(archive)) return std::nullopt;
    return rollBackUnfinishedSave(archive, kind.fields(archive));
}

}  // namespace

// identify runs before the journal check. For read access, a second writable opening through the
// real path does the recovery; sameFileAs makes sure it reaches the same file, and the read handle
// is returned carrying the note.
ArchiveFile openArchive(const std::string& path, Access access, const ArchiveKind& kind) {
    ArchiveFile file = openWithJournalInMind(path, access);
    if (kind.identify) kind.identify(file);
    if (!journalExists(file)) return file;
    if (access == Access::ReadWrite) {
        file.setRecoveryNote(recover(file, kind));
        return file;
    }
    // Reading needs the old bytes back as much as writing does.
    ArchiveFile writable = openWithJournalInMind(file.realPath(), Access::ReadWrite);
    if (!writable.sameFileAs(file)) throw FileError(path, FileStep::Open, "the file was replaced while it was opened");
    file.setRecoveryNote(recover(writable, kind));
    writable.close();
    return file;
}

// An Unsupported lock answer is tolerated, leaving held_ false. The lock is let go before throwing
// because the destructor does not run when a constructor throws.
ReadingLock::ReadingLock(ArchiveFile& file) : file_(file) {
    try {
        file_.lock(LockKind::Shared);
        held_ = true;
    } catch (const LockError& error) {
        if (error.answer() != LockAnswer::Unsupported) throw;
    }
    if (journalExists(file_)) {
        if (held_) file_.unlock();
        held_ = false;
        throw FileError(file_.path(), FileStep::Read,
                        journalPath(file_) +
                            " keeps the bytes of a save that another program left unfinished since the file was "
                            "opened: close the file and open it again to put them back");
    }
}

ReadingLock::~ReadingLock() {
    if (held_) file_.unlock();
}

}  // namespace wright

#pragma once
// What an in-place save and the openings and readers of its file agree on.
//
// A save replaces fields of an archive with bytes of the same length, all
// under the archive's exclusive lock. Before the first write it checks that
// every field still holds the bytes its caller read there (another program
// may have saved into the file since: its work is never written over), then
// keeps the bytes each field holds, in memory and in the archive's rollback
// journal. When a write fails, the fields already written get their old
// bytes back; when the process never comes back (a crash, a kill, a power
// cut), the next opening of the archive puts them back from the journal. The
// data is synced and the journal removed before the save returns, so a
// completion line shown afterwards is true.
//
// An opening (openArchive) first tells whether the file is an archive of the
// caller's kind at all, then finishes what a save left unfinished, under the
// exclusive lock, so a live save's journal is never taken for a dead one's.
// Nothing is written and nothing recovered without the lock: where the file
// system gives none, a save and a recovery are refused, saying why.

#include "fileio/archive_file.h"
#include "fileio/rollback_journal.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace wright {

struct FieldPatch {
    FieldPatch() = default;
    FieldPatch(std::int64_t at, std::string newBytes, std::optional<std::string> expectedBytes = std::nullopt)
        : position(at), bytes(std::move(newBytes)), expected(std::move(expectedBytes)) {}

    std::int64_t position = 0;
    std::string bytes;
    // The bytes the caller read there and means to replace. When the file
    // holds others by the time the save runs, another program wrote them,
    // and the save is refused with nothing written.
    std::optional<std::string> expected;
};

// Where a failed save left the archive.
enum class SaveOutcome {
    NothingWritten,    // no field was touched
    ChangedSinceRead,  // nothing written: another program changed the fields since they were read
    PutBack,           // fields were written, and their previous bytes put back
    PutBackAtOpening,  // putting them back failed: the journal keeps them for the next opening
    DurabilityUnknown, // every field was written and synced, but the journal's removal may not last
};

class SaveError : public std::runtime_error {
public:
    SaveError(const std::string& path, const std::string& message, SaveOutcome outcome = SaveOutcome::NothingWritten)
        : std::runtime_error(message), path_(path), outcome_(outcome) {}
    // The archive, as its caller named it.
    const std::string& path() const { return path_; }
    SaveOutcome outcome() const { return outcome_; }

private:
    std::string path_;
    SaveOutcome outcome_;
};

// The one wording of a failed save of `what` ("MapNames", or a file's path):
// "<what> not saved: <why>.", "<what> written, but whether the save lasts is
// not known: <why>." when every field reached the file, and "<file> was
// changed by another program since it was loaded; nothing was saved. Close
// it and open it again." when another program wrote first.
std::string saveFailureLine(const std::string& what, const SaveError& error);

// One save, written in one or more steps under one journal: the steps of a
// save end old or new together. A save with no patches touches nothing.
class InPlaceSave {
public:
    // Takes the archive's exclusive lock (kept until the save ends), checks
    // the file (still at its path, of one name) and every patch's expected
    // bytes, reads the old bytes and writes the journal. Throws SaveError
    // with nothing written when any of that fails or another program holds
    // the lock.
    InPlaceSave(ArchiveFile& file, std::vector<FieldPatch> patches);
    // A save left neither committed nor failed (an exception from elsewhere)
    // puts the old bytes back.
    ~InPlaceSave();
    InPlaceSave(const InPlaceSave&) = delete;
    InPlaceSave& operator=(const InPlaceSave&) = delete;

    // Writes the next `count` patches in order; `between` runs after each
    // (the dungeon save lets the window process its messages there). A
    // failing write puts back every field this save has written, in this
    // step and the earlier ones, and throws SaveError.
    void write(std::size_t count, const std::function<void()>& between = {});
    std::size_t remaining() const { return patches_.size() - next_; }
    // Syncs the archive, checks that its journal is still the one it wrote
    // (another program removing it would have undone the save), removes it
    // and syncs the folder: from then on the save is done. A failing step
    // before the removal puts the old bytes back; SaveError says what
    // happened.
    void commit();

private:
    [[noreturn]] void rollBack(std::string message);
    void release() noexcept;

    ArchiveFile& file_;
    std::vector<FieldPatch> patches_;
    std::vector<std::string> old_;
    JournalIdentity journal_;
    std::size_t next_ = 0;  // patches begun: the failing one counts, its field may be half written
    bool locked_ = false;
    bool done_ = false;
};

// One save in one step: writes every patch in order and commits.
void writePatches(ArchiveFile& file, const std::vector<FieldPatch>& patches,
                  const std::function<void()>& between = {});

// What a format tells the durability layer about its archives.
struct ArchiveKind {
    // Throws when the opened file is not an archive of this kind (too short,
    // another archive). It runs before anything is put back.
    std::function<void(ArchiveFile&)> identify;
    // Every field a save of this kind writes: a journal naming bytes
    // elsewhere was not left by a save of this file.
    std::function<std::vector<FieldSpan>(ArchiveFile&)> fields;
};

// Opens an archive of `kind` and finishes an unfinished save: a journal that
// no live save holds is rolled back (through a writable opening of the same
// file when `access` is ReadOnly), and recoveryNote() says so. Throws
// FileError when the file cannot be opened, the journal cannot be dealt with
// (read-only file, no locks, another program saving, a journal that is not
// this file's), and what `kind.identify` throws.
ArchiveFile openArchive(const std::string& path, Access access, const ArchiveKind& kind);

// Holds the archive's shared lock while its names are read, so that no save
// of another program is half done under the reader. A file system without
// locks is read without one. Throws LockError when another program keeps
// saving, and FileError when an unfinished save of another program was left
// since the archive was opened (an opening puts it back).
class ReadingLock {
public:
    explicit ReadingLock(ArchiveFile& file);
    ~ReadingLock();
    ReadingLock(const ReadingLock&) = delete;
    ReadingLock& operator=(const ReadingLock&) = delete;

private:
    ArchiveFile& file_;
    bool held_ = false;
};

}  // namespace wright

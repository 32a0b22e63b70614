#pragma once
// The rollback journal of an in-place save. Before the first byte of an
// archive is overwritten, the bytes about to be overwritten are written
// beside the file itself (links followed), in "<file>-journal", and synced
// with the folder. The journal is removed, and the folder synced again, only
// once the new bytes are on the disk: that removal is the moment the save is
// done. Whoever opens the archive and finds a journal that no live save holds
// (the archive's exclusive lock is free) puts the old bytes back, so a save
// interrupted by a crash, a killed process or a power cut leaves the archive
// as it was before, never half old and half new.
//
// The journal (integers little-endian):
//   header, 48 bytes:
//     8   "WRJRNL02"
//     8   the archive's size
//     8   fingerprint: FNV-1a 64 of the archive's first and last 64 KiB, with
//         the journaled fields' bytes counted as zeros
//     8   a nonce, new for every journal
//     4   the number of records: 0 until every record is on the disk
//     4   zero
//     8   FNV-1a 64 of the 40 bytes before it
//   per record:
//     8   position, 4 length, the old bytes, the new bytes
//     8   FNV-1a 64 of the nonce and the record's bytes before it
//
// The records are written and synced with a count of 0, then the count is
// written and synced: a journal whose count is 0, or too short to hold its
// header, was torn before the save's first write into the archive, and is
// removed. A whole journal is checked before anything is put back: the
// archive's size and fingerprint, every position inside the fields a save of
// this kind of archive writes (the format says which), and every field's
// bytes being its old or its new ones; a journal of another file is left
// alone and the opening refused. A journal that cannot be read (damaged, or
// of a later format) is removed only when the archive shows that no write
// happened (every field it can read still holds its old bytes); otherwise the
// opening is refused and the user told to keep the journal and restore a
// copy. The inode is not part of the identity: a FAT folder on a stick gets
// new inode numbers at every mount, and after a power cut is exactly when the
// journal must still be recognised.

#include "fileio/archive_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wright {

inline constexpr char kJournalSuffix[] = "-journal";
// The first and the last this many bytes of the archive make its fingerprint.
inline constexpr std::int64_t kFingerprintSpan = 64 * 1024;
// A full import of every map name journals a few megabytes; anything far
// larger was not written by a save of ours.
inline constexpr std::int64_t kJournalSizeLimit = 64 * 1024 * 1024;

struct JournalField {
    std::int64_t position = 0;
    std::string oldBytes;
    std::string newBytes;  // as long as oldBytes
};

// A run of bytes a save of the archive's kind may write (a name field).
struct FieldSpan {
    std::int64_t position = 0;
    std::size_t size = 0;
};

// Beside the file itself, links followed.
std::string journalPath(const ArchiveFile& archive);
// Whether there is anything at the journal's name (one that cannot even be
// looked at counts: reading it then says why).
bool journalExists(const ArchiveFile& archive);

// Throws FileError unless this process may create the journal beside the
// archive (its folder takes new files).
void checkJournalFolder(const ArchiveFile& archive);

// Which journal a save wrote: the save checks, before it commits, that it is
// still the one there.
struct JournalIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Creates the journal of a save about to write into `archive` (it must not
// exist yet), writes and syncs its records, then its count, then syncs the
// folder. Throws FileError naming the journal; a journal begun is then
// removed again.
JournalIdentity writeJournal(ArchiveFile& archive, const std::vector<JournalField>& fields);
// Whether the journal at the archive's journal name is the one written.
bool journalIsStill(const ArchiveFile& archive, const JournalIdentity& identity);
// Removes the journal; syncFolderUnlessUnsupported then makes the removal last.
void removeJournal(const ArchiveFile& archive);

// Run on opening, with `archive` open for writing and its exclusive lock
// held, where a journal is there: puts a whole journal's old bytes back,
// syncs, removes it, and returns the line that says so; removes a journal
// that shows no write happened, and returns the line that says that. Throws
// FileError (the opening is refused, the journal and the archive left as
// they are) for a journal of another file, one that names bytes outside
// `fields`, one that cannot be read while the archive shows a write, one
// that is not a plain file, or old bytes that cannot be put back.
std::string rollBackUnfinishedSave(ArchiveFile& archive, const std::vector<FieldSpan>& fields);

}  // namespace wright

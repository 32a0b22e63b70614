// The in-place save and its rollback journal, over an archive of a kind made
// up for the test (fields of 24 bytes at fixed places of a 160 KiB file):
// what an opening does with each kind of journal it finds, a journal reached
// through a link, a failing step of a save, the refusals before the first
// write (another program's lock, no locks at all, another program's work, a
// file of several names), and a second process saving at the same time.

#include "fileio/in_place_save.h"
#include "fileio/write_faults.h"
#include "tests/support/crash_child.h"
#include "tests/support/posix_only.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#ifndef _WIN32
#include "tests/support/paused_child.h"
#endif

namespace wright {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
namespace fs = std::filesystem;

// Uses std::string::find, so an empty `part` is found in any text, including an empty one.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// ---- the made-up archive ----

constexpr std::int64_t kToySize = 160 * 1024;
// kToySize is 163840 bytes, the figure the size-mismatch refusal below quotes. The last field ends
// at 150024, well inside it, and fields 2 and 3 touch: 70000..70023 and 70024..70047.
constexpr std::size_t kFieldSize = 24;
// Two in the first 64 KiB, two back to back in the middle, one in the last 64 KiB.
const std::vector<FieldSpan> kToyFields{{100, kFieldSize}, {5000, kFieldSize}, {70000, kFieldSize},
                                        {70000 + kFieldSize, kFieldSize}, {150000, kFieldSize}};

// The first callable only rejects files shorter than kToySize, so a file grown by a byte still
// passes. The second callable returns the same five fields whatever the file holds.
const ArchiveKind kToy{[](ArchiveFile& file) {
                           if (file.size() < kToySize) throw std::runtime_error("not a toy archive");
                       },
                       [](ArchiveFile&) { return kToyFields; }};

// Byte i is 'a' + i % 23, so the letters a..w repeat every 23 bytes, never '\0' and never the 'N'
// or '#' of a patch. Byte 1 is 'b', and byte 70024 is 'm' (70024 % 23 = 12).
std::string toyBytes() {
    std::string bytes(static_cast<std::size_t>(kToySize), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
    return bytes;
}

// A patch for every field: "N0...", "N1..." padded with '#'.
std::vector<FieldPatch> toyPatches() {
    // Patch i goes to the position of field i and is exactly kFieldSize long. For example, i = 3
    // gives "N3" followed by 22 '#' at 70024.
    std::vector<FieldPatch> patches;
    for (std::size_t i = 0; i < kToyFields.size(); ++i) {
        std::string bytes = std::to_string(i);
        bytes.insert(0, 1, 'N');
        bytes.resize(kFieldSize, '#');
        patches.emplace_back(kToyFields[i].position, bytes);
    }
    return patches;
}

// Names the journal after realFile(path) rather than `path`, so the tests find the journal under
// the same name however the archive was reached.
std::string journalOf(const std::string& path) {
    return realFile(path) + kJournalSuffix;
}

// What a crash leaves: the journal of a save of `patches`, the first
// `written` of them written and, with `tear`, half of the next one.
void leaveJournal(const std::string& path, const std::vector<FieldPatch>& patches, std::size_t written,
                  bool tear = false) {
    // Opens the file directly instead of through openArchive, so no journal check or recovery runs
    // first.
    ArchiveFile file(path, Access::ReadWrite);
    std::vector<JournalField> fields;
    // Each record holds position, old bytes and new bytes, in that order. The old bytes are read
    // before anything is written, so a rollback of this journal restores toyBytes().
    for (const FieldPatch& p : patches) fields.push_back({p.position, file.readAt(p.position, p.bytes.size()), p.bytes});
    writeJournal(file, fields);
    // Writes the first `written` patches with no commit and no journal removal, which is the state
    // a crash mid-save leaves behind.
    for (std::size_t i = 0; i < written; ++i) file.writeAt(patches[i].position, patches[i].bytes);
    // The torn patch is patches[written], so `tear` needs written < patches.size(). With written =
    // 3, fields 0..2 are new and the first 12 of the 24 bytes at 70024 become "N3##########".
    if (tear) {
        const FieldPatch& torn = patches[written];
        file.writeAt(torn.position, torn.bytes.substr(0, torn.bytes.size() / 2));
    }
}

// Opening with in|out neither truncates nor creates, so only the given bytes change, in an
// existing file. No stream errors are checked.
void overwriteAt(const std::string& path, std::int64_t position, const std::string& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(position);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each test gets a fresh temporary folder holding GAME.BSA with toyBytes(). `old` is the content
// as read back, used as the baseline a rollback must restore.
class JournalFixture {
protected:
    JournalFixture() {
        path = dir.file("GAME.BSA");
        writeBytes(path, toyBytes());
        old = readBytes(path);
        patches = toyPatches();
    }
    // Disarms any WriteFaults setting a test left armed, so it cannot reach into the next test in
    // this process.
    ~JournalFixture() { WriteFaults::disarm(); }
    std::string journal() const { return journalOf(path); }

    TempDir dir;
    std::string path, old;
    std::vector<FieldPatch> patches;
};

// The exact note expected after a rollback. Both names appear in full, so a link or another
// spelling of the path would not match.
std::string rollbackLine(const std::string& path) {
    return path + ": an unfinished save was rolled back from " + journalOf(path) + ".";
}

// ---- what an opening does with the journal it finds ----

struct Opened {
    bool opened = false;
    // On success this is recoveryNote(), or "" when the opening found nothing to recover.
    std::string said;  // the recovery line, or why the opening was refused
};

// Turns any exception from openArchive into {false, what()}, so one helper serves both the refused
// and the accepted cases. The archive is closed again before the result is returned.
template <Access access>
Opened openThrough(const std::string& path) {
    try {
        ArchiveFile file = openArchive(path, access, kToy);
        return {true, file.recoveryNote().value_or("")};
    } catch (const std::exception& error) {
        return {false, error.what()};
    }
}

// Pairs a printable name with an access mode fixed at compile time, so each journal case runs once
// for writing and once for reading.
struct Opener {
    const char* name;
    Opened (*open)(const std::string& path);
};

// Lets gtest print the parameter by name in failure output instead of dumping its bytes.
void PrintTo(const Opener& o, std::ostream* out) {
    *out << o.name;
}

const Opener kOpeners[] = {
    {"ForWriting", openThrough<Access::ReadWrite>},
    {"ForReading", openThrough<Access::ReadOnly>},
};

// RolledBack means the old bytes are back and the journal is gone. Removed means the journal is
// gone and the archive is untouched. Refused means both are left exactly as found.
enum class Then { RolledBack, Removed, Refused };

struct JournalCase {
    const char* name;
    void (*leave)(const std::string& path, const std::vector<FieldPatch>& patches);
    Then then;
    // Matched as a substring of the message, except for RolledBack, where the test compares
    // against rollbackLine.
    const char* says;  // part of the line, or of the refusal
};

void PrintTo(const JournalCase& c, std::ostream* out) {
    *out << c.name;
}

// The journal's records are written and synced, but not yet its count: the
// save stopped as the count's write began.
void leaveJournalWithoutItsCount(const std::string& path, const std::vector<FieldPatch>& patches) {
    // Without fork this skips the test, and the IsSkipped check in the test body then stops it.
    // The 2 matches the order of write-side calls listed above StepFault: the records and their
    // sync happen, and the count's write does not.
    WRIGHT_POSIX_ONLY(testing::kNeedsFork);
    ASSERT_EQ(testing::runCrashingAfter(2,
                                        [&] {
                                            ArchiveFile file(path, Access::ReadWrite);
                                            writePatches(file, patches);
                                            return true;
                                        }),
              testing::ChildEnd::Crashed);
}

// Flips a single bit, so the journal keeps its length and every other byte. The expectations call
// this record "record 4", which is the fifth and last patch.
void flipLastJournalByte(const std::string& path) {
    const std::string journal = journalOf(path);
    std::string bytes = readBytes(journal);
    bytes[bytes.size() - 20] ^= 0x40;  // inside the last record's new bytes
    writeBytes(journal, bytes);
}

// Fifteen cases: three roll back, four are removed and eight are refused. With the two openers,
// that makes thirty tests.
const JournalCase kJournals[] = {
    {"BeforeTheFirstWrite", [](const std::string& p, const auto& patches) { leaveJournal(p, patches, 0); },
     Then::RolledBack, "an unfinished save was rolled back"},
    {"HalfWayWithATornField", [](const std::string& p, const auto& patches) { leaveJournal(p, patches, 3, true); },
     Then::RolledBack, "an unfinished save was rolled back"},
    {"AfterEveryWriteBeforeItsRemoval",
     [](const std::string& p, const auto& patches) { leaveJournal(p, patches, patches.size()); }, Then::RolledBack,
     "an unfinished save was rolled back"},
    {"EmptyAsJustCreated", [](const std::string& p, const auto&) { writeBytes(journalOf(p), ""); }, Then::Removed,
     "the journal of a save that had not begun writing was removed"},
    {"CutInsideItsHeader",
     [](const std::string& p, const auto& patches) {
         // A complete journal is left first and then cut to its first 20 bytes, so only the start
         // of the file remains.
         leaveJournal(p, patches, 0);
         fs::resize_file(journalOf(p), 20);
     },
     Then::Removed, "the journal of a save that had not begun writing was removed"},
    {"RecordsWithoutTheirCount", leaveJournalWithoutItsCount, Then::Removed,
     "the journal of a save that had not begun writing was removed"},
    {"DamagedBeforeAnyWrite",
     [](const std::string& p, const auto& patches) {
         // With nothing written, every field still holds its old bytes, so the damage can be seen
         // to be harmless and the journal is removed.
         leaveJournal(p, patches, 0);
         flipLastJournalByte(p);
     },
     Then::Removed, "could not be read (record 4 fails its checksum), and the file shows that its save had not begun"},
    {"DamagedAfterSomeWrites",
     [](const std::string& p, const auto& patches) {
         // Here fields 0..2 already hold new bytes, so a damaged record cannot be ruled out, and
         // the opening refuses.
         leaveJournal(p, patches, 3);
         flipLastJournalByte(p);
     },
     Then::Refused,
     "cannot be read (record 4 fails its checksum), and the file does not show that the save it belongs to left it "
     "untouched: keep the journal (move it elsewhere), and restore the file from a copy made before that save"},
    {"OfALaterVersion",
     [](const std::string& p, const auto& patches) {
         // The journal is changed in place at a fixed offset. The case expects the version refusal
         // rather than a checksum one.
         leaveJournal(p, patches, 2);
         overwriteAt(journalOf(p), 6, "03");
     },
     Then::Refused, "cannot be read (it is a journal of another version of this program)"},
    {"OfAFileOfAnotherSize",
     [](const std::string& p, const auto& patches) {
         // Grows the archive from 163840 to 163841 bytes, the two sizes quoted in the expected
         // refusal.
         leaveJournal(p, patches, 2);
         fs::resize_file(p, fs::file_size(p) + 1);
     },
     Then::Refused, "was left by a save into another file (it was written for a file of 163840 bytes; this one holds "
                    "163841)"},
    {"OfAFileWithOtherFirstBytes",
     [](const std::string& p, const auto& patches) {
         // Byte 1 lies before every field, and it changes from 'b' to 'Z'.
         leaveJournal(p, patches, 2);
         overwriteAt(p, 1, "Z");
     },
     Then::Refused, "the file's first and last bytes are not those it was written for"},
    {"OfAFileWithOtherNames",
     [](const std::string& p, const auto& patches) {
         // Field 3 was not written, so its first byte is still the old 'm'. 'Q' matches neither
         // that nor the 'N' of the patch.
         leaveJournal(p, patches, 2);
         overwriteAt(p, patches[3].position, "Q");
     },
     Then::Refused, "is neither the one it held before the save nor the one the save wrote"},
    // Whole and of this file, but naming the file's first bytes: putting its
    // "old" bytes back would write over what no save writes.
    {"NamingBytesOutsideTheFields",
     [](const std::string& p, const auto&) {
         // The record's old bytes are "EVIL" and its new bytes are what byte 0 holds now. The file
         // therefore looks fully saved, and a rollback would write "EVIL" at 0.
         ArchiveFile file(p, Access::ReadWrite);
         writeJournal(file, {{0, "EVIL", file.readAt(0, 4)}});
     },
     Then::Refused, "names bytes at 0, outside the fields a save of this file writes"},
    {"FarTooLargeToBeOurs",
     [](const std::string& p, const auto&) {
         // Only the size matters here. Extending an empty file with resize_file fills it with zero
         // bytes.
         writeBytes(journalOf(p), "");
         fs::resize_file(journalOf(p), kJournalSizeLimit + 1);
     },
     Then::Refused, "more than any journal of a save: it was not left by this program"},
    // Opening a FIFO for reading would wait for a writer forever.
    {"AFifo",
     [](const std::string& p, const auto&) {
         WRIGHT_POSIX_ONLY(testing::kNeedsFifo);
         // The journal name becomes a FIFO, which is why the test uses symlink_status and avoids
         // reading it.
         ASSERT_EQ(testing::makeFifo(journalOf(p)), 0);
     },
     Then::Refused, "is not a plain file: it was not left by this program; move it away to open this file"},
};

class JournalOnOpening : public JournalFixture, public ::testing::TestWithParam<std::tuple<JournalCase, Opener>> {};

// Runs one journal case under one opener, checks the archive and the journal after the first
// opening, then opens a second time.
TEST_P(JournalOnOpening, PutsBackRemovesOrRefuses) {
    const auto& [c, opener] = GetParam();
    c.leave(path, patches);
    // A case that cannot run on this platform has marked the test skipped inside `leave`.
    if (IsSkipped()) return;
    // The archive as the simulated crash left it. Removed and Refused cases must leave exactly
    // this.
    const std::string left = readBytes(path);
    // symlink_status neither follows nor opens the name, so a FIFO counts as present without
    // blocking.
    ASSERT_TRUE(fs::exists(fs::symlink_status(journal())));
    // Only a regular journal is read, since reading the FIFO would wait for a writer.
    const std::string journalBytes = fs::is_regular_file(fs::symlink_status(journal())) ? readBytes(journal()) : "";

    const Opened first = opener.open(path);
    switch (c.then) {
        case Then::RolledBack:
            EXPECT_TRUE(first.opened) << first.said;
            EXPECT_EQ(first.said, rollbackLine(path));
            EXPECT_TRUE(readBytes(path) == old) << "the old bytes are not back";
            EXPECT_FALSE(fs::exists(journal()));
            break;
        case Then::Removed:
            EXPECT_TRUE(first.opened) << first.said;
            // Only the path prefix and the case's phrase are fixed. The rest of the note may vary.
            EXPECT_TRUE(contains(first.said, path + ": ") && contains(first.said, c.says)) << first.said;
            EXPECT_TRUE(readBytes(path) == left) << "a journal that never counted put bytes back";
            EXPECT_FALSE(fs::exists(journal()));
            break;
        case Then::Refused:
            EXPECT_FALSE(first.opened);
            // Every refusal names the archive, then "open failed", then the journal.
            EXPECT_TRUE(contains(first.said, path + ": open failed: " + journal())) << first.said;
            EXPECT_TRUE(contains(first.said, c.says)) << first.said;
            EXPECT_TRUE(readBytes(path) == left) << "a refused opening changed the archive";
            ASSERT_TRUE(fs::exists(fs::symlink_status(journal()))) << "the journal was removed";
            if (fs::is_regular_file(fs::symlink_status(journal()))) {
                // Byte-for-byte equality proves the refused opening neither repaired nor truncated
                // the journal.
                EXPECT_TRUE(readBytes(journal()) == journalBytes) << "the journal was touched";
            }
            break;
    }
    // Nothing is left for the next opening to do, or it refuses again.
    const Opened second = opener.open(path);
    // Recovery must be complete after one opening. A refused case is refused again, while any
    // other case opens with no note at all.
    EXPECT_EQ(second.opened, c.then != Then::Refused);
    if (second.opened) {
        EXPECT_EQ(second.said, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalOnOpening,
                         ::testing::Combine(::testing::ValuesIn(kJournals), ::testing::ValuesIn(kOpeners)),
                         [](const auto& info) {
                             // Produces names such as "BeforeTheFirstWrite_ForWriting".
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// ---- a file known by what it is ----

class FileNames : public JournalFixture, public ::testing::Test {};

// The link lives in a subfolder and points at "../GAME.BSA", so the link's folder and the real
// file's folder differ.
TEST_F(FileNames, AJournalLeftThroughALinkSitsBesideTheRealFileAndEveryNameFindsIt) {
    WRIGHT_POSIX_ONLY(testing::kNeedsSymlink);
    fs::create_directory(dir.file("game"));
    const std::string link = dir.file("game/GAME.BSA");
    fs::create_symlink("../GAME.BSA", link);
    leaveJournal(link, patches, 3, true);
    // The journal left through the link lies beside the real file, not beside the link.
    EXPECT_TRUE(fs::exists(path + kJournalSuffix));
    EXPECT_FALSE(fs::exists(link + kJournalSuffix));

    // Opened by its real name, the save through the link is undone ...
    const Opened opened = openThrough<Access::ReadOnly>(path);
    EXPECT_TRUE(opened.opened) << opened.said;
    EXPECT_EQ(opened.said, rollbackLine(path));
    EXPECT_TRUE(readBytes(path) == old);

    // ... and a save completed through the real name is not undone when the
    // link is opened later.
    {
        // Scoped so the saving file is closed before the link is opened.
        ArchiveFile file = openArchive(path, Access::ReadWrite, kToy);
        writePatches(file, patches);
    }
    const std::string saved = readBytes(path);
    // Opening the same file through the link finds no journal: the save through the real name
    // removed it.
    const Opened later = openThrough<Access::ReadWrite>(link);
    EXPECT_TRUE(later.opened) << later.said;
    EXPECT_EQ(later.said, "");
    EXPECT_TRUE(readBytes(path) == saved);
}

TEST_F(FileNames, AFileOfTwoNamesIsNotSavedInPlace) {
    const std::string other = dir.file("COPY.BSA");
    // Gives GAME.BSA a second name in the same folder.
    fs::create_hard_link(path, other);
    ArchiveFile file = openArchive(path, Access::ReadWrite, kToy);
    try {
        writePatches(file, patches);
        ADD_FAILURE() << "the save went through";
    } catch (const SaveError& error) {
        EXPECT_EQ(error.outcome(), SaveOutcome::NothingWritten);
        EXPECT_TRUE(contains(error.what(), "nothing was written: " + path +
                                               ": write failed: the file has 2 names (hard links), and writing it "
                                               "would change the other name too; to give it a file of its own, copy "
                                               "it first: cp -p '"))
            << error.what();
    }
    // The refusal comes before any write, so neither the archive nor a journal is touched.
    EXPECT_TRUE(readBytes(path) == old);
    EXPECT_FALSE(fs::exists(journal()));
}

// ---- saves that find another program's work ----

TEST_F(FileNames, ASaveFindingOtherBytesThanItReadWritesNothing) {
    // Every patch carries the bytes the save expects to find, and the save checks them before
    // writing.
    ArchiveFile file = openArchive(path, Access::ReadWrite, kToy);
    std::vector<FieldPatch> expecting = patches;
    for (FieldPatch& p : expecting) p.expected = file.readAt(p.position, p.bytes.size());
    // The 17 bytes land at 70005..70021, inside field 2 (70000..70023), so only that patch's
    // expected bytes no longer match.
    overwriteAt(path, patches[2].position + 5, "another program's");
    const std::string changed = readBytes(path);
    try {
        writePatches(file, expecting);
        ADD_FAILURE() << "the save went through";
    } catch (const SaveError& error) {
        EXPECT_EQ(error.outcome(), SaveOutcome::ChangedSinceRead);
        // The line names the archive by its file name, not by its full path.
        EXPECT_EQ(saveFailureLine("Names", error),
                  "GAME.BSA was changed by another program since it was loaded; nothing was saved. Close it and open "
                  "it again.");
    }
    // The archive keeps the other program's bytes rather than the save's or the old ones.
    EXPECT_TRUE(readBytes(path) == changed);
    EXPECT_FALSE(fs::exists(journal()));
}

TEST_F(FileNames, ASaveWhoseJournalWasRemovedMeanwhilePutsTheOldBytesBack) {
    ArchiveFile file = openArchive(path, Access::ReadWrite, kToy);
    // Drives the save in two steps so the test can act between the field writes and the commit.
    InPlaceSave save(file, patches);
    save.write(patches.size());
    fs::remove(journal());  // as an opening that does not wait for the lock would
    try {
        save.commit();
        ADD_FAILURE() << "the save was said to be done";
    } catch (const SaveError& error) {
        EXPECT_EQ(error.outcome(), SaveOutcome::PutBack);
        EXPECT_TRUE(contains(error.what(), journal() + " was removed by another program while the save was written"))
            << error.what();
    }
    // The commit undid every field written, even though the journal holding the old bytes was
    // gone.
    EXPECT_TRUE(readBytes(path) == old);
}

// ---- a step of the save failing ----

// The write-side calls of a save of k fields: the journal's records, their
// sync, its count, its sync, its close, the folder's sync, the k fields, the
// archive's sync, the journal's removal and the folder's sync.
struct StepFault {
    const char* name;
    // Given the number of write-side calls a fault-free save makes, returns the number of the call
    // that fails. With five fields, calls is 14.
    int (*step)(int calls);
    // True arms failFrom, so the failing call and every call after it fail. False arms failAt, so
    // only that one call fails.
    bool lasting;
    SaveOutcome outcome;
    std::vector<std::string> says;
    // True only when the save's new bytes survive both the failure and the next opening.
    bool newBytesStay;
    // Whether the journal must still exist after the failed save, left for the next opening to
    // roll back.
    bool journalStays;
};

void PrintTo(const StepFault& f, std::ostream* out) {
    *out << f.name;
}

// With 14 calls, the numbering runs: 1..6 for the journal side, 7..11 for the fields, 12 for the
// archive sync, 13 for the removal and 14 for the folder sync. So calls - 4 = 10 is the fourth
// field, at 70024.
const StepFault kSteps[] = {
    {"JournalWrite", [](int) { return 1; }, false, SaveOutcome::NothingWritten,
     {"nothing was written: ", "-journal: write failed: Input/output error"}, false, false},
    {"JournalSync", [](int) { return 2; }, true, SaveOutcome::NothingWritten,
     {"nothing was written: ", "-journal: sync failed: Input/output error"}, false, false},
    {"JournalCountWrite", [](int) { return 3; }, false, SaveOutcome::NothingWritten,
     {"nothing was written: ", "-journal: write failed: Input/output error"}, false, false},
    {"JournalCountSync", [](int) { return 4; }, false, SaveOutcome::NothingWritten,
     {"nothing was written: ", "-journal: sync failed: Input/output error"}, false, false},
    {"JournalClose", [](int) { return 5; }, false, SaveOutcome::NothingWritten,
     {"nothing was written: ", "-journal: close failed: Input/output error"}, false, false},
    {"FolderSyncAfterTheJournal", [](int) { return 6; }, false, SaveOutcome::NothingWritten,
     {"nothing was written: ", ": sync failed: Input/output error"}, false, false},
    {"FieldWrite", [](int calls) { return calls - 4; }, false, SaveOutcome::PutBack,
     {"GAME.BSA: write failed: Input/output error; the previous bytes were put back"}, false, false},
    {"FieldWriteAndEverythingAfter", [](int calls) { return calls - 4; }, true, SaveOutcome::PutBackAtOpening,
     {"GAME.BSA: write failed: Input/output error; putting the previous bytes back failed too: ",
      "-journal keeps them, and the next opening of the file puts them back"},
     false, true},
    {"ArchiveSync", [](int calls) { return calls - 2; }, false, SaveOutcome::PutBack,
     {"GAME.BSA: sync failed: Input/output error: every field was written, but whether the disk holds them is not "
      "known; the previous bytes were put back"},
     false, false},
    {"ArchiveSyncAndEverythingAfter", [](int calls) { return calls - 2; }, true, SaveOutcome::PutBackAtOpening,
     {"GAME.BSA: sync failed: Input/output error: every field was written, but whether the disk holds them is not "
      "known; putting the previous bytes back failed too: ",
      "-journal keeps them, and the next opening of the file puts them back"},
     false, true},
    {"JournalRemoval", [](int calls) { return calls - 1; }, false, SaveOutcome::PutBack,
     {"-journal: remove failed: Input/output error; the previous bytes were put back"}, false, false},
    {"FolderSyncAfterTheRemoval", [](int calls) { return calls; }, false, SaveOutcome::DurabilityUnknown,
     {": sync failed: Input/output error: every field was written and synced, but the removal of ",
      "-journal may not last"},
     true, false},
};

class FailingStep : public JournalFixture, public ::testing::TestWithParam<StepFault> {};

// Fails one numbered call of a real save, checks what the error says and what is left, then checks
// that the next opening ends in a consistent state.
TEST_P(FailingStep, IsToldAsItHappenedAndTheNextOpeningFinishesIt) {
    const StepFault& f = GetParam();
    std::string saved;
    int calls = 0;
    {
        // A fault-free run on a copy counts the save's calls and records the bytes a finished save
        // leaves, so the fault numbers need not be hard-coded.
        const std::string copy = dir.file("copy.bsa");
        fs::copy_file(path, copy);
        ArchiveFile file(copy, Access::ReadWrite);
        WriteFaults::disarm();
        writePatches(file, patches);
        calls = WriteFaults::calls();
        saved = readBytes(copy);
    }
    // Checks the call list above StepFault: nine fixed calls plus one per field, which is 5 + 9 =
    // 14.
    ASSERT_EQ(calls, static_cast<int>(patches.size()) + 9);

    std::optional<SaveError> failure;
    {
        ArchiveFile file(path, Access::ReadWrite);
        if (f.lasting) WriteFaults::failFrom(f.step(calls), EIO);
        else WriteFaults::failAt(f.step(calls), EIO);
        try {
            writePatches(file, patches);
        } catch (const SaveError& error) {
            // The error is copied out so the file can be closed and the faults disarmed before the
            // checks.
            failure = error;
        }
        // Disarmed before the next opening, so recovery runs without faults.
        WriteFaults::disarm();
    }
    ASSERT_TRUE(failure) << "the save went through";
    EXPECT_EQ(failure->outcome(), f.outcome);
    for (const std::string& part : f.says) EXPECT_TRUE(contains(failure->what(), part)) << failure->what();
    EXPECT_EQ(fs::exists(journal()), f.journalStays);
    // When the journal stays, the archive may hold a partial save, so only the next opening's
    // result is checked.
    if (!f.journalStays) {
        EXPECT_TRUE(readBytes(path) == (f.newBytesStay ? saved : old));
    }

    const Opened next = openThrough<Access::ReadWrite>(path);
    EXPECT_TRUE(next.opened) << next.said;
    EXPECT_EQ(next.said, f.journalStays ? rollbackLine(path) : "");
    // Only FolderSyncAfterTheRemoval keeps the new bytes. Every other step ends with the old
    // bytes, either at once or after the next opening.
    EXPECT_TRUE(readBytes(path) == (f.newBytesStay ? saved : old));
    EXPECT_FALSE(fs::exists(journal()));
}

INSTANTIATE_TEST_SUITE_P(Steps, FailingStep, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- refusals before the first write ----

class SaveRefused : public JournalFixture, public ::testing::Test {
protected:
    // Gives the folder back its owner permissions, which WhenTheFolderTakesNoJournal removed, so
    // the temporary folder can be cleaned up. This body runs before the fixture's members are
    // destroyed.
    ~SaveRefused() override { fs::permissions(dir.path(), fs::perms::owner_all); }
    // Returns the message of a NothingWritten refusal. If the save succeeds, it returns "", which
    // none of the callers' expected substrings can match.
    std::string refusal(ArchiveFile& file) {
        try {
            writePatches(file, patches);
        } catch (const SaveError& error) {
            EXPECT_EQ(error.outcome(), SaveOutcome::NothingWritten);
            return error.what();
        }
        ADD_FAILURE() << "the save went through";
        return {};
    }
};

// A journal that is already there is never overwritten: the save refuses to create its own.
TEST_F(SaveRefused, WhenAJournalIsAlreadyThere) {
    ArchiveFile file(path, Access::ReadWrite);
    writeBytes(journal(), "left by a save whose rollback failed");
    EXPECT_TRUE(contains(refusal(file), "nothing was written: " + journal() +
                                            ": create failed: the journal of an unfinished save is there; close the "
                                            "file and open it again to put back the bytes it keeps"));
    EXPECT_TRUE(readBytes(path) == old);
    // The stray journal keeps its exact content for the next opening to judge.
    EXPECT_EQ(readBytes(journal()), "left by a save whose rollback failed");
}

TEST_F(SaveRefused, WhenTheFolderTakesNoJournal) {
    WRIGHT_POSIX_ONLY(testing::kNeedsReadOnlyFolder);
    ArchiveFile file(path, Access::ReadWrite);
    // With read and execute permission but no write permission, the folder's entries can be listed
    // and opened, but no new entry can be made.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(contains(refusal(file), "nothing was written: " + journal() + ": create failed: Permission denied"));
    EXPECT_TRUE(readBytes(path) == old);
    EXPECT_FALSE(fs::exists(journal()));
}

TEST_F(SaveRefused, WhileAnotherProgramSavesIntoTheFile) {
    // Set before either file is opened, so the lock attempt that is refused runs under this
    // setting.
    WriteFaults::waitForLocksUpTo(std::chrono::milliseconds(50));
    ArchiveFile other(path, Access::ReadWrite);
    other.lock(LockKind::Exclusive);  // another open file description: as another program's save holds it
    ArchiveFile file(path, Access::ReadWrite);
    EXPECT_TRUE(contains(refusal(file), "nothing was written: " + path +
                                            ": lock failed: another program is saving into it just now"));
    EXPECT_TRUE(readBytes(path) == old);
    EXPECT_FALSE(fs::exists(journal()));

    // Its journal is not taken for an unfinished save while it holds the lock.
    leaveJournal(path, patches, 2);
    const std::string midway = readBytes(path);
    // The journal looks just like one left by a crash, yet it is not rolled back while the lock
    // shows a save may still be running.
    const Opened opening = openThrough<Access::ReadOnly>(path);
    EXPECT_FALSE(opening.opened);
    EXPECT_TRUE(contains(opening.said, "another program is saving into it just now")) << opening.said;
    EXPECT_TRUE(readBytes(path) == midway);
    other.unlock();
    // Once the lock is released, the same journal is rolled back on the next opening.
    EXPECT_EQ(openThrough<Access::ReadOnly>(path).said, rollbackLine(path));
}

TEST_F(SaveRefused, WhereTheFileSystemGivesNoLocksNothingIsWrittenOrPutBack) {
    // Every lock attempt in this process now fails with ENOLCK. The fixture's destructor disarms
    // this.
    WriteFaults::failLocksWith(ENOLCK);
    ArchiveFile file(path, Access::ReadWrite);
    EXPECT_TRUE(contains(refusal(file), "nothing was written: " + path +
                                            ": lock failed: the file system gives no locks"));
    EXPECT_TRUE(readBytes(path) == old);

    leaveJournal(path, patches, 2);
    const std::string midway = readBytes(path);
    // Without locks, a live save and a crashed one cannot be told apart, so the opening refuses
    // and keeps both the journal and the midway bytes.
    const Opened opening = openThrough<Access::ReadWrite>(path);
    EXPECT_FALSE(opening.opened);
    EXPECT_TRUE(contains(opening.said, journal() + " keeps the bytes of an unfinished save, but the file system gives "
                                                   "no locks"))
        << opening.said;
    EXPECT_TRUE(contains(opening.said, "whether that save is still running cannot be told, so nothing was put back"));
    EXPECT_TRUE(readBytes(path) == midway);
    EXPECT_TRUE(fs::exists(journal()));
}

// ---- two programs at once ----

#ifndef _WIN32
// A save in a child process, stopped between its last field write and its
// commit until the parent lets it go on.
testing::PausedChild savingChild(const std::string& path, const std::vector<FieldPatch>& patches) {
    // The child makes the full save itself: it writes the journal and every field, pauses, and
    // then commits when released.
    return testing::PausedChild([&](const std::function<void()>& pause) {
        ArchiveFile file(path, Access::ReadWrite);
        InPlaceSave save(file, patches);
        save.write(patches.size());
        pause();
        save.commit();
    });
}

class TwoPrograms : public JournalFixture, public ::testing::Test {};

// The child holds the save's lock while paused, so this opening meets a live save mid-way.
TEST_F(TwoPrograms, AReadingOpeningDuringASaveNeitherRollsItBackNorReadsItHalfDone) {
    WriteFaults::waitForLocksUpTo(std::chrono::milliseconds(50));
    testing::PausedChild child = savingChild(path, patches);
    ASSERT_TRUE(child.paused());
    const std::string midway = readBytes(path);
    // Confirms the child had already written fields before pausing, so "midway" differs from the
    // starting bytes.
    ASSERT_FALSE(midway == old);

    const Opened opening = openThrough<Access::ReadOnly>(path);
    EXPECT_FALSE(opening.opened);
    EXPECT_TRUE(contains(opening.said, "another program is saving into it just now")) << opening.said;
    EXPECT_TRUE(readBytes(path) == midway);

    // A zero exit means the child's commit succeeded. The journal is then gone, and the new bytes
    // remain.
    EXPECT_EQ(child.finish(), 0);
    EXPECT_FALSE(fs::exists(journal()));
    const Opened after = openThrough<Access::ReadOnly>(path);
    EXPECT_TRUE(after.opened) << after.said;
    EXPECT_EQ(after.said, "");
    EXPECT_FALSE(readBytes(path) == old) << "the save was undone";
}

TEST_F(TwoPrograms, WithoutLocksAnOpeningRefusesToTouchALiveSavesJournal) {
    testing::PausedChild child = savingChild(path, patches);
    ASSERT_TRUE(child.paused());
    const std::string midway = readBytes(path);
    // Only this process sees locks fail. The child's save still holds its own lock.
    WriteFaults::failLocksWith(ENOLCK);  // in this process: the file system as it looks from here
    const Opened opening = openThrough<Access::ReadOnly>(path);
    // Disarmed right after the opening, so the later reads and checks here run without the fault.
    WriteFaults::disarm();
    EXPECT_FALSE(opening.opened);
    EXPECT_TRUE(contains(opening.said, "so nothing was put back")) << opening.said;
    EXPECT_TRUE(readBytes(path) == midway);

    // The child could only commit if the refused opening left its journal in place.
    EXPECT_EQ(child.finish(), 0) << "the save lost its journal";
    EXPECT_TRUE(readBytes(path) == midway) << "every field was written before the commit";
    EXPECT_FALSE(fs::exists(journal()));
}
#else
// On Windows, the same fixture and test names are declared through the skip macro with kNeedsFork.
class TwoPrograms : public JournalFixture, public ::testing::Test {};
WRIGHT_SKIPPED_ON_WINDOWS_F(TwoPrograms, AReadingOpeningDuringASaveNeitherRollsItBackNorReadsItHalfDone,
                            testing::kNeedsFork)
WRIGHT_SKIPPED_ON_WINDOWS_F(TwoPrograms, WithoutLocksAnOpeningRefusesToTouchALiveSavesJournal, testing::kNeedsFork)
#endif

}  // namespace
}  // namespace wright

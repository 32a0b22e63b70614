// The rollback journal beside MAPS.BSA and MONSTER.BSA: what an opening does
// with each kind of journal (through the core for writing, the core for
// reading only, and wright), a read-only archive with a journal, wright after
// a crash, and the lines of the window. The journal's own steps and
// refusals are tested over a made-up archive in tests/fileio.

#include "tests/arcwright/window_fixture.h"
#include "tests/wright/run_wright.h"

#include "arcwright/region_records.h"
#include "fileio/in_place_save.h"
#include "fileio/rollback_journal.h"
#include "fileio/write_faults.h"
#include "po/fixtures/catalogue_fixtures.h"
#include "po/po_file.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace wright::arcwright {
namespace {

using wright::arcwright::testing::fileBytes;
using wright::testing::runWright;
namespace fs = std::filesystem;

// Names are written as stored, with no letter replacement.
constexpr auto kKeep = FrenchLetters::Keep;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The journal sits beside the file realFile resolves the path to, so the expected messages name
// that file.
std::string journalPath(const std::string& path) {
    return wright::realFile(path) + kJournalSuffix;
}

// The exact recovery note an opening gives after putting the old bytes back.
std::string rollbackLine(const std::string& path) {
    return path + ": an unfinished save was rolled back from " + journalPath(path) + ".";
}

// Every name of region 0's MAPNAMES with an N before it.
std::vector<FieldPatch> mapNamesPatches(const std::string& path) {
    // Opened for reading only, so working out the patches writes nothing and makes no journal.
    MapsArchive archive(path, Access::ReadOnly);
    const NamesLoad names = loadMapNames(archive, 0, kKeep);
    std::vector<std::string> lines = names.names;
    for (std::string& line : lines) line.insert(0, 1, 'N');
    const SavePlan plan = planMapNamesSave(archive, 0, names.count, lines, kKeep);
    // A refused plan throws, so a fixture that cannot be saved fails at once.
    if (plan.refusal) throw std::runtime_error(*plan.refusal);
    return plan.patches;
}

// What a crash leaves: the journal of a save of `patches`, the first
// `written` of them written and, with `tear`, half of the next one.
void leaveJournal(const std::string& path, const std::vector<FieldPatch>& patches, std::size_t written,
                  bool tear = false) {
    // Opened for writing the way a save opens it, but with the journal and field writes done here
    // step by step.
    ArchiveFile file(path, Access::ReadWrite);
    std::vector<JournalField> fields;
    for (const FieldPatch& p : patches)
        fields.push_back({p.position, file.readAt(p.position, p.bytes.size()), p.bytes});
    // The journal goes down before any field, as in a save, so every crash point below has one.
    writeJournal(file, fields);
    for (std::size_t i = 0; i < written; ++i) file.writeAt(patches[i].position, patches[i].bytes);
    if (tear) {
        // tear needs written to be less than the number of patches, since the next patch is cut in
        // half.
        const FieldPatch& torn = patches[written];
        file.writeAt(torn.position, torn.bytes.substr(0, torn.bytes.size() / 2));
    }
}

void overwriteAt(const std::string& path, std::int64_t position, const std::string& bytes) {
    // Writes straight through a stream, past ArchiveFile and its journal handling; the file must
    // already exist.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(position);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class JournalFixture {
protected:
    JournalFixture() {
        path = dir.file("MAPS.BSA");
        // old keeps the archive before any save, the bytes a rollback must give back.
        fixtures::writeMapsArchive(path, {testing::sampleRegion()});
        old = fileBytes(path);
        patches = mapNamesPatches(path);
    }
    std::string journal() const { return journalPath(path); }

    wright::testing::TempDir dir;
    std::string path, old;
    std::vector<FieldPatch> patches;
};

// ---- what an opening does with the journal it finds ----

struct Opened {
    bool opened = false;
    // opened is true when the opening went through.
    std::string said;  // the recovery line, or why the opening was refused
};

struct Opener {
    const char* name;
    Opened (*open)(const std::string& path);
};

// Opens the archive with the given access; a refusal comes out as the exception's message.
template <Access access>
Opened openThroughCore(const std::string& path) {
    try {
        MapsArchive archive(path, access);
        // The archive is closed on return; its recovery note is empty when nothing was done.
        return {true, archive.file().recoveryNote().value_or("")};
    } catch (const std::exception& error) {
        return {false, error.what()};
    }
}

Opened openThroughWright(const std::string& path) {
    // Runs the export command, which must open the archive first; its error output carries the
    // recovery line or the refusal.
    const auto run = runWright({"maps", "export", path, "-o", path + ".pot"});
    std::string said = run.err;
    // The trailing newline is dropped so the text compares with what the core openers return.
    if (!said.empty() && said.back() == '\n') said.pop_back();
    return {run.status == 0, said};
}

void PrintTo(const Opener& o, std::ostream* out) {
    *out << o.name;
}

const Opener kOpeners[] = {
    {"CoreForWriting", openThroughCore<Access::ReadWrite>},
    {"CoreForReading", openThroughCore<Access::ReadOnly>},
    {"Wright", openThroughWright},
};

// An opening puts the old bytes back, removes a journal it need not use, or refuses to open.
enum class Then { RolledBack, JournalRemoved, Refused };

constexpr char kNeverBegun[] = "the journal of a save that had not begun writing was removed";

struct JournalCase {
    const char* name;
    void (*leave)(const std::string& path, const std::vector<FieldPatch>& patches);
    Then then;
    const char* reason;  // part of the refusal
};

void PrintTo(const JournalCase& c, std::ostream* out) {
    *out << c.name;
}

void resizeJournal(const std::string& path, std::int64_t by) {
    // A negative by cuts bytes off the journal's end.
    const auto size = static_cast<std::int64_t>(fs::file_size(journalPath(path)));
    fs::resize_file(journalPath(path), static_cast<std::uintmax_t>(size + by));
}

const JournalCase kJournals[] = {
    {"BeforeTheFirstWrite", [](const std::string& p, const auto& patches) { leaveJournal(p, patches, 0); },
     Then::RolledBack, ""},
    {"HalfWayWithATornField", [](const std::string& p, const auto& patches) { leaveJournal(p, patches, 3, true); },
     Then::RolledBack, ""},
    {"AfterEveryWriteBeforeItsRemoval",
     [](const std::string& p, const auto& patches) { leaveJournal(p, patches, patches.size()); }, Then::RolledBack, ""},
    {"EmptyAsJustCreated",
     [](const std::string& p, const auto&) { wright::testing::writeBytes(journalPath(p), ""); }, Then::JournalRemoved,
     kNeverBegun},
    {"CutInsideItsHeader",
     [](const std::string& p, const auto& patches) {
         leaveJournal(p, patches, 0);
         // 30 bytes leave the journal ending inside its header.
         fs::resize_file(journalPath(p), 30);
     },
     Then::JournalRemoved, kNeverBegun},
    {"CutShortBeforeAnyWrite",
     [](const std::string& p, const auto& patches) {
         leaveJournal(p, patches, 0);
         // One byte short with no field written: removing it loses nothing.
         resizeJournal(p, -1);
     },
     Then::JournalRemoved, "and the file shows that its save had not begun writing: it was removed"},
    {"CutShortAfterSomeWrites",
     [](const std::string& p, const auto& patches) {
         leaveJournal(p, patches, 3);
         // One byte short after fields were written: with the journal unreadable the old bytes
         // cannot be put back, so the opening refuses.
         resizeJournal(p, -1);
     },
     Then::Refused, "keep the journal (move it elsewhere), and restore the file from a copy made before that save"},
    {"HeaderByteChanged",
     [](const std::string& p, const auto& patches) {
         leaveJournal(p, patches, 0);
         // A changed header byte fails the header's checksum; the journal is removed and the
         // archive left as it is.
         overwriteAt(journalPath(p), 40, "\x7F");
     },
     Then::JournalRemoved, "could not be read (its header fails its checksum)"},
    // A whole journal of this archive that would put "old" bytes over the
    // directory: no save writes there.
    {"NamingTheDirectory",
     [](const std::string& p, const auto&) {
         ArchiveFile file(p, Access::ReadWrite);
         // A sound journal whose one field lies on the directory rather than a name field.
         writeJournal(file, {{kMapsDirectoryOffset, "EVIL", file.readAt(kMapsDirectoryOffset, 4)}});
     },
     Then::Refused, "names bytes at 22124848, outside the fields a save of this file writes"},
    {"OfAFileOfAnotherSize",
     [](const std::string& p, const auto& patches) {
         leaveJournal(p, patches, 2);
         // One byte more than the file the journal was written for.
         fs::resize_file(p, fs::file_size(p) + 1);
     },
     Then::Refused, "it was written for a file of 22129312 bytes; this one holds 22129313"},
    {"OfAFileWithOtherFirstBytes",
     [](const std::string& p, const auto& patches) {
         leaveJournal(p, patches, 2);
         // The second byte of the file now differs from the one the journal recorded.
         overwriteAt(p, 1, "Z");
     },
     Then::Refused, "the file's first and last bytes are not those it was written for"},
    {"OfAFileWithOtherNames",
     [](const std::string& p, const auto& patches) {
         leaveJournal(p, patches, 2);
         // Only two patches were written, so the fourth field held its old bytes until this Q.
         overwriteAt(p, patches[3].position, "Q");
     },
     Then::Refused, "is neither the one it held before the save nor the one the save wrote"},
    {"FarTooLargeToBeOurs",
     [](const std::string& p, const auto&) {
         wright::testing::writeBytes(journalPath(p), "");
         // A journal just over the size limit, which no save of these archives can produce.
         fs::resize_file(journalPath(p), kJournalSizeLimit + 1);
     },
     Then::Refused, "more than any journal of a save: it was not left by this program"},
};

class JournalOnOpening : public JournalFixture,
                         public ::testing::TestWithParam<std::tuple<JournalCase, Opener>> {};

TEST_P(JournalOnOpening, PutsBackRemovesOrRefuses) {
    const auto& [c, opener] = GetParam();
    c.leave(path, patches);
    // The archive and journal as the crash left them, for the cases where nothing may change.
    const std::string left = fileBytes(path);
    const std::string journalBytes = fileBytes(journal());

    const Opened first = opener.open(path);
    switch (c.then) {
        case Then::RolledBack:
            EXPECT_TRUE(first.opened) << first.said;
            EXPECT_EQ(first.said, rollbackLine(path));
            EXPECT_TRUE(fileBytes(path) == old) << "the old bytes are not back";
            EXPECT_FALSE(fs::exists(journal()));
            break;
        case Then::JournalRemoved:
            EXPECT_TRUE(first.opened) << first.said;
            EXPECT_TRUE(contains(first.said, path + ": ") && contains(first.said, c.reason)) << first.said;
            // The archive keeps whatever the crash wrote; only the journal goes.
            EXPECT_TRUE(fileBytes(path) == left) << "a torn journal put bytes back";
            EXPECT_FALSE(fs::exists(journal()));
            break;
        case Then::Refused:
            EXPECT_FALSE(first.opened);
            EXPECT_TRUE(contains(first.said, path + ": open failed: " + journal())) << first.said;
            EXPECT_TRUE(contains(first.said, c.reason)) << first.said;
            EXPECT_TRUE(fileBytes(path) == left) << "a refused opening changed the archive";
            // A refusal touches neither the archive nor the journal.
            EXPECT_TRUE(fileBytes(journal()) == journalBytes) << "the journal of another file was touched";
            break;
    }
    // Nothing is left for the next opening to do, or it refuses again.
    const Opened second = opener.open(path);
    // After a rollback or removal a second opening finds no journal and says nothing, while a
    // refusal repeats.
    EXPECT_EQ(second.opened, c.then != Then::Refused);
    if (second.opened) {
        EXPECT_EQ(second.said, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalOnOpening,
                         ::testing::Combine(::testing::ValuesIn(kJournals), ::testing::ValuesIn(kOpeners)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

class ReadOnlyWithAJournal : public JournalFixture, public ::testing::TestWithParam<Opener> {
protected:
    // The archive gets its write permission back after each test.
    ~ReadOnlyWithAJournal() override { fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write); }
};

TEST_P(ReadOnlyWithAJournal, IsRefusedUntilOpenedWritableOnce) {
    // A journal with three fields written, then the archive made read-only.
    leaveJournal(path, patches, 3);
    const std::string left = fileBytes(path);
    fs::permissions(path, fs::perms::owner_read);
    const Opened refused = GetParam().open(path);
    EXPECT_FALSE(refused.opened);
    EXPECT_TRUE(contains(refused.said, path + ": open failed: the file is read-only; " + journal() +
                                           " keeps the bytes of an unfinished save, which only a writable opening "
                                           "can put back: make the file writable and open it once"))
        << refused.said;
    EXPECT_TRUE(fileBytes(path) == left);
    EXPECT_TRUE(fs::exists(journal()));

    // Once writable, the same opener puts the old bytes back.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    const Opened opened = GetParam().open(path);
    EXPECT_TRUE(opened.opened) << opened.said;
    EXPECT_EQ(opened.said, rollbackLine(path));
    EXPECT_TRUE(fileBytes(path) == old);
}

INSTANTIATE_TEST_SUITE_P(Openers, ReadOnlyWithAJournal, ::testing::ValuesIn(kOpeners),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- wright: an import after a crash ----

TEST(WrightAfterACrash, TheImportSaysItRolledBackAndReachesTheTranslation) {
    wright::testing::TempDir dir;
    const std::string path = dir.file("MAPS.BSA"), copy = dir.file("copy.bsa");
    fixtures::writeMapsArchive(path, {testing::sampleRegion()});
    // copy takes the same import without a crash and gives the expected result.
    fs::copy_file(path, copy);
    ASSERT_EQ(runWright({"maps", "export", path, "-o", dir.file("maps.pot")}).status, 0);
    std::vector<wright::po::Entry> entries = wright::po::readCatalogue(dir.file("maps.pot"));
    for (wright::po::Entry& e : entries)
        if (e.source.size() < kNameFieldSize - 2) e.translation = "N " + e.source;
    wright::po::fixtures::writeCatalogue(dir.file("maps.po"), "after a crash", entries);
    ASSERT_EQ(runWright({"maps", "import", copy, dir.file("maps.po")}).status, 0);

    // A different save, the N-prefixed names, crashed after four fields with the fifth torn.
    leaveJournal(path, mapNamesPatches(path), 4, true);
    const auto run = runWright({"maps", "import", path, dir.file("maps.po")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, rollbackLine(path) + "\n");
    // The import first rolls the crashed save back and then applies the translation, ending where
    // the copy did.
    EXPECT_TRUE(fileBytes(path) == fileBytes(copy)) << "the import did not reach the translation";
}

// ---- the window's lines ----

class WindowJournal : public testing::WindowTest {
protected:
    void TearDown() override {
        // Disarming here keeps an armed fault from reaching the next test, even when a test fails
        // early.
        wright::WriteFaults::disarm();
        WindowTest::TearDown();
    }
    bool logHas(const std::string& line) { return log().contains(QString::fromStdString(line)); }
};

TEST_F(WindowJournal, OpeningMapsPutsBackAnUnfinishedSaveAndSaysSo) {
    writeMaps({testing::sampleRegion()});
    const std::string old = fileBytes(mapsPath());
    leaveJournal(mapsPath(), mapNamesPatches(mapsPath()), 3, true);
    clearLog();
    openMaps();
    // The recovery note comes between the loading line and the loaded line, followed by the
    // region's own load lines.
    QStringList expected{"Loading File MAPS.BSA...", QString::fromStdString(rollbackLine(mapsPath())), "File Loaded."};
    expected << testing::regionLoadLines(QStringLiteral("00 = Alik'r Desert"));
    EXPECT_EQ(log(), expected);
    // The window shows the rolled-back names, not the torn save's.
    EXPECT_EQ(lines("LocationList").first(), "Sentinel");
    EXPECT_TRUE(fileBytes(mapsPath()) == old);
}

TEST_F(WindowJournal, OpeningMonsterPutsBackAnUnfinishedSaveAndSaysSo) {
    fixtures::writeMonsterArchive(monsterPath(), fixtures::demoMonsterNames(), kMonsterMinimumSize + 64);
    const std::string old = fileBytes(monsterPath());
    {
        // The archive is closed at the end of this block, before the window opens the file.
        MonsterArchive archive(monsterPath());
        leaveJournal(monsterPath(),
                     archive.savePatches(std::vector<std::string>(kMonsterCount, "Renamed"), kKeep), 20, true);
    }
    clearLog();
    backend.chooseFile(QString::fromStdString(monsterPath()));
    click("BOpenMonsterFile");
    EXPECT_EQ(log(), (QStringList{"Loading File MONSTER.BSA...", QString::fromStdString(rollbackLine(monsterPath())),
                                  "Loading Completed."}));
    EXPECT_TRUE(fileBytes(monsterPath()) == old);
}

TEST_F(WindowJournal, AReadOnlyArchiveWithAJournalIsNotOpened) {
    writeMaps({testing::sampleRegion()});
    leaveJournal(mapsPath(), mapNamesPatches(mapsPath()), 3);
    fs::permissions(mapsPath(), fs::perms::owner_read);
    clearLog();
    openMaps();
    // Write permission comes back right after the opening, before any check.
    fs::permissions(mapsPath(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(log(), (QStringList{"Loading File MAPS.BSA...",
                                  QString::fromStdString("MAPS.BSA not opened: " + mapsPath() +
                                                         ": open failed: the file is read-only; " +
                                                         journalPath(mapsPath()) +
                                                         " keeps the bytes of an unfinished save, which only a "
                                                         "writable opening can put back: make the file writable and "
                                                         "open it once")}));
    EXPECT_EQ(wright::ui::tag(button("BOpenMAPSFile")), 0);
}

TEST_F(WindowJournal, ASaveWhoseRollbackFailsIsPutBackByTheNextOpening) {
    writeMaps({testing::sampleRegion()});
    const std::string old = fileBytes(mapsPath());
    openMaps();
    wright::ui::setMemoLines(memo("LocationList"), {"a", "b", "c", "d", "e", "f"});
    wright::WriteFaults::failFrom(8, EIO);  // the second field (after the journal's six calls), and every call after it
    clearLog();
    click("BSaveMapnames");
    // Disarmed at once, so the next opening can put the bytes back.
    wright::WriteFaults::disarm();
    const QStringList logged = log();
    // Two lines: the start of the save and its failure.
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[1].startsWith(QString::fromStdString("MapNames not saved: " + mapsPath() +
                                                            ": write failed: Input/output error; putting the "
                                                            "previous bytes back failed too: ")))
        << logged[1].toStdString();
    EXPECT_TRUE(logged[1].endsWith(QString::fromStdString(
        journalPath(mapsPath()) + " keeps them, and the next opening of the file puts them back.")));

    click("BOpenMAPSFile");
    clearLog();
    openMaps();
    // The journal left by the failed put-back is used by this opening.
    EXPECT_TRUE(logHas(rollbackLine(mapsPath()))) << log().join('\n').toStdString();
    EXPECT_TRUE(fileBytes(mapsPath()) == old);
}

TEST_F(WindowJournal, AFailingLastSyncSaysTheNamesAreWrittenButNotThatTheyLast) {
    writeMaps({testing::sampleRegion()});
    openMaps();
    wright::ui::setMemoLines(memo("LocationList"), {"a", "b", "c", "d", "e", "f"});
    // 6 + 7 + 3 = 16, so the 16th call, the folder's sync after the journal's removal, fails.
    wright::WriteFaults::failAt(6 + 7 + 3, EIO);  // the journal's six calls, seven fields (the count and six names), then the archive's sync, the removal and the folder's sync
    clearLog();
    click("BSaveMapnames");
    EXPECT_EQ(log(), (QStringList{"Saving MapNames of 00 = Alik'r Desert...",
                                  QString::fromStdString(
                                      "MapNames written, but whether the save lasts is not known: " + dir.path() +
                                      ": sync failed: Input/output error: every field was written and synced, but "
                                      "the removal of " + journalPath(mapsPath()) +
                                      " may not last; should the system stop before it does, the next opening puts "
                                      "the previous bytes back.")}));
    // The journal was removed; only whether that removal lasts is unknown.
    EXPECT_FALSE(fs::exists(journalPath(mapsPath())));
    MapsArchive archive(mapsPath(), Access::ReadOnly);
    // Every field was written, so the new names load back.
    EXPECT_EQ(loadMapNames(archive, 0, kKeep).names, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
}

}  // namespace
}  // namespace wright::arcwright

// Two programs on one archive, and an archive reached through another name:
// a window's save after wright imported into the file it loaded (wright runs
// in a second process), an export while an import holds its journal on a
// file system without locks, imports through a symbolic link and into a file
// of two names, and the monster side given a map archive.

#include "tests/arcwright/window_fixture.h"
#include "tests/support/crash_child.h"
#include "tests/wright/run_wright.h"

#include "arcwright/region_records.h"
#include "fileio/rollback_journal.h"
#include "fileio/write_faults.h"
#include "po/fixtures/catalogue_fixtures.h"
#include "po/po_file.h"

#include <cerrno>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace wright::arcwright {
namespace {

using wright::arcwright::testing::fileBytes;
using wright::testing::runCrashingAfter;
using wright::testing::runWright;
namespace fs = std::filesystem;

constexpr auto kKeep = FrenchLetters::Keep;

// The expected errors are matched as fragments of wright's fuller messages, so a substring test is
// used.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A catalogue of the archive's template with every entry translated by
// `translate` (entries it returns "" for are left untranslated).
std::string translatedCatalogue(const char* command, const std::string& archive, const std::string& folder,
                                const std::function<std::string(const po::Entry&)>& translate) {
    // For example, command "maps" gives `folder`/maps.pot and `folder`/maps.po.
    const std::string pot = folder + "/" + command + ".pot", po = folder + "/" + command + ".po";
    const auto exported = runWright({command, "export", archive, "-o", pot});
    // A failed export throws with wright's error output, which ends the calling test with that
    // text.
    if (exported.status != 0) throw std::runtime_error(exported.err);
    std::vector<po::Entry> entries = po::readCatalogue(pot);
    for (po::Entry& e : entries) e.translation = translate(e);
    po::fixtures::writeCatalogue(po, "two programs", entries);
    return po;
}

// wright in a process of its own, as a second program.
int wrightInAnotherProcess(const std::vector<std::string>& args) {
    // All C stdio buffers are flushed before fork, so output still buffered in the parent is not
    // written a second time by the child.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    // The child runs wright itself and leaves through _Exit with wright's status, skipping the
    // atexit handlers and destructors of its copy of the test process.
    if (pid == 0) std::_Exit(runWright(args).status);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Gives -1 when the child did not exit on its own, for example when a signal killed it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TwoPrograms : public testing::WindowTest {
protected:
    void TearDown() override {
        // Disarmed before the base TearDown, because an ASSERT can end a test before its own
        // disarm runs, and an armed fault would then reach the next test.
        WriteFaults::disarm();
        WindowTest::TearDown();
    }
    // QStringList::contains matches whole entries, so this is true only when some log line equals
    // `line` exactly.
    bool logHas(const std::string& line) { return log().contains(QString::fromStdString(line)); }
};

TEST_F(TwoPrograms, AMonsterSaveAfterAnImportByAnotherProgramWritesNothing) {
    fixtures::writeMonsterArchive(monsterPath(), fixtures::demoMonsterNames(), kMonsterMinimumSize + 64);
    backend.chooseFile(QString::fromStdString(monsterPath()));
    click("BOpenMonsterFile");
    ASSERT_EQ(wright::ui::tag(button("BOpenMonsterFile")), 1) << log().join('\n').toStdString();

    const std::string po = translatedCatalogue("monsters", monsterPath(), dir.path(),
                                               [](const po::Entry& e) { return "Le " + e.source.substr(0, 20); });
    // The import runs in a separate process, so the window's open archive sees the file change on
    // disk, as it would with another program.
    ASSERT_EQ(wrightInAnotherProcess({"monsters", "import", monsterPath(), po}), 0);
    const std::string imported = fileBytes(monsterPath());

    QStringList names = lines("MonstersList");
    names[7] = QStringLiteral("Renamed in the window");
    wright::ui::setMemoLines(memo("MonstersList"), names);
    clearLog();
    click("BSaveMonsterNames");
    EXPECT_EQ(log(), (QStringList{"Saving Monster Names...",
                                  "MONSTER.BSA was changed by another program since it was loaded; nothing was saved. "
                                  "Close it and open it again."}));
    EXPECT_TRUE(fileBytes(monsterPath()) == imported) << "the window wrote over the import";
    // The refused save must leave no journal beside the archive.
    EXPECT_FALSE(fs::exists(monsterPath() + kJournalSuffix));

    // Opened again, it shows the import and saves.
    click("BOpenMonsterFile");
    backend.chooseFile(QString::fromStdString(monsterPath()));
    click("BOpenMonsterFile");
    ASSERT_EQ(lines("MonstersList").size(), kMonsterCount);
    // Name 0 shows the import's text, so reopening read the file as the other program left it.
    EXPECT_EQ(lines("MonstersList")[0].toStdString(), "Le " + fixtures::demoMonsterNames()[0].substr(0, 20));
    names = lines("MonstersList");
    names[7] = QStringLiteral("Renamed in the window");
    wright::ui::setMemoLines(memo("MonstersList"), names);
    clearLog();
    click("BSaveMonsterNames");
    EXPECT_EQ(log().constLast(), "Monster Names Saved.");
    MonsterArchive archive(monsterPath(), Access::ReadOnly);
    const std::vector<std::string> saved = archive.readNames(kKeep);
    EXPECT_EQ(saved[7], "Renamed in the window");
    // Name 7 has the window's edit while name 8 keeps the import's text, so the second save wrote
    // its change on top of the import.
    EXPECT_EQ(saved[8], "Le " + fixtures::demoMonsterNames()[8].substr(0, 20));
}

TEST_F(TwoPrograms, RegionSavesAfterAnImportByAnotherProgramWriteNothing) {
    writeMaps({testing::sampleRegion(), fixtures::regionOf({"Wayrest", "Oakford"}, {1})});
    openMaps();
    // Another program renames "Oakford" of region 0 in its three places.
    const std::string po = translatedCatalogue("maps", mapsPath(), dir.path(), [](const po::Entry& e) {
        // Only the entry with this context is translated; every other entry returns "" and stays
        // as it was.
        return e.context == "region 0 (Alik'r Desert), location 4" ? std::string("Okford") : std::string();
    });
    ASSERT_EQ(wrightInAnotherProcess({"maps", "import", mapsPath(), po}), 0);
    const std::string imported = fileBytes(mapsPath());

    QStringList names = lines("LocationList");
    names[0] = QStringLiteral("Sentinelle");
    wright::ui::setMemoLines(memo("LocationList"), names);
    click("BCopyMapnames");
    clearLog();
    click("BSaveMapnames");
    click("BSaveMapitem");
    const QString changed = QStringLiteral(
        "MAPS.BSA was changed by another program since it was loaded; nothing was saved. Close it and open it again.");
    // Both saves are refused, and each logs its own opening line before the same message.
    EXPECT_EQ(log(), (QStringList{"Saving MapNames of 00 = Alik'r Desert...", changed,
                                  "Saving 'Location Record Data' Region 00 = Alik'r Desert...", changed}));
    EXPECT_TRUE(fileBytes(mapsPath()) == imported) << "the window wrote over the import";

    // A region the other program did not touch is saved as usual.
    chooseRegion(1);
    names = lines("LocationList");
    names[0] = QStringLiteral("Wayrest Port");
    wright::ui::setMemoLines(memo("LocationList"), names);
    clearLog();
    click("BSaveMapnames");
    EXPECT_EQ(log().constLast(), "Save of MapNames completed.");
    MapsArchive archive(mapsPath(), Access::ReadOnly);
    EXPECT_EQ(loadMapNames(archive, 1, kKeep).names[0], "Wayrest Port");
    // Region 1's save succeeds, and region 0 still holds the import's "Okford" afterwards, so the
    // import was kept.
    EXPECT_EQ(loadMapNames(archive, 0, kKeep).names[4], "Okford");
}

TEST_F(TwoPrograms, AnExportWithoutLocksLeavesALiveImportsJournalAlone) {
    writeMaps({testing::sampleRegion()});
    const std::string original = fileBytes(mapsPath());
    const std::string po = translatedCatalogue("maps", mapsPath(), dir.path(), [](const po::Entry& e) {
        // Only names shorter than kNameFieldSize minus 3 are translated; the 3 is the length of
        // "Le ", so every translated name still fits its field.
        return e.source.size() < kNameFieldSize - 3 ? "Le " + e.source : std::string();
    });
    // The child writes into toParent when it reaches its commit, and then waits on toChild until
    // the parent writes into it.
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The import stops at its commit, every field written, until let go.
        WriteFaults::pauseAt(WriteMoment::Commit, [&] {
            char c = 'w';
            (void)!::write(toParent[1], &c, 1);
            (void)!::read(toChild[0], &c, 1);
        });
        std::_Exit(runWright({"maps", "import", mapsPath(), po}).status);
    }
    char c = 0;
    // This blocks until the child's byte arrives, so `midway` is read while the import sits paused
    // at its commit with its journal in place.
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    const std::string midway = fileBytes(mapsPath());
    ASSERT_FALSE(midway == original);

    // Lock failure is armed only in this process; the child's copy of WriteFaults was made at fork
    // and stays unarmed.
    WriteFaults::failLocksWith(ENOLCK);  // this program's file system gives no locks
    const auto exported = runWright({"maps", "export", mapsPath(), "-o", dir.file("during.pot")});
    WriteFaults::disarm();
    EXPECT_EQ(exported.status, 1);
    EXPECT_TRUE(contains(exported.err, "whether that save is still running cannot be told, so nothing was put back"))
        << exported.err;
    // The export must leave the live import's bytes and journal alone: it may not roll back a save
    // it cannot prove has died.
    EXPECT_TRUE(fileBytes(mapsPath()) == midway);

    (void)!::write(toChild[1], &c, 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the import did not finish";
    // After the commit the archive still equals the paused bytes, and only the journal is gone.
    EXPECT_TRUE(fileBytes(mapsPath()) == midway);
    EXPECT_FALSE(fs::exists(mapsPath() + kJournalSuffix));
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
}

TEST_F(TwoPrograms, AnImportKilledThroughALinkIsPutBackThroughTheRealName) {
    fs::create_directory(dir.file("real"));
    fs::create_directory(dir.file("game"));
    const std::string real = dir.file("real/MAPS.BSA"), link = dir.file("game/MAPS.BSA");
    fixtures::writeMapsArchive(real, {testing::sampleRegion()});
    // The link is relative to its own folder, so game/MAPS.BSA points to real/MAPS.BSA.
    fs::create_symlink("../real/MAPS.BSA", link);
    const std::string original = fileBytes(real);
    const std::string po = translatedCatalogue("maps", link, dir.path(), [](const po::Entry& e) {
        return e.source.size() < kNameFieldSize - 3 ? "Le " + e.source : std::string();
    });
    // Killed after the journal's six calls and three of the fields.
    ASSERT_EQ(runCrashingAfter(9, [&] { return runWright({"maps", "import", link, po}).status == 0; }),
              wright::testing::ChildEnd::Crashed);
    // The journal sits beside the real name and not beside the link, so any program opening the
    // real file can find it.
    EXPECT_TRUE(fs::exists(real + kJournalSuffix));
    EXPECT_FALSE(fs::exists(link + kJournalSuffix));
    EXPECT_FALSE(fileBytes(real) == original);

    const auto opened = runWright({"maps", "export", real, "-o", dir.file("after.pot")});
    EXPECT_EQ(opened.status, 0) << opened.err;
    // An export of the real name rolls the crashed import back and reports it on stderr, while
    // still exiting 0.
    EXPECT_EQ(opened.err, real + ": an unfinished save was rolled back from " + real + kJournalSuffix + ".\n");
    EXPECT_TRUE(fileBytes(real) == original);
}

TEST_F(TwoPrograms, AnArchiveOfTwoNamesIsNotWrittenByWrightNorByTheWindow) {
    fixtures::writeMonsterArchive(monsterPath(), fixtures::demoMonsterNames(), kMonsterMinimumSize + 64);
    // A hard link makes BACKUP.BSA a second name for the same file, so writing MONSTER.BSA would
    // change BACKUP.BSA as well.
    fs::create_hard_link(monsterPath(), dir.file("BACKUP.BSA"));
    const std::string original = fileBytes(monsterPath());
    const std::string po = translatedCatalogue("monsters", monsterPath(), dir.path(),
                                               [](const po::Entry& e) { return "Le " + e.source.substr(0, 20); });
    const auto run = runWright({"monsters", "import", monsterPath(), po});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "the file has 2 names (hard links), and writing it would change the other name too"))
        << run.err;

    backend.chooseFile(QString::fromStdString(monsterPath()));
    click("BOpenMonsterFile");
    clearLog();
    click("BSaveMonsterNames");
    // Exactly two log lines: the save's opening line and the refusal, which must also state that
    // nothing was written.
    ASSERT_EQ(log().size(), 2);
    EXPECT_TRUE(log()[1].contains("Monster Names not saved: nothing was written: ")) << log()[1].toStdString();
    EXPECT_TRUE(log()[1].contains("the file has 2 names (hard links)"));
    EXPECT_TRUE(fileBytes(monsterPath()) == original);
}

TEST_F(TwoPrograms, TheMonsterSideRefusesAMapArchive) {
    writeMaps({testing::sampleRegion()});
    const std::string original = fileBytes(mapsPath());
    openMaps();
    // The dialog proposes the file chosen last: Enter takes the map archive.
    clearLog();
    backend.chooseFile(QString::fromStdString(mapsPath()));
    click("BOpenMonsterFile");
    // The refusal names the file that was chosen, says what it is and where the monster names are,
    // and leaves the monster side closed.
    EXPECT_EQ(log(), (QStringList{"Loading File MONSTER.BSA...",
                                  QString::fromStdString("MONSTER.BSA not opened: " + mapsPath() +
                                                         " cannot hold the monster names: it is a map archive "
                                                         "(MAPS.BSA), with the directory of 62 regions' records; the "
                                                         "monster names are in MONSTER.BSA.")}));
    EXPECT_EQ(wright::ui::tag(button("BOpenMonsterFile")), 0);
    EXPECT_FALSE(get<QWidget>("TabSheet2")->isEnabled());
    // The refused open must not change the map archive in any way.
    EXPECT_TRUE(fileBytes(mapsPath()) == original);
}

}  // namespace
}  // namespace wright::arcwright

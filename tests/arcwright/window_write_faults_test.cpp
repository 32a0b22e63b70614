// Faults on the way to the disk through the window: every write of the
// names, location, dungeon and monster saves failing in turn, an archive
// replaced or removed after opening, and the exports' files refused. The
// archive and the export targets keep their bytes, Log says what failed, and
// no completion line appears.

#include "tests/arcwright/window_fixture.h"

#include "arcwright/region_export.h"
#include "fileio/file_writer.h"
#include "fileio/write_faults.h"
#include "tests/support/posix_only.h"

#include <cerrno>
#include <cstdio>
#include <set>

#ifndef _WIN32
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace wright::arcwright {
namespace {

using namespace testing;
using wright::arcwright::testing::fileBytes;
using wright::testing::reportedErrors;
namespace fs = std::filesystem;

class WindowFaults : public WindowTest {
public:
    // Disarms the process-wide write faults and gives the owner full rights on the test folder
    // again before the base teardown. A test here may leave the folder without write permission,
    // and it must not stay that way after the test.
    void TearDown() override {
        wright::WriteFaults::disarm();
        fs::permissions(dir.path(), fs::perms::owner_all);
        WindowTest::TearDown();
    }
    // Writes a maps archive with one sample region and opens it through the window, then records
    // its bytes. Because the bytes are taken after the open, `before` is what every later failed
    // save must leave in place.
    void openRegion() {
        writeMaps({sampleRegion()});
        openMaps();
        before = fileBytes(mapsPath());
    }
    // Opens a monster archive the same way; the archive is made kMonsterMinimumSize plus 64 bytes.
    // The path is given to the backend's file chooser first, because clicking the open button
    // takes the file from there.
    void openMonsters() {
        fixtures::writeMonsterArchive(monsterPath(), fixtures::demoMonsterNames(), kMonsterMinimumSize + 64);
        backend.chooseFile(QString::fromStdString(monsterPath()));
        click("BOpenMonsterFile");
        before = fileBytes(monsterPath());
    }
    // True when any logged line contains `part` anywhere in it, so a check can match a line by its
    // prefix or by a middle part alone.
    bool logHas(const QString& part) {
        const QStringList logged = log();
        return std::any_of(logged.begin(), logged.end(), [&](const QString& l) { return l.contains(part); });
    }
    // Clears the reported errors after checking them. Inside a loop, each pass then starts with
    // none, and one bad pass does not also fail every later one.
    void expectNoErrorDialog() {
        EXPECT_TRUE(reportedErrors().isEmpty()) << reportedErrors().join('\n').toStdString();
        reportedErrors().clear();
    }
    // The archive's bytes as opened; each check of a failed save compares against them.
    std::string before;
};

struct SaveCase {
    const char* name;
    // Picks the monster archive and its list instead of the maps archive.
    bool monster;
    const char* list;  // the list edited before the save
    const char* button;
    int writes;  // the writes of one save
    // The start of the Log line a failed save must write, before ": " and the archive's path.
    const char* failed;
    // Lines that must all appear once the save runs unarmed at the end.
    std::vector<const char*> completed;  // none may appear after a failure
};

// Each SaveCase becomes one test, named by its `name` field.
class EveryWriteFailing : public WindowFaults, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(EveryWriteFailing, IsLoggedAndTheArchiveKeepsItsBytes) {
    const SaveCase& c = GetParam();
    if (c.monster) openMonsters();
    else openRegion();
    ArchiveFile* file = c.monster ? form->monsterFile() : form->mapsFile();
    const std::string path = c.monster ? monsterPath() : mapsPath();
    QStringList edited = lines(c.list);
    // Prefixing each non-empty line with X gives the save names that differ from the archive's.
    // Empty lines stay empty.
    for (QString& line : edited) line = line.isEmpty() ? line : QStringLiteral("X") + line;
    wright::ui::setMemoLines(memo(c.list), edited);
    // BCopyMapnames is clicked only for the location list, after the edit and before any save.
    if (std::string(c.list) == "LocationList") click("BCopyMapnames");
    // Pass n makes the nth write of the save fail. In the location case, n = 7 lets MAPPITEM's six
    // writes through and fails MAPDITEM's first, yet the archive must still equal `before`.
    for (int n = 1; n <= c.writes; ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        int writes = 0;
        // A new hook is installed on each pass, so its counter starts at zero. `path` is copied
        // into it, while `writes` and `n` are read by reference during the click that follows.
        file->setWriteHook([&, path](std::int64_t, std::size_t) {
            if (++writes == n) throw wright::FileError(path, FileStep::Write, wright::systemReason(ENOSPC));
        });
        clearLog();
        click(c.button);
        EXPECT_TRUE(logHas(QString(c.failed) + ": " + QString::fromStdString(path) +
                           ": write failed: No space left on device; the previous bytes were put back."))
            << log().join('\n').toStdString();
        for (const char* line : c.completed) EXPECT_FALSE(logHas(line)) << line;
        // Every failed save must put the old bytes back, so `before` stays valid for all passes.
        EXPECT_TRUE(fileBytes(path) == before) << "the archive changed";
        expectNoErrorDialog();
    }
    // Unarmed, the same save goes through: the faults above were what stopped it.
    file->setWriteHook({});
    clearLog();
    click(c.button);
    for (const char* line : c.completed) EXPECT_TRUE(logHas(line)) << line;
}

// MAPPITEM's six names are written before MAPDITEM's two, as one save: a
// failing dungeon write puts the location names back too, and neither
// completion line appears.
INSTANTIATE_TEST_SUITE_P(
    Saves, EveryWriteFailing,
    ::testing::Values(SaveCase{"MapNames", false, "LocationList", "BSaveMapnames", 7, "MapNames not saved",
                               {"Save of MapNames completed."}},
                      SaveCase{"LocationAndDungeonRecords", false, "LocationList", "BSaveMapitem", 6 + 2,
                               "MAPPITEM and MAPDITEM not saved",
                               {"MAPPITEM Save Completed.", "Dungon Record data Save Completed."}},
                      SaveCase{"MonsterNames", true, "MonstersList", "BSaveMonsterNames", kMonsterCount,
                               "Monster Names not saved", {"Monster Names Saved."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowFaults, AReadOnlyArchiveIsNotOpenedForSaving) {
    writeMaps({sampleRegion()});
    fixtures::writeMonsterArchive(monsterPath(), fixtures::demoMonsterNames(), kMonsterMinimumSize + 64);
    const std::string maps = fileBytes(mapsPath()), monsters = fileBytes(monsterPath());
    // Only the owner's read bit is left on both archives.
    for (const std::string& path : {mapsPath(), monsterPath()}) fs::permissions(path, fs::perms::owner_read);
    clearLog();
    openMaps();
    backend.chooseFile(QString::fromStdString(monsterPath()));
    click("BOpenMonsterFile");
    // Refused by the one rule of every writer, for any account.
    EXPECT_TRUE(logHas("MAPS.BSA not opened: " + QString::fromStdString(mapsPath()) +
                       ": open failed: the file is read-only"))
        << log().join('\n').toStdString();
    EXPECT_TRUE(logHas("MONSTER.BSA not opened: " + QString::fromStdString(monsterPath()) +
                       ": open failed: the file is read-only"));
    // A tag of 0 on the open button is the same state CloseFailing checks after an archive is
    // closed.
    EXPECT_EQ(wright::ui::tag(button("BOpenMAPSFile")), 0);
    EXPECT_EQ(wright::ui::tag(button("BOpenMonsterFile")), 0);
    EXPECT_TRUE(fileBytes(mapsPath()) == maps && fileBytes(monsterPath()) == monsters);
    expectNoErrorDialog();
}

TEST_F(WindowFaults, AnArchiveReplacedAfterOpeningIsNotWritten) {
    // replacesOpenFiles probes whether a file that is open can be renamed over in this folder. The
    // FAIL below is reached on POSIX systems, as its message says.
    if (!wright::testing::replacesOpenFiles(dir.path())) {
        WRIGHT_POSIX_ONLY(wright::testing::kNeedsReplaceOfOpenFile);
        FAIL() << "a POSIX system refused to replace an open file";
    }
    openRegion();
    // The replacement holds the very same bytes, so only the file itself differs. Each save must
    // notice the replacement without any change of content.
    wright::testing::writeBytes(dir.file("copy.bsa"), before);
    fs::rename(dir.file("copy.bsa"), mapsPath());
    for (const char* b : {"BSaveMapnames", "BSaveMapitem"}) {
        clearLog();
        click(b);
        EXPECT_TRUE(logHas("replaced since it was opened")) << log().join('\n').toStdString();
        // Neither spelling of a completion line may appear, for either save.
        EXPECT_FALSE(logHas("Completed.") || logHas("completed."));
    }
    EXPECT_TRUE(fileBytes(mapsPath()) == before);
    expectNoErrorDialog();
}

TEST_F(WindowFaults, AMonsterArchiveRemovedAfterOpeningIsNotWritten) {
    openMonsters();
    // Moving the archive away leaves the window holding a file that no longer has the path it was
    // opened by.
    fs::rename(monsterPath(), dir.file("moved.bsa"));
    clearLog();
    click("BSaveMonsterNames");
    EXPECT_TRUE(logHas("Monster Names not saved: nothing was written: " + QString::fromStdString(monsterPath()) +
                       ": write failed: the file was removed since it was opened"))
        << log().join('\n').toStdString();
    EXPECT_FALSE(logHas("Monster Names Saved."));
    // The moved file is the one the window had open. Its unchanged bytes show that nothing was
    // written through the open file either.
    EXPECT_TRUE(fileBytes(dir.file("moved.bsa")) == before);
    expectNoErrorDialog();
}

TEST_F(WindowFaults, AnArchiveCutShortAfterOpeningIsNotWritten) {
    openRegion();
    // The archive is cut to 64 bytes behind the window's back, too short for the record the save
    // must read.
    fs::resize_file(mapsPath(), 64);
    clearLog();
    click("BSaveMapnames");
    EXPECT_TRUE(logHas("MapNames not saved: the record cannot be read: ")) << log().join('\n').toStdString();
    EXPECT_FALSE(logHas("Save of MapNames completed."));
    // Nothing is written back or padded: the file still holds exactly the first 64 bytes of the
    // archive as opened.
    EXPECT_TRUE(fileBytes(mapsPath()) == before.substr(0, 64));
    expectNoErrorDialog();
}

// The names list's Region<n>.map through its handler: each write-side call
// failing once, then the disk failing from each call on. The file holds its
// old bytes, or the names when the completion line is there; no temporary
// file is left.
TEST_F(WindowFaults, EveryFailingWriteOfTheMapFileKeepsItsOldBytes) {
    openRegion();
    // The names a clean export writes for the sample region, each ending in CRLF.
    const std::string names = "Sentinel\r\nCh\xEAne\r\n" + k31 + "\r\n" + k32 + "\r\nOakford\r\nCrypt of Ash\r\n";
    // Lists everything in the test folder, so a temporary file left by a failed export shows as an
    // extra name.
    const auto files = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.path())) found.insert(entry.path().filename().string());
        return found;
    };
    // The map file exists before the baseline is taken. `present` therefore includes it, and a
    // replaced Region0.map adds no name.
    wright::testing::writeBytes(dir.file("Region0.map"), "old names\r\n");
    const std::set<std::string> present = files();
    wright::WriteFaults::disarm();
    clearLog();
    click("BExportMap");
    // Disarmed, the seam still counts write-side calls. This clean export fixes how many passes
    // each loop makes.
    const int calls = wright::WriteFaults::calls();
    ASSERT_EQ(log(), QStringList{"Mapnames exported into Region0.map (text file)"});
    ASSERT_EQ(fileBytes(dir.file("Region0.map")), names);
    ASSERT_GT(calls, 0);
    // With stays false, failAt fails only the nth call. With stays true, failFrom fails the nth
    // and every later call, as a disk that stays full would.
    for (const bool stays : {false, true}) {
        for (int n = 1; n <= calls; ++n) {
            SCOPED_TRACE((stays ? "from write " : "write ") + std::to_string(n));
            // Each pass restores the old bytes, so a pass that completed does not leave the names
            // for the next one.
            wright::testing::writeBytes(dir.file("Region0.map"), "old names\r\n");
            if (stays) wright::WriteFaults::failFrom(n, ENOSPC);
            else wright::WriteFaults::failAt(n, ENOSPC);
            clearLog();
            click("BExportMap");
            // Disarming right after the click keeps the fault to the export alone.
            wright::WriteFaults::disarm();
            // The folder's sync comes after the rename: failing, the export
            // is done, and a second line says whether it lasts is not known.
            const bool completed = logHas("Mapnames exported into");
            // A fault on a call after the rename leaves the new names in place. Both outcomes are
            // therefore allowed, and each is checked for what it must hold.
            if (completed) {
                EXPECT_TRUE(log().size() == 1 ||
                            (log().size() == 2 &&
                             log()[1].startsWith("Region0.map written, but whether it lasts is not known: ")))
                    << log().join('\n').toStdString();
            } else {
                EXPECT_EQ(log().size(), 1);
                EXPECT_TRUE(logHas("Mapnames not exported: Region0.map: ")) << log().join('\n').toStdString();
            }
            // The file holds exactly one of the two contents, never part of each.
            EXPECT_EQ(fileBytes(dir.file("Region0.map")), completed ? names : "old names\r\n");
            EXPECT_EQ(files(), present) << "a temporary file stayed behind";
            expectNoErrorDialog();
        }
    }
}

#ifndef _WIN32
TEST_F(WindowFaults, AFullDiskKeepsTheMapFile) {
    openRegion();
    // The export goes to the working directory: a small file system there, filled up.
    const std::string full = dir.file("full");
    fs::create_directory(full);
    // Mounting needs privileges; where the mount fails, the test is skipped rather than failed.
    if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
    // Unmounts when the test's scope ends, including an early exit from a failed ASSERT.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{full};
    wright::testing::writeBytes(full + "/Region0.map", "old names\r\n");
    {
        std::FILE* filler = std::fopen((full + "/filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'F');
        // Writes 4 KiB blocks until a write or a flush fails, which leaves the 64 KiB file system
        // full.
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    // The export writes into the current directory. So the current directory is moved into the
    // full file system for the click alone and moved back straight after it.
    QDir::setCurrent(QString::fromStdString(full));
    clearLog();
    click("BExportMap");
    QDir::setCurrent(QString::fromStdString(dir.path()));
    // The filler goes before the checks, so the one entry counted is Region0.map.
    fs::remove(full + "/filler");
    EXPECT_TRUE(logHas("Mapnames not exported: Region0.map: ")) << log().join('\n').toStdString();
    EXPECT_FALSE(logHas("Mapnames exported into"));
    EXPECT_EQ(fileBytes(full + "/Region0.map"), "old names\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(full), fs::directory_iterator()), 1) << "a temporary file stayed behind";
    expectNoErrorDialog();
}
#else
WRIGHT_SKIPPED_ON_WINDOWS_F(WindowFaults, AFullDiskKeepsTheMapFile, "mounts a small tmpfs; Windows has no mounts")
#endif

TEST_F(WindowFaults, AFolderThatRefusesTheExportsKeepsTheOldFiles) {
    WRIGHT_POSIX_ONLY(wright::testing::kNeedsReadOnlyFolder);
    openRegion();
    wright::testing::writeBytes(dir.file("Region0.map"), "old names\r\n");
    wright::testing::writeBytes(dir.file("MAPNAMES.000"), "old record");
    // The folder keeps read and search but loses write: existing files can still be read, but
    // nothing can be created beside them. TearDown gives write permission back.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    clearLog();
    click("BExportMap");
    click("BExportRegion");
    EXPECT_TRUE(logHas("Mapnames not exported: ")) << log().join('\n').toStdString();
    EXPECT_TRUE(logHas("Export Region Data File MAPNAMES.000 failed: "));
    EXPECT_FALSE(logHas("Mapnames exported into") || logHas(" completed. ("));
    EXPECT_EQ(fileBytes(dir.file("Region0.map")), "old names\r\n");
    EXPECT_EQ(fileBytes(dir.file("MAPNAMES.000")), "old record");
    // Neither export touched the archive.
    EXPECT_TRUE(fileBytes(mapsPath()) == before);
    expectNoErrorDialog();
}

// The archive's descriptor closed behind the window's back: the close the
// button makes then fails with the system's reason, which the Log shows,
// and the archive counts as closed all the same.
void closeDescriptorOf(const std::string& path) {
#ifdef _WIN32
    ADD_FAILURE() << "cannot close " << path << " behind the window's back here";
#else
    // The canonical path compares equal to the targets that the /proc/self/fd links resolve to.
    const auto wanted = fs::canonical(path);
    // Each entry is a symlink named by a descriptor number and leading to that descriptor's open
    // file.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // An entry that cannot be read gives an error and is passed over. The first match is
        // closed by its number, so the window holds a descriptor that is no longer open.
        if (fs::read_symlink(entry.path(), error) == wanted && !error) {
            ::close(std::stoi(entry.path().filename().string()));
            return;
        }
    }
    // No open descriptor led to the path.
    ADD_FAILURE() << path << " is not open";
#endif
}

struct CloseCase {
    const char* name;
    bool monster;
    const char* button;
    // The Log line the window writes when it closes that archive.
    const char* closing;
    // The caption the button must show again once the archive is closed.
    const char* openCaption;
};

// Prints a case by its name in test output.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseFailing : public WindowFaults, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseFailing, IsLoggedAndTheArchiveIsClosed) {
    WRIGHT_POSIX_ONLY("closes the archive's descriptor found through /proc/self/fd");
    const CloseCase& c = GetParam();
    if (c.monster) openMonsters();
    else openRegion();
    const std::string path = c.monster ? monsterPath() : mapsPath();
    closeDescriptorOf(path);
    clearLog();
    // With the archive open, the same button closes it.
    click(c.button);
    // The failed close is logged first, and the closing and closed lines still follow, in that
    // order.
    EXPECT_EQ(log(), (QStringList{QString::fromStdString(path) + ": close failed: Bad file descriptor", c.closing,
                                  "File Closed."}));
    EXPECT_EQ(button(c.button)->text(), c.openCaption);
    EXPECT_EQ(wright::ui::tag(button(c.button)), 0);
    EXPECT_TRUE(lines(c.monster ? "MonstersList" : "LocationList").isEmpty());
    EXPECT_EQ(c.monster ? form->monsterFile() : form->mapsFile(), nullptr);
    EXPECT_TRUE(fileBytes(path) == before);
    expectNoErrorDialog();
    // Opened again, it works as before.
    if (c.monster) openMonsters();
    else openRegion();
    EXPECT_NE(c.monster ? form->monsterFile() : form->mapsFile(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Archives, CloseFailing,
                         ::testing::Values(CloseCase{"Maps", false, "BOpenMAPSFile", "Closing File MAPS.BSA...",
                                                     "Open File MAPS.BSA"},
                                           CloseCase{"Monster", true, "BOpenMonsterFile",
                                                     "Closing File MONSTER.BSA...", "Load File MONSTER.BSA"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wright::arcwright

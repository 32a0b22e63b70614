// The Log's lines with a path through a folder named with accented and
// Cyrillic letters, and with names whose bytes lie above 0x7F: a path shows
// as the file system names it, a name as the lists show it.

#include "tests/arcwright/window_fixture.h"
#include "tests/support/accented_folder.h"

namespace wright::arcwright {
namespace {

using namespace testing;
using wright::arcwright::testing::fileBytes;
using wright::testing::makeAccentedFolder;

// Each test runs inside a folder made by makeAccentedFolder under the fixture's directory, so
// every path the Log prints carries that folder's accented and Cyrillic name.
class AccentedFolder : public WindowTest {
public:
    void SetUp() override {
        WindowTest::SetUp();
        // The base SetUp runs first, so dir and the window exist before the folder is made inside
        // dir; folder keeps the made folder's path as a UTF-8 string.
        folder = makeAccentedFolder(dir.path());
    }
    // Joins a file name onto the folder with a forward slash, giving the same std::string that is
    // handed to the file chooser and expected in the Log, so the two can be compared byte for
    // byte.
    std::string at(const std::string& name) const { return folder + "/" + name; }
    // Sets the backend's chosen file before the click, so the open that the click starts reads
    // this path.
    void open(const std::string& button, const std::string& path) {
        backend.chooseFile(QString::fromStdString(path));
        click(button.c_str());
    }
    // Writes a one-region MAPS.BSA in the folder and keeps its layout in built for later byte
    // checks, then clears the Log so a test checks only what follows the open.
    void openRegion(const fixtures::RegionContent& region) {
        built = fixtures::writeMapsArchive(at("MAPS.BSA"), {region});
        open("BOpenMAPSFile", at("MAPS.BSA"));
        clearLog();
    }
    // The archive's file leaves its path while it is open: a save finds out
    // before it writes and names the file.
    void moveAway(const std::string& name) {
        // utf8Path turns each UTF-8 string into a filesystem path so the folder's letters survive;
        // the new name stays in the same folder.
        std::filesystem::rename(wright::testing::utf8Path(at(name)), wright::testing::utf8Path(at(name + ".moved")));
    }

    std::string folder;
    fixtures::BuiltArchive built;
};

// Puts a directory where an archive is expected, so the open fails with "Is a directory"; two
// OpenFailure cases use it as their make step.
void makeFolderAt(const std::string& path) {
    std::filesystem::create_directory(wright::testing::utf8Path(path));
}

// Every way an archive can fail to open, for both archives: the Log says
// why, naming the file as the file system does, and the archive stays
// closed: its button, page and list as before, and no descriptor kept.
struct OpenFailure {
    // Printed by PrintTo and used as the instantiated test's name.
    const char* name;
    // True selects MONSTER.BSA with its button, page and list; false selects MAPS.BSA with its
    // own.
    bool monster;
    // Builds whatever lies at the archive's path before the open is tried.
    std::function<void(const std::string& path)> make;
    // The line after the path.
    std::string rest;
};

// Lets GoogleTest print a failing case by its name rather than by its bytes.
void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.name; }

class AccentedOpenFailure : public AccentedFolder, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(AccentedOpenFailure, IsLoggedAndTheArchiveStaysClosed) {
    const OpenFailure& c = GetParam();
    const std::string file = c.monster ? "MONSTER.BSA" : "MAPS.BSA";
    const char* button = c.monster ? "BOpenMonsterFile" : "BOpenMAPSFile";
    const std::string path = at(file);
    // The bad content is made before the click, so the open meets it at once.
    c.make(path);
    open(button, path);
    // Exactly two lines: the loading line, then the file name, " not opened: ", the full accented
    // path and the case's own reason.
    EXPECT_EQ(log(), (QStringList{QString::fromStdString("Loading File " + file + "..."),
                                  QString::fromStdString(file + " not opened: " + path + c.rest)}));
    // The button still offers "Open File", and tag 0 is the closed state; a successful open sets
    // it to 1.
    EXPECT_EQ(this->button(button)->text(), QString::fromStdString("Open File " + file));
    EXPECT_EQ(wright::ui::tag(this->button(button)), 0);
    EXPECT_FALSE(get<QWidget>(c.monster ? "TabSheet2" : "Panel1")->isEnabled());
    EXPECT_TRUE(lines(c.monster ? "MonstersList" : "LocationList").isEmpty());
    // No file object is held for the failed archive.
    EXPECT_EQ(c.monster ? form->monsterFile() : form->mapsFile(), nullptr);
    // Checks that the process keeps no descriptor to the path after the failure.
    EXPECT_FALSE(processHasOpen(path));
}

// Three maps cases and two monster cases; the last lambda names each instantiated test after its
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccentedOpenFailure,
    ::testing::Values(
        OpenFailure{"MapsAFolder", false, makeFolderAt,
                    ": open failed: Is a directory"},
        OpenFailure{"MapsTooShort", false,
                    [](const std::string& path) { wright::testing::writeBytes(path, std::string(5000, 'x')); },
                    " is not a map archive: the file holds 5000 bytes, fewer than the 22129312 that reach the end "
                    "of the directory."},
        OpenFailure{"MapsRecordsPastTheDirectory", false,
                    [](const std::string& path) {
                        // One region whose unreadSize equals kMapsDirectoryOffset, so one of its
                        // records is made to reach past the directory; the expected text names
                        // that record and its span.
                        std::vector<fixtures::RegionContent> regions(1);
                        regions[0].unreadSize = kMapsDirectoryOffset;
                        fixtures::writeMapsArchive(path, regions);
                    },
                    " is not a map archive: the record MAPTABLE.000 (region 0, slot 2) runs from 8 to 22124856, past "
                    "the directory at 22124848."},
        OpenFailure{"MonsterAFolder", true, makeFolderAt,
                    ": open failed: Is a directory"},
        OpenFailure{"MonsterTooShort", true,
                    [](const std::string& path) {
                        // One byte below kMonsterMinimumSize, which is why the message reports
                        // 24911 bytes against the 24912 needed.
                        fixtures::writeMonsterArchive(path, fixtures::demoMonsterNames(), kMonsterMinimumSize - 1);
                    },
                    " cannot hold the monster names: the file holds 24911 bytes, fewer than the 24912 that reach "
                    "the end of the last monster name."}),
    [](const auto& info) { return std::string(info.param.name); });

// Three kinds of failing save: a failing write, then a maps archive and a monster archive moved
// away; each message names the file by its full path in the folder.
TEST_F(AccentedFolder, SavesThatCannotWriteNameTheArchiveInItsFolder) {
    openRegion(sampleRegion());
    const std::string maps = at("MAPS.BSA");
    const std::string removed = ": write failed: the file was removed since it was opened.";
    const QString savingNames = QStringLiteral("Saving MapNames of 00 = Alik'r Desert...");
    const QString savingItems = QStringLiteral("Saving 'Location Record Data' Region 00 = Alik'r Desert...");

    // A write of the dungeon record fails after the location record is saved.
    int writes = 0;
    // The hook runs at each write of the maps file; the seventh call throws the FileError that a
    // full disk would give, inside the save.
    form->mapsFile()->setWriteHook([&](std::int64_t, std::size_t) {
        if (++writes == 7) throw wright::FileError(maps, FileStep::Write, "No space left on device");
    });
    click("BSaveMapitem");
    // The location saving line, the dungeon saving line and the failure.
    ASSERT_EQ(log().size(), 3);
    // The location and dungeon names are one save: both are put back.
    EXPECT_EQ(log()[2], QString::fromStdString("MAPPITEM and MAPDITEM not saved: " + maps +
                                               ": write failed: No space left on device; the previous bytes were put "
                                               "back."));
    // An empty hook lets the later saves write without interference.
    form->mapsFile()->setWriteHook({});

    // Both saves below find the file gone before writing, so each says "nothing was written" ahead
    // of the path.
    moveAway("MAPS.BSA");
    clearLog();
    click("BSaveMapnames");
    click("BSaveMapitem");
    EXPECT_EQ(log(), (QStringList{savingNames,
                                  QString::fromStdString("MapNames not saved: nothing was written: " + maps + removed),
                                  savingItems,
                                  QString::fromStdString("MAPPITEM and MAPDITEM not saved: nothing was written: " +
                                                         maps + removed)}));

    // Exactly the minimum size, so this archive opens.
    fixtures::writeMonsterArchive(at("MONSTER.BSA"), fixtures::demoMonsterNames(), kMonsterMinimumSize);
    open("BOpenMonsterFile", at("MONSTER.BSA"));
    moveAway("MONSTER.BSA");
    clearLog();
    click("BSaveMonsterNames");
    EXPECT_EQ(log(), (QStringList{"Saving Monster Names...",
                                  QString::fromStdString("Monster Names not saved: nothing was written: " +
                                                         at("MONSTER.BSA") + removed)}));
}

TEST_F(AccentedFolder, ExportsNameTheirRecordsAsTheListsShowNames) {
    fixtures::RegionContent region = sampleRegion();
    region.recordNames[1] = "CH\xC2TEAU.000";  // the game's 8-bit text: Â in the window's code page
    openRegion(region);
    // A directory named MAPNAMES.000 takes the place of that record's exported file, so only that
    // export fails while the others still run.
    std::filesystem::create_directory(wright::testing::utf8Path(at("MAPNAMES.000")));
    click("BExportRegion");
    const QString chateau = QString::fromUtf8("Export Region Data File CHÂTEAU.000");
    // Two lines per exported record; on failure the whole Log is printed for diagnosis.
    ASSERT_EQ(log().size(), 8) << log().join('\n').toStdString();
    EXPECT_EQ(log().mid(2, 2), (QStringList{chateau + "...", chateau + " completed. (" +
                                                                   QString::number(built[0][1].size) + " bytes)"}));
    EXPECT_EQ(log()[6], "Export Region Data File MAPNAMES.000...");
    // The failing export names no folder, only the step and the system's reason.
    EXPECT_EQ(log()[7], "Export Region Data File MAPNAMES.000 failed: open failed: Is a directory");
    // The record's file takes its name's bytes as they are; on Windows, whose
    // names are UTF-16, the letters the list shows.
#ifdef _WIN32
    const std::string exported = "CH\xC3\x82TEAU.000";
#else
    const std::string exported = "CH\xC2TEAU.000";
#endif
    // The exported file holds exactly the record's bytes.
    EXPECT_EQ(fileBytes(at(exported)), built[0][1].bytes);

    clearLog();
    click("BExportMap");
    // The map export writes Region0.map in the same folder, and the Log names only the file.
    EXPECT_EQ(log(), QStringList{"Mapnames exported into Region0.map (text file)"});
    EXPECT_TRUE(std::filesystem::is_regular_file(wright::testing::utf8Path(at("Region0.map"))));
    std::filesystem::remove(wright::testing::utf8Path(at("Region0.map")));
    // A directory replaces Region0.map, so the second export cannot open it and the Log says why.
    std::filesystem::create_directory(wright::testing::utf8Path(at("Region0.map")));
    clearLog();
    click("BExportMap");
    EXPECT_EQ(log(), QStringList{"Mapnames not exported: Region0.map: open failed: Is a directory."});
}

// The damaged-record message and the location list both show byte 0xE2 as the letter â.
TEST_F(AccentedFolder, ADamagedRegionNamesItsDungeonAsTheListsDo) {
    // Two locations; the first name carries byte 0xE2, which the expected Log text shows as â.
    fixtures::RegionContent region = fixtures::regionOf({"Ch\xE2teau", "Oakford"});
    // Listed before the dungeon of the location before it.
    region.dungeons = {{"Oakford", 0}, {"Ch\xE2teau", 1}};
    built = fixtures::writeMapsArchive(at("MAPS.BSA"), {region});
    open("BOpenMAPSFile", at("MAPS.BSA"));
    // The record is reported with its list text, written in UTF-8 in the expectation.
    EXPECT_TRUE(log().contains(QString::fromUtf8(
        "Damaged record: MAPDITEM: dungeon record 1 (Château) belongs to location 0, before the location of the "
        "dungeon before it.")))
        << log().join('\n').toStdString();
    // Loading goes on after the report: the location record list shows the name as the lists do.
    EXPECT_EQ(items("LocationRecordList").value(0), QString::fromUtf8("Château"));
}

// The second dungeon's name matches neither location, so the open meets a dungeon without a
// location.
TEST_F(AccentedFolder, ADungeonWithoutALocationIsNamedAsTheListsDo) {
    fixtures::RegionContent region = fixtures::regionOf({"Sentinel", "Oakford"});
    region.dungeons = {{"Oakford", 0}, {"Ch\xE2teau Noir", 1}};
    built = fixtures::writeMapsArchive(at("MAPS.BSA"), {region});
    // Queues the Ok answer for the message box that the open shows before ending the program.
    backend.answer(wright::ui::MessageButton::Ok);
    open("BOpenMAPSFile", at("MAPS.BSA"));
    EXPECT_EQ(log().last(), QString::fromUtf8("Incorrect dungeon : Château Noir"));
    // programEnds counts one end of the program.
    EXPECT_EQ(programEnds, 1);
}

}  // namespace
}  // namespace wright::arcwright

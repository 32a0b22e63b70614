/*
 * Exercises the window's maps page on an archive of region 0: MapsEditing writes and opens it,
 * keeps the file's bytes in before and clears the Log, and tests then edit LocationList, copy
 * names into the location and dungeon record lists, save, export and reload. The names save writes
 * the names record; the item save writes the location and dungeon records as one, so a failure
 * undoes both. Refused saves, damaged or truncated regions and text the game's code page cannot
 * hold must leave the archive byte for byte as before, which expectUnchanged checks along with an
 * empty list of reported errors.
 */
#include "tests/arcwright/window_fixture.h"

#include "fileio/little_endian.h"

namespace wright::arcwright {
namespace {

using namespace testing;
using wright::arcwright::testing::fileBytes;
using wright::testing::reportedErrors;

// The name that the sample region's location 1 shows in the list.
const QString kChene = QStringLiteral(u"Ch\u00EAne");

// An archive of region 0 open in the window, with what the tests compare.
class MapsEditing : public WindowTest {
public:
    // before is taken after the open, so later comparisons measure only what the test does next.
    void open(const fixtures::RegionContent& region = sampleRegion()) {
        built = writeMaps({region});
        openMaps();
        before = fileBytes(mapsPath());
        clearLog();
    }
    void setNames(const QStringList& lines) { wright::ui::setMemoLines(memo("LocationList"), lines); }
    // Fails both on any change to the archive's bytes and on any error reported through
    // reportedErrors, printing those errors.
    void expectUnchanged() {
        EXPECT_EQ(fileBytes(mapsPath()), before);
        EXPECT_TRUE(reportedErrors().isEmpty()) << reportedErrors().join('\n').toStdString();
    }
    // Returns the 32 bytes at position inside region 0's record in slot; in the names record name
    // i starts at 4 + 32 * i, so 4 + 32 * 4 is the fifth name.
    std::string nameAt(int slot, std::int64_t position) {
        return fileBytes(mapsPath()).substr(static_cast<std::size_t>(built[0][slot].offset + position), 32);
    }
    fixtures::BuiltArchive built;
    std::string before;
};

TEST_F(MapsEditing, CopySaveAndReloadCarryTheEditedNames) {
    open();
    QStringList edited = lines("LocationList");
    edited[1] = QStringLiteral(u"Ch\u00EAne Noir");
    edited[4] = QStringLiteral(u"Pr\u00E9 Vert");
    setNames(edited);

    click("BCopyMapnames");
    EXPECT_EQ(log(), (QStringList{"Copying MapNames into MAPPITEM...", "Copy of MapNames into MAPPITEM completed.",
                                  "Copying MapNames into MAPDITEM (if exists)...",
                                  "Copy of MapNames into MAPDITEM completed."}));
    // The copy fills the location record list line for line.
    EXPECT_EQ(items("LocationRecordList"), edited);
    // Only rows 1 and 5 hold dungeons, so the other rows stay empty.
    EXPECT_EQ(items("DungeonRecordList"), (QStringList{"", edited[1], "", "", "", "Crypt of Ash"}));
    // The copy changes only the lists.
    EXPECT_EQ(fileBytes(mapsPath()), before);  // the copy touches only the lists

    clearLog();
    click("BSaveMapnames");
    click("BSaveMapitem");
    // The location and dungeon records are one save: both completion lines
    // follow its commit.
    EXPECT_EQ(log(), (QStringList{"Saving MapNames of 00 = Alik'r Desert...", "Save of MapNames completed.",
                                  "Saving 'Location Record Data' Region 00 = Alik'r Desert...",
                                  "Saving 'Dungeon Record Data' Region 00 = Alik'r Desert...",
                                  "MAPPITEM Save Completed.", "Dungon Record data Save Completed."}));
    // é is stored as '<' with the option on; "Pr< Vert" takes 8 bytes and 24 zeros fill the slot.
    EXPECT_EQ(nameAt(kNamesSlot, 4 + 32 * 4), std::string("Pr< Vert", 8) + std::string(24, '\0'));

    // Closes the archive, and openMaps reopens it so the lists are read back from the saved bytes.
    click("BOpenMAPSFile");
    openMaps();
    EXPECT_EQ(lines("LocationList"), edited);
    EXPECT_EQ(items("LocationRecordList"), edited);
    EXPECT_EQ(items("DungeonRecordList"), (QStringList{"", edited[1], "", "", "", "Crypt of Ash"}));

    // Saving again without edits writes the same bytes.
    const std::string saved = fileBytes(mapsPath());
    click("BSaveMapnames");
    click("BSaveMapitem");
    EXPECT_EQ(fileBytes(mapsPath()), saved);
}

TEST_F(MapsEditing, TheOptionIsReadAtEachLoadAndSave) {
    open();
    QCheckBox* option = get<QCheckBox>("CheckEchangeLettres");
    // This click turns the French letter conversion off, as the logged line says.
    QTest::mouseClick(option, Qt::LeftButton);
    EXPECT_EQ(log(), QStringList{QStringLiteral(u"Conversion de lettres fran\u00E7aises d\u00E9sactiv\u00E9e")});
    EXPECT_EQ(lines("LocationList")[1], kChene);  // nothing changes on the screen
    click("BSaveMapnames");
    // With the option off, ê is written as its own byte 0xEA: 5 bytes, then 27 zeros.
    EXPECT_EQ(nameAt(kNamesSlot, 4 + 32), std::string("Ch\xEAne", 5) + std::string(27, '\0'));

    // Loaded again with the option off: the names record now holds the
    // letter's own byte, the location and dungeon records still the code.
    get<QComboBox>("Regions")->setCurrentIndex(1);
    QTest::keyClick(get<QComboBox>("Regions"), Qt::Key_Up);
    EXPECT_EQ(lines("LocationList")[1], kChene);
    // The record lists were saved with the option on, so with it off their code shows as '^'.
    EXPECT_EQ(items("LocationRecordList")[1], "Ch^ne");
    EXPECT_EQ(items("DungeonRecordList")[1], "Ch^ne");
    // A second click turns the option back on.
    QTest::mouseClick(option, Qt::LeftButton);
    EXPECT_EQ(log().last(), QStringLiteral(u"Conversion de lettres fran\u00E7aises activ\u00E9e"));
}

struct Refusal {
    // Names the instantiated test and is what PrintTo prints.
    const char* name;
    fixtures::RegionContent region;
    // Run after the open and before the Log is cleared, so only the save's own lines are compared.
    std::function<void(MapsEditing&)> edit;
    const char* button;
    // The exact Log the refused save must leave: its saving line, then why it was refused.
    QStringList expectedLog;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class RefusedSave : public MapsEditing, public ::testing::WithParamInterface<Refusal> {};

// Each refused save logs its reason, and expectUnchanged confirms that the file was not touched.
TEST_P(RefusedSave, LogsWhyAndLeavesTheArchiveAsItWas) {
    open(GetParam().region);
    GetParam().edit(*this);
    clearLog();
    QTest::mouseClick(button(GetParam().button), Qt::LeftButton);
    EXPECT_EQ(log(), GetParam().expectedLog);
    expectUnchanged();
}

const QString kSavingNames = "Saving MapNames of 00 = Alik'r Desert...";
const QString kSavingItems = "Saving 'Location Record Data' Region 00 = Alik'r Desert...";

// Two locations share the name Keep and each has a dungeon, so the dungeon list holds one name for
// its two dungeon records.
fixtures::RegionContent twoDungeonsOfOneName() {
    fixtures::RegionContent region = fixtures::regionOf({"Keep", "Keep", "Tower"});
    region.dungeons = {{"Keep", 1}, {"Keep", 2}};
    return region;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSave,
    ::testing::Values(
        Refusal{"MoreNamesThanTheRecord", sampleRegion(),
                [](MapsEditing& t) {
                    // Seven lines for a record of six names.
                    t.setNames({"a", "b", "c", "d", "e", "f", "g"});
                },
                "BSaveMapnames",
                {kSavingNames, "MapNames not saved: the list has 7 lines and the record holds 6 names."}},
        Refusal{"FewerNamesThanTheRecord", sampleRegion(),
                [](MapsEditing& t) { t.setNames({"a", "b"}); }, "BSaveMapnames",
                {kSavingNames, "MapNames not saved: the list has 2 lines and the record holds 6 names."}},
        Refusal{"ANameTheCodePageCannotHold", sampleRegion(),
                [](MapsEditing& t) {
                    t.setNames({"a", "b", QStringLiteral(u"\u0100bbey"), "d", "e", "f"});
                },
                "BSaveMapnames",
                {kSavingNames, QStringLiteral(u"MapNames not saved: line 2 of the names list holds the character \"\u0100\" (U+0100), "
                                              u"which the game's code page cannot hold.")}},
        Refusal{"ALocationNameTheCodePageCannotHold", sampleRegion(),
                [](MapsEditing& t) {
                    t.setNames({QStringLiteral(u"\u0100bbey"), "b", "c", "d", "e", "f"});
                    // The copy carries the bad name into the location list, which the item save
                    // then reads.
                    QTest::mouseClick(t.button("BCopyMapnames"), Qt::LeftButton);
                },
                "BSaveMapitem",
                {kSavingItems, QStringLiteral(u"MAPPITEM and MAPDITEM not saved: line 0 of the location list holds the "
                                              u"character \"\u0100\" (U+0100), which the game's code page cannot hold.")}},
        // A copy puts the same text in the location list first: the dungeon
        // list is given it directly.
        Refusal{"ADungeonNameTheCodePageCannotHold", sampleRegion(),
                [](MapsEditing& t) { t.list("DungeonRecordList")->item(5)->setText(QStringLiteral(u"Crypt \u0100")); },
                "BSaveMapitem",
                {kSavingItems, QStringLiteral(u"MAPPITEM and MAPDITEM not saved: line 5 of the dungeon list holds the "
                                              u"character \"\u0100\" (U+0100), which the game's code page cannot hold.")}},
        Refusal{"FewerLocationLinesAfterACopy", sampleRegion(),
                [](MapsEditing& t) {
                    t.setNames({"a", "b"});
                    // After the copy the location list has 2 lines for 6 records.
                    QTest::mouseClick(t.button("BCopyMapnames"), Qt::LeftButton);
                },
                "BSaveMapitem",
                {kSavingItems, "MAPPITEM and MAPDITEM not saved: the location list has 2 lines for 6 location "
                               "records."}},
        Refusal{"TwoDungeonsOnOneLine", twoDungeonsOfOneName(), [](MapsEditing&) {}, "BSaveMapitem",
                {kSavingItems, "MAPPITEM and MAPDITEM not saved: the dungeon list has 1 names for 2 dungeon "
                               "records."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapsEditing, ADamagedRegionIsReportedAndNeverSaved) {
    fixtures::RegionContent region = fixtures::regionOf({"Sentinel", "Oakford"});
    std::string table;
    // A two-entry offset table: entry 0 points at the one record, entry 1 far beyond it; the
    // message reports 9008, the entry plus the table's 8 bytes.
    wright::appendI32LE(table, 0);
    wright::appendI32LE(table, 9000);  // record 1 lies beyond the record's end
    // The table and one encoded record replace the location record's bytes.
    region.raw[kLocationSlot] = table + fixtures::recordBytes({"Sentinel", 0}, 1);
    built = writeMaps({region});
    openMaps();
    before = fileBytes(mapsPath());
    const QStringList loaded = log();
    EXPECT_TRUE(loaded.contains("Damaged record: MAPPITEM: location record 1 starts at 9008, outside the record of 129 "
                                "bytes."))
        << loaded.join('\n').toStdString();
    // Record 0 still loads; the damaged record shows as an empty row.
    EXPECT_EQ(items("LocationRecordList"), (QStringList{"Sentinel", ""}));

    clearLog();
    click("BSaveMapnames");
    click("BSaveMapitem");
    // Both saves are refused because the region was not loaded whole.
    EXPECT_EQ(log(), (QStringList{kSavingNames,
                                  "MapNames not saved: the region was not loaded whole.",
                                  kSavingItems,
                                  "MAPPITEM and MAPDITEM not saved: the region was not loaded whole."}));
    expectUnchanged();
}

TEST_F(MapsEditing, ARegionThatCouldNotBeReadWholeIsNeverSaved) {
    // A second region whose dungeon belongs to location 1.
    built = writeMaps({sampleRegion(), fixtures::regionOf({"Wayrest", "Oakford"}, {1})});
    openMaps();
    // The archive loses its end while it is open, from region 1's dungeon record on.
    std::filesystem::resize_file(mapsPath(), built[1][kDungeonSlot].offset + 2);
    before = fileBytes(mapsPath());
    // Loading region 1 then hits the end of the file and reports one error.
    chooseRegion(1);
    ASSERT_EQ(reportedErrors().size(), 1);
    EXPECT_TRUE(reportedErrors()[0].contains("unexpected end of file")) << reportedErrors()[0].toStdString();
    // Cleared so that expectUnchanged finds only errors raised after this point.
    reportedErrors().clear();
    clearLog();
    click("BSaveMapnames");
    click("BSaveMapitem");
    EXPECT_EQ(log(), (QStringList{"Saving MapNames of 01 = Dragontail Mountains...",
                                  "MapNames not saved: the region was not loaded whole.",
                                  "Saving 'Location Record Data' Region 01 = Dragontail Mountains...",
                                  "MAPPITEM and MAPDITEM not saved: the region was not loaded whole."}));
    expectUnchanged();
}

TEST_F(MapsEditing, AFailingWriteIsLoggedAndUndone) {
    open();
    int writes = 0;
    form->mapsFile()->setWriteHook([&](std::int64_t, std::size_t) {
        // The eighth write is the second dungeon: six location writes, then the first dungeon,
        // then this one.
        if (++writes == 8) throw wright::FileError(mapsPath(), FileStep::Write, "No space left on device");
    });
    setNames({"a", "b", "c", "d", "e", "f"});
    click("BCopyMapnames");
    clearLog();
    click("BSaveMapitem");  // 6 location names, then the dungeons: the second dungeon fails
    // Neither completion line: the location names were not saved either.
    const QStringList logged = log();
    ASSERT_EQ(logged.size(), 3);
    EXPECT_EQ(logged[0], "Saving 'Location Record Data' Region 00 = Alik'r Desert...");
    EXPECT_EQ(logged[1], "Saving 'Dungeon Record Data' Region 00 = Alik'r Desert...");
    EXPECT_EQ(logged[2].toStdString(), "MAPPITEM and MAPDITEM not saved: " + mapsPath() +
                                          ": write failed: No space left on device; the previous bytes were put back.");
    // The location and dungeon names are one save: the location names are
    // put back with the dungeon names, so no dungeon is left without its
    // location.
    for (const int slot : {kLocationSlot, kDungeonSlot}) {
        const fixtures::BuiltEntry& record = built[0][slot];
        EXPECT_EQ(fileBytes(mapsPath()).substr(static_cast<std::size_t>(record.offset), record.bytes.size()),
                  record.bytes);
    }
    // Sentinel is back at its place in the location record.
    EXPECT_EQ(nameAt(kLocationSlot, 6 * 4 + 75), std::string("Sentinel") + std::string(24, '\0'));
}

TEST_F(MapsEditing, TheDungeonSaveHoldsTheArchiveControlsWhileTheWindowRuns) {
    open();
    QList<bool> panelDuringWrites, openButtonsDuringWrites;
    bool timerFired = false, firedBetweenDungeons = false;
    // The hook records, at each write, whether the panel and either open button are enabled.
    form->mapsFile()->setWriteHook([&](std::int64_t, std::size_t) {
        panelDuringWrites << get<QWidget>("Panel1")->isEnabled();
        openButtonsDuringWrites << (button("BOpenMAPSFile")->isEnabled() || button("BOpenMonsterFile")->isEnabled());
        // The seventh write schedules a zero-delay timer; it can only have fired by the eighth
        // write if the event loop ran between the two dungeon writes.
        if (panelDuringWrites.size() == 7) QTimer::singleShot(0, [&] { timerFired = true; });
        if (panelDuringWrites.size() == 8) firedBetweenDungeons = timerFired;
    });
    click("BSaveMapitem");
    EXPECT_TRUE(firedBetweenDungeons);
    ASSERT_EQ(panelDuringWrites.size(), 6 + 2);
    // Writes 6 and 7 are the dungeon writes; the panel and both open buttons stay disabled through
    // them.
    EXPECT_EQ(panelDuringWrites.mid(6), (QList<bool>{false, false}));
    EXPECT_EQ(openButtonsDuringWrites.mid(6), (QList<bool>{false, false}));
    // After the save, the panel and the open buttons are enabled again.
    EXPECT_TRUE(get<QWidget>("Panel1")->isEnabled());
    EXPECT_TRUE(button("BOpenMAPSFile")->isEnabled());
    EXPECT_TRUE(button("BOpenMonsterFile")->isEnabled());
}

TEST_F(MapsEditing, ADungeonWithoutALocationEndsTheProgram) {
    fixtures::RegionContent region = fixtures::regionOf({"Sentinel", "Oakford"});
    region.dungeons = {{"Oakford", 0}, {"Ghost Keep", 1}};
    writeMaps({region});
    // The monster archive is opened first, so the test can check that ending the program releases
    // both files.
    fixtures::writeMonsterArchive(monsterPath(), fixtures::demoMonsterNames(), kMonsterMinimumSize);
    backend.chooseFile(QString::fromStdString(monsterPath()));
    click("BOpenMonsterFile");
    ASSERT_TRUE(processHasOpen(monsterPath()));
    // Queues the Ok answer for the message box the open shows.
    backend.answer(wright::ui::MessageButton::Ok);
    openMaps();

    EXPECT_EQ(log().last(), "Incorrect dungeon : Ghost Keep");
    // Dungeon loading never reaches its completion line.
    EXPECT_FALSE(log().contains("Dungeon Record data Completed."));
    const auto messages = backend.messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].caption, "Incorrect file");
    EXPECT_EQ(messages[0].text, "The dungeon indicated in Log panel has no equivalent name in MAPP");
    EXPECT_EQ(messages[0].buttons, QList<wright::ui::MessageButton>{wright::ui::MessageButton::Ok});
    EXPECT_EQ(programEnds, 1);
    // Neither archive keeps a descriptor once the program has ended.
    EXPECT_FALSE(processHasOpen(mapsPath()));
    EXPECT_FALSE(processHasOpen(monsterPath()));
}

TEST_F(MapsEditing, ExportRegionWritesTheRecordFilesInTheArchiveFolder) {
    open();
    click("BExportRegion");
    // Two Log lines for each exported record; the last pair belongs to slot 3, MAPNAMES.000.
    ASSERT_EQ(log().size(), 8);
    EXPECT_EQ(log()[7].toStdString(),
              "Export Region Data File MAPNAMES.000 completed. (" + std::to_string(built[0][3].size) + " bytes)");
    // Slots 0, 1 and 3 are checked; each file is named after its record and lies in the archive's
    // folder.
    for (int s : {0, 1, 3}) EXPECT_EQ(fileBytes(dir.file(built[0][s].name)), built[0][s].bytes);
    expectUnchanged();
}

TEST_F(MapsEditing, ExportInMapWritesTheShownNamesWithCrLf) {
    open();
    QStringList edited = lines("LocationList");
    edited[0] = "Sentinel Harbour";
    setNames(edited);
    click("BExportMap");
    EXPECT_EQ(log(), QStringList{"Mapnames exported into Region0.map (text file)"});
    // The shown names, each followed by CR LF; ê is written as byte 0xEA, and k31 and k32 are the
    // fixture's names for rows 2 and 3.
    EXPECT_EQ(fileBytes(dir.file("Region0.map")),
              "Sentinel Harbour\r\nCh\xEAne\r\n" + k31 + "\r\n" + k32 + "\r\nOakford\r\nCrypt of Ash\r\n");
    expectUnchanged();
}

TEST_F(MapsEditing, AMapFileOfNamesTheCodePageCannotHoldIsNotWritten) {
    open();
    wright::testing::writeBytes(dir.file("Region0.map"), "old names\r\n");
    QStringList edited = lines("LocationList");
    edited[2] = QStringLiteral(u"\u0100bbey");
    setNames(edited);
    click("BExportMap");
    EXPECT_EQ(log(), QStringList{QStringLiteral(u"Mapnames not exported: the list holds the character \"\u0100\" "
                                                u"(U+0100), which the game's code page cannot hold.")});
    // A refused export leaves the old Region0.map as it was.
    EXPECT_EQ(fileBytes(dir.file("Region0.map")), "old names\r\n");
    expectUnchanged();
}

TEST_F(MapsEditing, AMapFileThatCannotBeWrittenIsLogged) {
    open();
    std::filesystem::create_directory(dir.file("Region0.map"));
    click("BExportMap");
    ASSERT_EQ(log().size(), 1);
    EXPECT_TRUE(log()[0].startsWith("Mapnames not exported: ") && log()[0].contains("Region0.map"))
        << log()[0].toStdString();
    // Nothing was written inside the directory that stands where the file should be.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("Region0.map")),
                            std::filesystem::directory_iterator()),
              0);
    expectUnchanged();
}

TEST_F(MapsEditing, ACopyOfMoreNamesThanLocationsStopsAtTheDungeonListsEnd) {
    open();
    setNames({"a", "b", "c", "d", "e", "f", "g"});
    click("BCopyMapnames");
    // The dungeon list has six rows, so copying a seventh name reports index 6 as out of bounds.
    EXPECT_EQ(reportedErrors(), QStringList{"List index out of bounds (6)"});
    reportedErrors().clear();
    EXPECT_EQ(log(), (QStringList{"Copying MapNames into MAPPITEM...", "Copy of MapNames into MAPPITEM completed.",
                                  "Copying MapNames into MAPDITEM (if exists)..."}));
    EXPECT_EQ(items("LocationRecordList"), (QStringList{"a", "b", "c", "d", "e", "f", "g"}));
    // Rows 1 and 5, the rows that hold dungeons, took their names before the copy stopped, and the
    // dungeon copy logged no completion line.
    EXPECT_EQ(items("DungeonRecordList"), (QStringList{"", "b", "", "", "", "f"}));
}

TEST_F(MapsEditing, ARegionWithoutNamesOrDungeons) {
    // No names and no dungeons: the lists are empty.
    open(fixtures::regionOf({}));
    EXPECT_TRUE(lines("LocationList").isEmpty());
    EXPECT_EQ(list("LocationRecordList")->count(), 0);
    click("BSaveMapnames");
    click("BSaveMapitem");
    // Both saves complete, though there is nothing to write, and the file stays as it was.
    EXPECT_EQ(log(), (QStringList{kSavingNames, "Save of MapNames completed.", kSavingItems,
                                  "Saving 'Dungeon Record Data' Region 00 = Alik'r Desert...",
                                  "MAPPITEM Save Completed.", "Dungon Record data Save Completed."}));
    expectUnchanged();
}

}  // namespace
}  // namespace wright::arcwright

/*
 * Drives the window's monster page: a MONSTER.BSA written by the fixtures is chosen through the
 * backend, its names are shown one per line in MonstersList, then edited, saved by position,
 * reopened and closed. MonsterWindow adds helpers that write the demo archive at monsterPath and
 * open it, and every test writes before it opens, since the open reads whatever file exists then.
 * Refused and failing saves must leave the file's bytes as they were. The hidden Button14
 * converter swaps the list between Latin codes and Cyrillic letters, and it refuses any text the
 * current code page cannot hold.
 */
#include "tests/arcwright/window_fixture.h"

namespace wright::arcwright {
namespace {

using namespace testing;
using wright::arcwright::testing::fileBytes;

class MonsterWindow : public WindowTest {
public:
    // By default 64 bytes larger than kMonsterMinimumSize, so the file is comfortably big enough
    // to open.
    void writeMonsters(std::int64_t size = kMonsterMinimumSize + 64) {
        fixtures::writeMonsterArchive(monsterPath(), fixtures::demoMonsterNames(), size);
    }
    // The path is set before the click so the open reads it.
    void openMonsters(const std::string& path) {
        backend.chooseFile(QString::fromStdString(path));
        click("BOpenMonsterFile");
    }
    void openMonsters() { openMonsters(monsterPath()); }
};

TEST_F(MonsterWindow, OpeningListsTheNamesAndBringsThePageToFront) {
    writeMonsters();
    // Starts on page 0, so the later check shows that the open moved TabSheet2 to the front.
    get<QTabWidget>("PageControl1")->setCurrentIndex(0);
    openMonsters();
    EXPECT_EQ(log(), (QStringList{"Loading File MONSTER.BSA...", "Loading Completed."}));
    EXPECT_EQ(button("BOpenMonsterFile")->text(), "Close File MONSTER.BSA");
    EXPECT_EQ(wright::ui::tag(button("BOpenMonsterFile")), 1);
    EXPECT_TRUE(get<QWidget>("TabSheet2")->isEnabled());
    EXPECT_EQ(get<QTabWidget>("PageControl1")->currentWidget(), get<QWidget>("TabSheet2"));
    const QStringList names = lines("MonstersList");
    // 43 names, at indexes 0 to 42.
    ASSERT_EQ(names.size(), 43);
    EXPECT_EQ(names[0], "Rat");
    EXPECT_EQ(names[28], QStringLiteral(u"Ch\u00EAne Sp\u00E9ctral"));
    EXPECT_EQ(names[42], QStringLiteral(u"Seigneur du Ch\u00E0teau Noir"));  // 24 bytes, no zero in the file
    // The first file request seen by the backend offered "MAPS" as its file name, though the
    // monster archive was being opened.
    EXPECT_EQ(backend.asked().front().file.fileName, "MAPS");
}

TEST_F(MonsterWindow, SavingWritesTheLinesByPosition) {
    writeMonsters();
    openMonsters();
    QStringList edited = lines("MonstersList");
    edited.removeAt(1);
    edited[0] = QStringLiteral(u"Rat g\u00E9ant");
    wright::ui::setMemoLines(memo("MonstersList"), edited);
    clearLog();
    click("BSaveMonsterNames");
    EXPECT_EQ(log(), (QStringList{"Saving Monster Names...", "Monster Names Saved."}));
    const std::string bytes = fileBytes(monsterPath());
    // With the French letter option on, é is stored as '<'; the 9 bytes are padded with 15 zeros
    // to fill the 24-byte slot.
    EXPECT_EQ(bytes.substr(MonsterNameOffsets[0], 24), std::string("Rat g<ant") + std::string(15, '\0'));
    EXPECT_EQ(bytes.substr(MonsterNameOffsets[1], 24), std::string("Bat") + std::string(21, '\0'));
    EXPECT_EQ(bytes.substr(MonsterNameOffsets[42], 24), std::string(24, '\0'));  // a line that no longer exists

    click("BOpenMonsterFile");
    openMonsters();
    EXPECT_EQ(lines("MonstersList").mid(0, 42), edited);
}

TEST_F(MonsterWindow, ClosingClearsTheListAndNamesTheButtonLoad) {
    writeMonsters();
    openMonsters();
    clearLog();
    click("BOpenMonsterFile");
    EXPECT_EQ(log(), (QStringList{"Closing File MONSTER.BSA...", "File Closed."}));
    // After a close the button reads "Load File" and its tag returns to 0.
    EXPECT_EQ(button("BOpenMonsterFile")->text(), "Load File MONSTER.BSA");
    EXPECT_EQ(wright::ui::tag(button("BOpenMonsterFile")), 0);
    EXPECT_TRUE(lines("MonstersList").isEmpty());
    EXPECT_FALSE(get<QWidget>("TabSheet2")->isEnabled());
    // The close releases the process's descriptor to the file.
    EXPECT_FALSE(processHasOpen(monsterPath()));
}

TEST_F(MonsterWindow, RefusedAndFailedSavesLeaveTheFileAsItWas) {
    writeMonsters();
    openMonsters();
    const std::string before = fileBytes(monsterPath());
    QStringList edited = lines("MonstersList");
    edited[5] = QStringLiteral(u"\u0416uk");  // a Cyrillic letter: not in the French code page
    wright::ui::setMemoLines(memo("MonstersList"), edited);
    clearLog();
    click("BSaveMonsterNames");
    EXPECT_EQ(log(), (QStringList{"Saving Monster Names...",
                                  QStringLiteral(u"Monster Names not saved: line 5 of the monster list holds the character \"\u0416\" "
                                                 u"(U+0416), which the game's code page cannot hold.")}));
    // The refusal comes before any write, so the file is untouched.
    EXPECT_EQ(fileBytes(monsterPath()), before);

    edited[5] = "Zombie Lord";
    wright::ui::setMemoLines(memo("MonstersList"), edited);
    int writes = 0;
    // The tenth write throws; the bytes still matching before shows that every write made before
    // it was undone.
    form->monsterFile()->setWriteHook([&](std::int64_t, std::size_t) {
        if (++writes == 10) throw wright::FileError(monsterPath(), FileStep::Write, "Input/output error");
    });
    clearLog();
    click("BSaveMonsterNames");
    EXPECT_EQ(log().last().toStdString(), "Monster Names not saved: " + monsterPath() +
                                              ": write failed: Input/output error; the previous bytes were put back.");
    EXPECT_EQ(fileBytes(monsterPath()), before);
}

TEST_F(MonsterWindow, TheHiddenConverterTogglesItsDirection) {
    writeMonsters();
    openMonsters();
    // Two lines of Latin codes, which the converter turns into the Cyrillic words in cyrillic.
    wright::ui::setMemoLines(memo("MonstersList"), {"Hfn", "Rat"});
    QPushButton* converter = button("Button14");
    const QStringList cyrillic{QStringLiteral(u"\u0420\u0430\u0442"), QStringLiteral(u"\u041A\u0444\u0435")};

    // The first click only sets the tag to -1 and flips the caption; from the second click on,
    // each click converts the whole list in the other direction.
    converter->click();  // codes stay codes
    EXPECT_EQ(wright::ui::tag(converter), -1);
    EXPECT_EQ(converter->text(), "NewEng -> NewRus");
    EXPECT_EQ(lines("MonstersList"), (QStringList{"Hfn", "Rat"}));
    // The second click turns the codes into Cyrillic letters and the tag returns to 0.
    converter->click();
    EXPECT_EQ(wright::ui::tag(converter), 0);
    EXPECT_EQ(converter->text(), "NewRus -> NewEng");
    EXPECT_EQ(lines("MonstersList"), cyrillic);
    converter->click();
    EXPECT_EQ(lines("MonstersList"), (QStringList{"Hfn", "Rat"}));
    converter->click();  // and back to the letters
    EXPECT_EQ(wright::ui::tag(converter), 0);
    EXPECT_EQ(lines("MonstersList"), cyrillic);

    // The Cyrillic letters are saved as their own bytes (with the French
    // option off: on, it would store 0xF4 as its game code).
    QTest::mouseClick(get<QCheckBox>("CheckEchangeLettres"), Qt::LeftButton);
    click("BSaveMonsterNames");
    EXPECT_EQ(log().last(), "Monster Names Saved.");
    // The second name's three Cyrillic letters take one byte each, then the zero padding begins.
    EXPECT_EQ(fileBytes(monsterPath()).substr(MonsterNameOffsets[1], 4), std::string("\xCA\xF4\xE5\0", 4));
}

TEST_F(MonsterWindow, TheConverterRefusesACharacterTheListCannotHold) {
    writeMonsters();
    openMonsters();
    // Before any conversion the list is in the French code page: a Cyrillic
    // letter typed there is no character of it.
    const QStringList typed{"Hfn", QStringLiteral(u"\u0416uk")};
    wright::ui::setMemoLines(memo("MonstersList"), typed);
    QPushButton* converter = button("Button14");
    clearLog();
    // A refused conversion logs the character and its code point and leaves the lines, tag and
    // caption as they were.
    converter->click();
    EXPECT_EQ(log(), QStringList{QStringLiteral(u"Not converted: the list holds the character \"\u0416\" (U+0416).")});
    EXPECT_EQ(lines("MonstersList"), typed);
    EXPECT_EQ(wright::ui::tag(converter), 0);
    EXPECT_EQ(converter->text(), "NewRus -> NewEng");

    // Converted, the list is in the Cyrillic code page, which holds no "\u00EA".
    wright::ui::setMemoLines(memo("MonstersList"), {"Hfn"});
    // Two clicks, as in the toggle test: the first changes no text, the second converts to
    // Cyrillic.
    converter->click();
    converter->click();
    ASSERT_EQ(lines("MonstersList"), QStringList{QStringLiteral(u"\u0420\u0430\u0442")});
    // ê is not in the Cyrillic code page, so converting back is refused.
    wright::ui::setMemoLines(memo("MonstersList"), {QStringLiteral(u"Ch\u00EAne")});
    clearLog();
    converter->click();
    EXPECT_EQ(log(), QStringList{QStringLiteral(u"Not converted: the list holds the character \"\u00EA\" (U+00EA).")});
    EXPECT_EQ(lines("MonstersList"), QStringList{QStringLiteral(u"Ch\u00EAne")});
    EXPECT_EQ(wright::ui::tag(converter), 0);
}

// Each archive keeps its own descriptor, and closing the maps archive leaves the monster page and
// its 43 names in place.
TEST_F(MonsterWindow, BothArchivesAreOpenAtOnce) {
    writeMonsters();
    fixtures::writeMapsArchive(mapsPath(), {sampleRegion()});
    openMonsters();
    backend.chooseFile(QString::fromStdString(mapsPath()));
    click("BOpenMAPSFile");
    EXPECT_TRUE(processHasOpen(mapsPath()));
    EXPECT_TRUE(processHasOpen(monsterPath()));
    // This click closes the maps archive alone.
    click("BOpenMAPSFile");
    EXPECT_TRUE(get<QWidget>("TabSheet2")->isEnabled());
    EXPECT_EQ(lines("MonstersList").size(), 43);
}

}  // namespace
}  // namespace wright::arcwright

/*
 * Tests the MAPS.BSA side of the editor window: its starting state and captions, the font and
 * width of its lists, opening, cancelling, closing and reopening the archive, choosing a region,
 * and typing in the location names list. Each test writes its archives through the WindowTest
 * helpers, drives the window with simulated clicks and keys, and compares Log lines and control
 * texts. NamesTyping opens the sample region with the names list focused. After each caret move it
 * waits for Timer1 to stop before it reads the index and length displays, because those displays
 * lag behind the caret until that single-shot timer has run.
 */
#include "tests/arcwright/window_fixture.h"

#include <QFontMetrics>
#include <QProperty>
#include <QScrollBar>

namespace wright::arcwright {
namespace {

using namespace testing;
using wright::testing::reportedErrors;

// What the stored "Ch^ne" shows as in the lists while the French-letters box is checked, which it
// is at start.
const QString kChene = QStringLiteral(u"Ch\u00EAne");

class MapsWindow : public WindowTest {};

TEST_F(MapsWindow, StartsClosedWithTheMonsterPageInFront) {
    EXPECT_EQ(form->windowTitle(), "QAR2: Harrowmere BSA Editor");
    EXPECT_EQ(form->size(), QSize(545, 666));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_EQ(get<QTabWidget>("PageControl1")->currentWidget(), get<QWidget>("TabSheet2"));
    EXPECT_FALSE(get<QWidget>("TabSheet2")->isEnabled());
    EXPECT_FALSE(get<QWidget>("Panel1")->isEnabled());
    EXPECT_EQ(get<QTabWidget>("PageControl2")->currentWidget(), get<QWidget>("TabSheet6"));
    QComboBox* regions = get<QComboBox>("Regions");
    // One entry for each region from 00 to 61.
    EXPECT_EQ(regions->count(), 62);
    EXPECT_EQ(regions->currentText(), "00 = Alik'r Desert");
    EXPECT_EQ(regions->itemText(17), "17 = Harrowmere");
    EXPECT_EQ(regions->itemText(61), "61 = Cybiades");
    EXPECT_EQ(regions->maxVisibleItems(), 20);
    EXPECT_FALSE(regions->isEditable());
    EXPECT_TRUE(get<QCheckBox>("CheckEchangeLettres")->isChecked());
    EXPECT_FALSE(get<QWidget>("TIndexMAPN")->isEnabled());
    EXPECT_FALSE(get<QWidget>("TLengthMAPN")->isEnabled());
    EXPECT_TRUE(get<QLineEdit>("TIndexMAPN")->font().bold());
    EXPECT_TRUE(get<QPlainTextEdit>("Log")->isReadOnly());
    EXPECT_TRUE(log().isEmpty());
    // Button14 exists with a caption but is hidden.
    EXPECT_FALSE(button("Button14")->isVisible());
    QTimer* timer = get<QTimer>("Timer1");
    EXPECT_TRUE(timer->isSingleShot());
    // A single-shot 10 ms timer drives the index and length displays of the names list.
    EXPECT_EQ(timer->interval(), 10);
    EXPECT_FALSE(timer->isActive());

    const std::vector<std::pair<const char*, const char*>> captions{
        {"BOpenMAPSFile", "Open File MAPS.BSA"},
        {"BOpenMonsterFile", "Open File MONSTER.BSA"},
        {"BExportRegion", "Export Region Data Files"},
        {"BCopyMapnames", "Copy MAPNAMES into MAPP and MAPD"},
        {"BSaveMapnames", "Save MAPNAMES"},
        {"BSaveMapitem", "Save MAPPITEM and MAPDITEM"},
        {"BExportMap", "Export RegionX's Mapnames in RegionX.map"},
        {"BSaveMonsterNames", "Save Monster Names in File"},
        {"Button14", "NewRus -> NewEng"},
    };
    for (const auto& [name, caption] : captions) EXPECT_EQ(button(name)->text(), caption) << name;
    EXPECT_EQ(get<QCheckBox>("CheckEchangeLettres")->text(), "Replace French Letters");
    const QTabWidget* pages = get<QTabWidget>("PageControl2");
    // The three tab captions are joined so their order is checked in one comparison.
    EXPECT_EQ(pages->tabText(0) + pages->tabText(1) + pages->tabText(2), "MAPPITEMMAPDITEMMAPNAMES");
}

TEST_F(MapsWindow, ANameOfThirtyTwoCharactersFitsOnOneLineOfEveryList) {
    for (const char* name : {"LocationList", "MonstersList", "LocationRecordList", "DungeonRecordList"}) {
        auto* area = get<QAbstractScrollArea>(name);
        EXPECT_TRUE(QFontInfo(area->font()).fixedPitch()) << name;
        EXPECT_TRUE(area->font().bold()) << name;
        EXPECT_EQ(area->font().pixelSize(), 13) << name;
        // What is left for text once the frame and a scroll bar are drawn.
        const int room = area->width() - 2 * area->frameWidth() - area->verticalScrollBar()->sizeHint().width();
        // With a fixed-pitch font, 32 'W' glyphs are as wide as any 32-character name; that width
        // plus 8 pixels must fit in the room left.
        EXPECT_LE(QFontMetrics(area->font()).horizontalAdvance(QString(32, u'W')) + 8, room) << name;
    }
}

TEST_F(MapsWindow, OpeningLoadsRegionZeroAndShowsTheNamesList) {
    writeMaps({sampleRegion()});
    openMaps();

    // Opening asks for exactly one file, with the BSA filter, MAPS as the proposed name and the
    // current folder.
    ASSERT_EQ(backend.asked().size(), 1);
    const auto& request = backend.asked().front().file;
    EXPECT_EQ(request.filter, "QAR: Harrowmere BSA files|*.BSA");
    EXPECT_EQ(request.defaultSuffix, "BSA");
    EXPECT_EQ(request.fileName, "MAPS");
    EXPECT_EQ(request.directory, ".");

    EXPECT_EQ(log(), (QStringList{"Loading File MAPS.BSA...", "File Loaded."} + regionLoadLines("00 = Alik'r Desert")));
    EXPECT_EQ(button("BOpenMAPSFile")->text(), "Close File MAPS.BSA");
    EXPECT_EQ(wright::ui::tag(button("BOpenMAPSFile")), 1);
    EXPECT_TRUE(get<QWidget>("Panel1")->isEnabled());
    EXPECT_EQ(get<QTabWidget>("PageControl1")->currentWidget(), get<QWidget>("TabSheet1"));
    EXPECT_EQ(get<QTabWidget>("PageControl2")->currentWidget(), get<QWidget>("TabSheet6"));

    const QStringList names{"Sentinel", kChene, QString::fromStdString(k31), QString::fromStdString(k32), "Oakford",
                            "Crypt of Ash"};
    EXPECT_EQ(lines("LocationList"), names);
    EXPECT_EQ(items("LocationRecordList"), names);
    EXPECT_EQ(items("DungeonRecordList"), (QStringList{"", kChene, "", "", "", "Crypt of Ash"}));
    EXPECT_TRUE(waitFor([&] { return get<QLineEdit>("TIndexMAPN")->text() == "0"; }));
    EXPECT_EQ(get<QLineEdit>("TLengthMAPN")->text(), "8");
}

TEST_F(MapsWindow, ACancelledDialogChangesNothing) {
    writeMaps({sampleRegion()});
    // The next file dialog is answered with a cancel.
    backend.cancelFile();
    click("BOpenMAPSFile");
    EXPECT_TRUE(log().isEmpty());
    EXPECT_EQ(button("BOpenMAPSFile")->text(), "Open File MAPS.BSA");
    EXPECT_FALSE(get<QWidget>("Panel1")->isEnabled());
}

TEST_F(MapsWindow, ClosingEmptiesTheListsAndReopeningLoadsTheSelectedRegion) {
    std::vector<fixtures::RegionContent> regions(6, fixtures::regionOf({"Elsewhere"}));
    regions[5] = fixtures::regionOf({"Dwynnen Keep", "Ch^ne"}, {0});
    writeMaps(regions);
    openMaps();
    chooseRegion(5);
    EXPECT_EQ(lines("LocationList"), (QStringList{"Dwynnen Keep", kChene}));
    clearLog();
    click("BOpenMAPSFile");
    EXPECT_EQ(log(), (QStringList{"Closing File MAPS.BSA...", "File Closed."}));
    EXPECT_EQ(button("BOpenMAPSFile")->text(), "Open File MAPS.BSA");
    EXPECT_FALSE(get<QWidget>("Panel1")->isEnabled());
    EXPECT_TRUE(lines("LocationList").isEmpty());
    EXPECT_EQ(list("LocationRecordList")->count(), 0);
    EXPECT_EQ(list("DungeonRecordList")->count(), 0);
    // Closing must release the archive's file handle.
    EXPECT_FALSE(processHasOpen(mapsPath()));

    clearLog();
    openMaps();
    // The first two lines are the file's own loading lines; after them comes region 5, the region
    // selected before closing, not region 0.
    EXPECT_EQ(log().mid(2), regionLoadLines("05 = Dwynnen"));
    EXPECT_EQ(items("DungeonRecordList"), (QStringList{"Dwynnen Keep", ""}));
    // The dialog proposes the file chosen last.
    EXPECT_EQ(backend.asked().last().file.fileName, QString::fromStdString(mapsPath()));
}

TEST_F(MapsWindow, ChoosingARegionLoadsItAndQuotesItsText) {
    std::vector<fixtures::RegionContent> regions(18, fixtures::regionOf({"Elsewhere"}));
    regions[17] = fixtures::regionOf({"Harrowmere Castle"});
    writeMaps(regions);
    openMaps();
    clearLog();
    chooseRegion(17);
    EXPECT_EQ(log(), regionLoadLines("17 = Harrowmere"));
    EXPECT_EQ(lines("LocationList"), QStringList{"Harrowmere Castle"});
}

class NamesTyping : public MapsWindow {
protected:
    // Every NamesTyping test starts on the sample region with keys going to the names list.
    void SetUp() override {
        MapsWindow::SetUp();
        writeMaps({sampleRegion()});
        openMaps();
        names = memo("LocationList");
        names->setFocus();
    }
    // Puts the caret at the end of line `line` and lets the displays catch up.
    void caretToEndOf(int line) {
        QTest::keyClick(names, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < line; ++i) QTest::keyClick(names, Qt::Key_Down);
        QTest::keyClick(names, Qt::Key_End);
        settle();
    }
    void settle() {
        ASSERT_TRUE(waitFor([&] { return !get<QTimer>("Timer1")->isActive(); }));
    }
    QString index() { return get<QLineEdit>("TIndexMAPN")->text(); }
    QString length() { return get<QLineEdit>("TLengthMAPN")->text(); }
    // The disabled text colour is read because the length field is disabled.
    QColor lengthColour() { return get<QLineEdit>("TLengthMAPN")->palette().color(QPalette::Disabled, QPalette::Text); }
    QPlainTextEdit* names = nullptr;
};

TEST_F(NamesTyping, AThirtyOneCharacterLineTakesNoMoreCharacters) {
    caretToEndOf(2);
    EXPECT_EQ(index(), "2");
    EXPECT_EQ(length(), "31");
    EXPECT_EQ(lengthColour(), QColor(Qt::black));
    QTest::keyClick(names, Qt::Key_X);
    QTest::keyClick(names, Qt::Key_Return);
    EXPECT_EQ(lines("LocationList")[2], QString::fromStdString(k31));
    EXPECT_EQ(lines("LocationList").size(), 6);
    QTest::keyClick(names, Qt::Key_Backspace);
    settle();
    EXPECT_EQ(length(), "30");
    EXPECT_EQ(lengthColour(), QColor(Qt::black));
    QTest::keyClick(names, Qt::Key_Y);
    QTest::keyClick(names, Qt::Key_Z);
    EXPECT_EQ(lines("LocationList")[2], QString::fromStdString(k31.substr(0, 30)) + "y");
    // Keys that produce no character pass: Delete and the arrows.
    QTest::keyClick(names, Qt::Key_Left);
    QTest::keyClick(names, Qt::Key_Delete);
    EXPECT_EQ(lines("LocationList")[2], QString::fromStdString(k31.substr(0, 30)));
}

TEST_F(NamesTyping, TheFilterGoesByTheLineLastDisplayed) {
    caretToEndOf(2);  // 31 characters, displayed
    QTest::keyClick(names, Qt::Key_Down);
    QTest::keyClick(names, Qt::Key_Down);  // onto "Oakford", before the refresh
    QTest::keyClick(names, Qt::Key_S);
    EXPECT_EQ(lines("LocationList")[4], "Oakford");
    settle();
    EXPECT_EQ(index(), "4");
    QTest::keyClick(names, Qt::Key_S);
    EXPECT_EQ(lines("LocationList")[4], "Oakfords");
}

TEST_F(NamesTyping, AThirtyTwoCharacterNameShowsItsLengthInRed) {
    caretToEndOf(3);
    EXPECT_EQ(index(), "3");
    EXPECT_EQ(length(), "32");
    EXPECT_EQ(lengthColour(), QColor(Qt::red));
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, QPoint(5, 5));  // onto line 0
    settle();
    EXPECT_EQ(index(), "0");
    EXPECT_EQ(length(), "8");
    EXPECT_EQ(lengthColour(), QColor(Qt::black));
}

TEST_F(NamesTyping, ARunningTimerIsNotRestarted) {
    QTimer* timer = get<QTimer>("Timer1");
    settle();
    // Every start of the timer, a restart included (a stop, then a start),
    // turns its active property on.
    int starts = 0;
    // The notifier runs on each change of the active property and counts only the changes to
    // active, so a stop followed by a start counts once more.
    const QPropertyNotifier counter = timer->bindableActive().addNotifier([&] { starts += timer->isActive(); });
    QTest::keyClick(names, Qt::Key_Down);
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(starts, 1);
    QTest::keyClick(names, Qt::Key_Down);
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(starts, 1) << "a key or a click restarted the running timer";
    settle();
    QTest::keyClick(names, Qt::Key_Up);
    // The timer stopped during settle, so this key starts it again.
    EXPECT_EQ(starts, 2) << "a key after the refresh starts the timer again";
}

}  // namespace
}  // namespace wright::arcwright

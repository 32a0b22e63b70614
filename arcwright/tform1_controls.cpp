// TForm1's controls: their names, captions, fonts, places and initial
// states, the tab order, and the connections to the handlers. Each part of
// the window design is built by its own step: the strip of archive buttons,
// the MAPS.BSA page with its record pages and its MAPNAMES page, the
// MONSTER.BSA page, the Log and the timer.

#include "arcwright/tform1.h"
#include "arcwright/region_names.h"
#include "arcwright/tform1_private.h"

#include "ui/button_tag.h"
#include "ui/captions.h"
#include "ui/controls.h"
#include "ui/fonts.h"
#include "ui/handler_guard.h"
#include "ui/log_panel.h"
#include "ui/program_icon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace wright::arcwright {

using wright::ui::guarded;
using wright::ui::makeControl;

namespace {

// The window is fixed at this size by setFixedSize, and the top strip, the page control and the
// Log are stacked down it with no gaps, so these three heights must add up to the client height.
constexpr int kClientWidth = 545;
constexpr int kClientHeight = 666;
constexpr int kTopStripHeight = 95;
constexpr int kPageControlHeight = 497;
// The Log takes whatever height the strip and the page control leave: 666 - 95 - 497 = 74 pixels.
// Raising either of the other heights shrinks the Log by the same amount.
constexpr int kLogHeight = kClientHeight - kTopStripHeight - kPageControlHeight;
// The names lists of the three record pages: one place on each page.
constexpr QRect kNameListPlace(8, 24, 288, 350);
// The MAPNAMES page: a column of buttons and figures, the names list beside it.
constexpr int kColumnLeft = 8;
// kNamesListLeft = 8 + 226 + 6 = 240, so the names list starts 6 pixels right of the button
// column. With the shared list width of 288 its right edge is 528, inside the 537-wide record tab
// control.
constexpr int kColumnWidth = 226;
constexpr int kColumnButtonHeight = 30;
// A step of 38 and a height of 30 leave an 8-pixel gap. Starting at the list's top of 24, the four
// buttons sit at 24, 62, 100 and 138, and the column ends at 176, where the Index and Length
// figures begin.
constexpr int kColumnButtonStep = 38;
constexpr int kNamesListLeft = kColumnLeft + kColumnWidth + 6;
// The delay before Timer1 fires, long enough for the cursor to move first.
constexpr int kTimerMilliseconds = 10;

// The same font and place on each record page, so the two record lists line up exactly when the
// user switches tabs.
QListWidget* nameList(QWidget* parent, const char* name) {
    QListWidget* list = makeControl<QListWidget>(parent, name);
    list->setFont(wright::ui::fixedPitchFont(wright::ui::kListFontPixels, true));
    list->setGeometry(kNameListPlace);
    return list;
}

// A names memo: one name a line, never wrapped, Tab moving on.
QPlainTextEdit* namesMemo(QWidget* parent, const char* name, QRect place) {
    // Built with the same fixed-pitch list font as the record lists, so names in the memo line up
    // with names in those lists.
    QPlainTextEdit* memo = makeControl<QPlainTextEdit>(parent, name);
    memo->setFont(wright::ui::fixedPitchFont(wright::ui::kListFontPixels, true));
    memo->setGeometry(place);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setTabChangesFocus(true);
    return memo;
}

// A read-only figure: disabling it keeps the user out, and the bold font and the palette below
// keep it legible.
QLineEdit* display(QWidget* parent, const char* name, QRect place) {
    QLineEdit* edit = makeControl<QLineEdit>(parent, name);
    edit->setGeometry(place);
    edit->setEnabled(false);
    QFont font = edit->font();
    font.setBold(true);
    edit->setFont(font);
    // A display, not a dead field: its figures stay readable while disabled.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    edit->setPalette(palette);
    return edit;
}

}  // namespace

// Built once on first call and kept for the life of the program. Latin-1 turns each byte into
// exactly one character, so no region's text is dropped or merged, and the item index stays the
// region number.
const QStringList& regionTexts() {
    static const QStringList texts = [] {
        QStringList list;
        for (std::string_view text : wright::arcwright::kRegionTexts)
            list << QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        return list;
    }();
    return texts;
}

// programEnd_ defaults to leaving the message loop with status 0, which setProgramEnd can replace.
// dialogFileName_ starts as "MAPS".
TForm1::TForm1(wright::ui::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), programEnd_([] { QCoreApplication::exit(0); }),
      dialogFileName_(QStringLiteral("MAPS")) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("QAR2: Harrowmere BSA Editor"));
    setFont(wright::ui::formFont(wright::ui::kFormFontPixels));
    setFixedSize(kClientWidth, kClientHeight);

    // The order matters. PageControl1 must exist before the map and monster pages add their tabs.
    // The record and names pages fill TabSheet3, TabSheet4 and TabSheet6, which buildMapsPage
    // creates. setTabOrder reads every control pointer, so it runs last.
    buildTopStrip();
    PageControl1 = makeControl<QTabWidget>(this, "PageControl1");
    PageControl1->setGeometry(0, kTopStripHeight, kClientWidth, kPageControlHeight);
    buildMapsPage();
    buildRecordPages();
    buildNamesPage();
    buildMonsterPage();
    // Set only after buildMonsterPage has created TabSheet2; before that the pointer is still
    // null.
    PageControl1->setCurrentWidget(TabSheet2);
    buildLog();
    buildTimer();

    setTabOrder();
    // Called once every caption in the window exists.
    wright::ui::fitCaptions(this);
    setWindowIcon(wright::ui::programIcon(QStringLiteral("arcwright")));
}

TForm1::~TForm1() = default;

void TForm1::buildTopStrip() {
    BOpenMAPSFile = makeControl<QPushButton>(this, "BOpenMAPSFile", kOpenMaps, {16, 14, 185, 30});
    wright::ui::setTag(BOpenMAPSFile, 0);
    connect(BOpenMAPSFile, &QPushButton::clicked, this, guarded(this, &TForm1::OpenMaps));

    BOpenMonsterFile = makeControl<QPushButton>(this, "BOpenMonsterFile", kOpenMonster, {16, 52, 185, 30});
    wright::ui::setTag(BOpenMonsterFile, 0);
    connect(BOpenMonsterFile, &QPushButton::clicked, this, guarded(this, &TForm1::OpenMonster));

    // Starts checked. The clicked signal fires only on a user click, so this setChecked does not
    // run EchangeLettres.
    CheckEchangeLettres = makeControl<QCheckBox>(this, "CheckEchangeLettres", QStringLiteral("Replace French Letters"),
                                                 {232, 36, 200, 22});
    CheckEchangeLettres->setChecked(true);
    connect(CheckEchangeLettres, &QCheckBox::clicked, this, guarded(this, &TForm1::EchangeLettres));
}

// The MAPS.BSA page: the region's row above the tab control of its three records.
void TForm1::buildMapsPage() {
    // Created without a parent; addTab hands it to PageControl1. The zero-margin layout makes
    // Panel1 fill the whole page.
    TabSheet1 = makeControl<QWidget>(nullptr, "TabSheet1");
    PageControl1->addTab(TabSheet1, QStringLiteral("MAPS.BSA"));
    auto* fill = new QVBoxLayout(TabSheet1);
    fill->setContentsMargins(0, 0, 0, 0);
    Panel1 = makeControl<QFrame>(TabSheet1, "Panel1");
    fill->addWidget(Panel1);
    // Disabling Panel1 disables everything inside it at once: the region list, the export button
    // and all three record pages.
    Panel1->setEnabled(false);

    Label1 = makeControl<QLabel>(Panel1, "Label1", QStringLiteral("Harrowmere's Region"), {8, 6, 200, 16});
    wright::ui::underline(Label1);
    Regions = makeControl<QComboBox>(Panel1, "Regions");
    Regions->setEditable(false);
    Regions->setMaxVisibleItems(20);
    Regions->addItems(regionTexts());
    Regions->setGeometry(8, 24, 300, 24);
    // activated fires only when the user picks an item, so addItems here and any setCurrentIndex
    // from code never trigger RegionsChange.
    connect(Regions, &QComboBox::activated, this, guarded(this, &TForm1::RegionsChange));
    BExportRegion = makeControl<QPushButton>(Panel1, "BExportRegion", QStringLiteral("Export Region Data Files"),
                                             {320, 22, 200, 28});
    connect(BExportRegion, &QPushButton::clicked, this, guarded(this, &TForm1::ExportRegion));

    PageControl2 = makeControl<QTabWidget>(Panel1, "PageControl2");
    PageControl2->setGeometry(2, 56, 537, 412);
    TabSheet3 = makeControl<QWidget>(nullptr, "TabSheet3");
    TabSheet4 = makeControl<QWidget>(nullptr, "TabSheet4");
    TabSheet6 = makeControl<QWidget>(nullptr, "TabSheet6");
    PageControl2->addTab(TabSheet3, QStringLiteral("MAPPITEM"));
    PageControl2->addTab(TabSheet4, QStringLiteral("MAPDITEM"));
    PageControl2->addTab(TabSheet6, QStringLiteral("MAPNAMES"));
    // Opens on the MAPNAMES page, the one the user edits.
    PageControl2->setCurrentWidget(TabSheet6);
}

// The MAPPITEM and MAPDITEM pages: the names of the two records, line by line.
void TForm1::buildRecordPages() {
    Label3 = makeControl<QLabel>(TabSheet3, "Label3", QStringLiteral("Location Names List"), {8, 4, 200, 16});
    LocationRecordList = nameList(TabSheet3, "LocationRecordList");
    Label6 = makeControl<QLabel>(TabSheet4, "Label6", QStringLiteral("Dungeon Names List"), {8, 4, 200, 16});
    DungeonRecordList = nameList(TabSheet4, "DungeonRecordList");
}

// The MAPNAMES page: the buttons and the line figures, and the names list
// the user types in.
void TForm1::buildNamesPage() {
    BCopyMapnames = makeControl<QPushButton>(TabSheet6, "BCopyMapnames", QStringLiteral("Copy MAPNAMES into MAPP and MAPD"));
    BSaveMapnames = makeControl<QPushButton>(TabSheet6, "BSaveMapnames", QStringLiteral("Save MAPNAMES"));
    BSaveMapitem = makeControl<QPushButton>(TabSheet6, "BSaveMapitem", QStringLiteral("Save MAPPITEM and MAPDITEM"));
    BExportMap =
        makeControl<QPushButton>(TabSheet6, "BExportMap", QStringLiteral("Export RegionX's Mapnames in RegionX.map"));
    // Each button moves down by kColumnButtonStep, and top is left just below the last button for
    // the figures that follow.
    int top = kNameListPlace.top();
    for (QPushButton* button : {BCopyMapnames, BSaveMapnames, BSaveMapitem, BExportMap}) {
        button->setGeometry(kColumnLeft, top, kColumnWidth, kColumnButtonHeight);
        top += kColumnButtonStep;
    }
    connect(BCopyMapnames, &QPushButton::clicked, this, guarded(this, &TForm1::CopyMapnames));
    connect(BSaveMapnames, &QPushButton::clicked, this, guarded(this, &TForm1::SaveMapnames));
    connect(BSaveMapitem, &QPushButton::clicked, this, guarded(this, &TForm1::SaveMapPItem));
    connect(BExportMap, &QPushButton::clicked, this, guarded(this, &TForm1::ExportInMap));

    // 8 + 64 = 72 places the figures just right of their 60-wide labels.
    const int figureLeft = kColumnLeft + 64;
    Label4 = makeControl<QLabel>(TabSheet6, "Label4", QStringLiteral("Index"), {kColumnLeft, top + 8, 60, 16});
    TIndexMAPN = display(TabSheet6, "TIndexMAPN", {figureLeft, top + 4, 80, 24});
    Label5 = makeControl<QLabel>(TabSheet6, "Label5", QStringLiteral("Length"), {kColumnLeft, top + 40, 60, 16});
    TLengthMAPN = display(TabSheet6, "TLengthMAPN", {figureLeft, top + 36, 80, 24});

    Label2 = makeControl<QLabel>(TabSheet6, "Label2", QStringLiteral("Map Names List"), {kNamesListLeft, 4, 200, 16});
    wright::ui::underline(Label2);
    QRect listPlace = kNameListPlace;
    listPlace.moveLeft(kNamesListLeft);
    LocationList = namesMemo(TabSheet6, "LocationList", listPlace);
    // Key presses go to the memo, while mouse presses go to its viewport, so eventFilter needs
    // both to see every click and key.
    LocationList->installEventFilter(this);
    LocationList->viewport()->installEventFilter(this);
}

void TForm1::buildMonsterPage() {
    TabSheet2 = makeControl<QWidget>(nullptr, "TabSheet2");
    PageControl1->addTab(TabSheet2, QStringLiteral("MONSTER.BSA"));
    // The MONSTER.BSA page is the current tab but stays disabled.
    TabSheet2->setEnabled(false);
    MonstersList = namesMemo(TabSheet2, "MonstersList", {8, 8, 300, 450});
    BSaveMonsterNames = makeControl<QPushButton>(TabSheet2, "BSaveMonsterNames",
                                                 QStringLiteral("Save Monster Names in File"), {320, 8, 200, 30});
    connect(BSaveMonsterNames, &QPushButton::clicked, this, guarded(this, &TForm1::SaveMonster));
    Button14 = makeControl<QPushButton>(TabSheet2, "Button14", QStringLiteral("NewRus -> NewEng"), {320, 48, 200, 30});
    // Hidden, yet still connected and still listed in the tab order. A hidden widget never takes
    // focus, so Tab passes over it.
    Button14->setVisible(false);
    wright::ui::setTag(Button14, 0);
    connect(Button14, &QPushButton::clicked, this, guarded(this, &TForm1::Button14Click));
}

void TForm1::buildLog() {
    Log = makeControl<QPlainTextEdit>(this, "Log");
    Log->setGeometry(0, kTopStripHeight + kPageControlHeight, kClientWidth, kLogHeight);
    Log->setReadOnly(true);
    Log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The LogPanel wraps Log, so it can only be made once Log exists.
    log_ = std::make_unique<wright::ui::LogPanel>(Log);
}

// The names list's line figures are refreshed a moment after a click or a
// key, once the cursor has moved.
void TForm1::buildTimer() {
    Timer1 = makeControl<QTimer>(this, "Timer1");
    // Single-shot: each start gives exactly one timeout, so the line figures refresh once per
    // click or key.
    Timer1->setSingleShot(true);
    Timer1->setInterval(kTimerMilliseconds);
    connect(Timer1, &QTimer::timeout, this, guarded(this, &TForm1::Timer1Timer));
}

void TForm1::setTabOrder() {
    const QList<QWidget*> order{BOpenMAPSFile, BOpenMonsterFile, CheckEchangeLettres, PageControl1,
                                Regions,       BExportRegion,    PageControl2,        LocationRecordList,
                                DungeonRecordList, BCopyMapnames, BSaveMapnames,      BSaveMapitem,
                                BExportMap,    LocationList,     MonstersList,        BSaveMonsterNames,
                                Button14,      Log};
    // Links each control to the next, giving 17 calls for 18 controls. Every pointer must already
    // be set, or the chain breaks at the null one.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

}  // namespace wright::arcwright

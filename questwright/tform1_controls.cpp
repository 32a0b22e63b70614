// TForm1's controls: their names, captions, fonts, places and initial
// states, and the connections to the handlers. Each part of the window
// design is built by its own step: the command strip, the quest and record
// lists, the memo and the Log; a last step lays them out.

#include "questwright/tform1.h"
#include "questwright/tform1_private.h"

#include "ui/button_tag.h"
#include "ui/captions.h"
#include "ui/controls.h"
#include "ui/fonts.h"
#include "ui/handler_guard.h"
#include "ui/log_panel.h"
#include "ui/program_icon.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace wright::questwright {

using ui::guarded;
using ui::makeControl;

namespace {

// The window design's place of the window on the screen and its size.
constexpr QRect kFormPlace(278, 119, 814, 700);
constexpr int kCommandStripHeight = 65;
constexpr int kBevelHeight = 3;
constexpr int kListsPanelWidth = 248;
constexpr int kListHeadingsHeight = 19;
constexpr int kQuestListWidth = 128;
// The lists' ItemHeight in the window design.
constexpr int kQuestRowHeight = 16;
constexpr int kRecordRowHeight = 13;
constexpr int kLogHeight = 100;

// Rows of a fixed height, as the lists of the window design have.
class RowHeightDelegate final : public QStyledItemDelegate {
public:
    RowHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    int height_;
};

}  // namespace

TForm1::TForm1(ui::Dialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kFormCaption);
    setFont(ui::formFont(ui::kFormFontPixels));
    move(kFormPlace.topLeft());
    resize(kFormPlace.size());
    buildCommandStrip();
    connectCommandStrip();
    buildLists();
    buildMemo();
    buildLog();
    layOutControls();
    ui::fitCaptions(this);
    setWindowIcon(ui::programIcon(QStringLiteral("questwright")));
}

TForm1::~TForm1() = default;

// The buttons and check boxes on top, and the bevel under them.
void TForm1::buildCommandStrip() {
    Panel2 = makeControl<QWidget>(this, "Panel2");
    Panel2->setFixedHeight(kCommandStripHeight);
    BSelectDir = makeControl<QToolButton>(Panel2, "BSelectDir", QStringLiteral("Select QRC Dir"), {3, 3, 118, 25});
    BExportTXT = makeControl<QToolButton>(Panel2, "BExportTXT", QStringLiteral("Export Current QRC in TXT"),
                                          {128, 3, 153, 25});
    BOpenQRCFile = makeControl<QPushButton>(Panel2, "BOpenQRCFile", QStringLiteral("Open QRC File"), {424, 8, 118, 25});
    BCloseQRCFile =
        makeControl<QPushButton>(Panel2, "BCloseQRCFile", QStringLiteral("Close QRC File"), {552, 8, 118, 25});
    Button4 = makeControl<QToolButton>(Panel2, "Button4", QStringLiteral("Rus -> Eng"), {680, 8, 115, 25});
    BSaveQRCFile = makeControl<QToolButton>(Panel2, "BSaveQRCFile", QStringLiteral("Save QRC File"), {3, 35, 118, 25});
    BExportAllTXT =
        makeControl<QPushButton>(Panel2, "BExportAllTXT", QStringLiteral("Export All QRC in TXT"), {144, 32, 121, 25});
    CheckEchangeLettres = makeControl<QCheckBox>(Panel2, "CheckEchangeLettres", QStringLiteral("Replace French Letters"),
                                                 {280, 32, 137, 25});
    CheckEchangeLettres->setChecked(true);
    BStoreDialogs = makeControl<QToolButton>(Panel2, "BStoreDialogs", QStringLiteral("Store Record"), {461, 35, 118, 25});
    FixBox = makeControl<QCheckBox>(Panel2, "FixBox", QStringLiteral("Permanent russian letters"), {652, 40, 149, 15});
    ui::setTag(Button4, 0);

    BExportTXT->setEnabled(false);
    BSaveQRCFile->setEnabled(false);
    BExportAllTXT->setEnabled(false);
    BStoreDialogs->setEnabled(false);
    BCloseQRCFile->setEnabled(false);
    // Part of the window with their behaviour, never shown.
    BOpenQRCFile->setVisible(false);
    BCloseQRCFile->setVisible(false);
    Button4->setVisible(false);
    FixBox->setVisible(false);

    Bevel1 = makeControl<QFrame>(this, "Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setFixedHeight(kBevelHeight);
}

// Each button and check box of the strip runs its handler.
void TForm1::connectCommandStrip() {
    connect(BSelectDir, &QToolButton::clicked, this, guarded(this, &TForm1::SelectDirClick));
    connect(BExportTXT, &QToolButton::clicked, this, guarded(this, &TForm1::ExportTXTClick));
    connect(BOpenQRCFile, &QPushButton::clicked, this, guarded(this, &TForm1::OpenQRCFIle));
    connect(BCloseQRCFile, &QPushButton::clicked, this, guarded(this, &TForm1::CloseQRCFile));
    connect(Button4, &QToolButton::clicked, this, guarded(this, &TForm1::Button4Click));
    connect(BSaveQRCFile, &QToolButton::clicked, this, guarded(this, &TForm1::SaveQRCFileClick));
    connect(BExportAllTXT, &QPushButton::clicked, this, guarded(this, &TForm1::ExportAllTXTClick));
    connect(CheckEchangeLettres, &QCheckBox::clicked, this, guarded(this, &TForm1::EchangeLettres));
    connect(BStoreDialogs, &QToolButton::clicked, this, guarded(this, &TForm1::StoreRecordClick));
    connect(FixBox, &QCheckBox::clicked, this, guarded(this, &TForm1::FixBoxClick));
}

// The quest list and the record list side by side under their headings.
void TForm1::buildLists() {
    Panel1 = makeControl<QWidget>(this, "Panel1");
    Panel1->setFixedWidth(kListsPanelWidth);
    auto* panel1Layout = new QVBoxLayout(Panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    panel1Layout->setSpacing(0);
    Panel3 = makeControl<QWidget>(Panel1, "Panel3");
    Panel3->setFixedHeight(kListHeadingsHeight);
    Label1 = makeControl<QLabel>(Panel3, "Label1", QStringLiteral("Quests"), {4, 4, 121, 13});
    Label2 = makeControl<QLabel>(Panel3, "Label2", QStringLiteral("Records"), {132, 4, 109, 13});
    for (QLabel* label : {Label1, Label2}) {
        label->setAlignment(Qt::AlignCenter);
        ui::underline(label);
    }
    panel1Layout->addWidget(Panel3);
    auto* lists = new QHBoxLayout;
    lists->setContentsMargins(0, 0, 0, 0);
    lists->setSpacing(0);
    QRCList = makeControl<QListWidget>(Panel1, "QRCList");
    QRCList->setFixedWidth(kQuestListWidth);
    QRCList->setFont(ui::fixedPitchFont(ui::kListFontPixels, true));
    QRCList->setItemDelegate(new RowHeightDelegate(kQuestRowHeight, QRCList));
    ListBox = makeControl<QListWidget>(Panel1, "ListBox");
    ListBox->setItemDelegate(new RowHeightDelegate(kRecordRowHeight, ListBox));
    ListBox->setUniformItemSizes(true);
    for (QWidget* list : {QRCList, ListBox}) ui::setColour(list, QPalette::Base, ui::kSilver);
    lists->addWidget(QRCList);
    lists->addWidget(ListBox, 1);
    panel1Layout->addLayout(lists, 1);

    connect(QRCList, &QListWidget::currentRowChanged, this, guarded(this, &TForm1::QRCListClick));
    connect(ListBox, &QListWidget::currentRowChanged, this, guarded(this, &TForm1::ListBoxClick));
}

void TForm1::buildMemo() {
    Memo = makeControl<QPlainTextEdit>(this, "Memo");
    Memo->setFont(ui::fixedPitchFont(ui::kListFontPixels, true));
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::setColour(Memo, QPalette::Base, ui::kSilver);
}

void TForm1::buildLog() {
    Log = makeControl<QPlainTextEdit>(this, "Log");
    Log->setReadOnly(true);
    Log->setFixedHeight(kLogHeight);
    Log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Log->setFocusPolicy(Qt::ClickFocus);  // skipped by the Tab key
    ui::setColour(Log, QPalette::Base, ui::kSilver);
    log_ = std::make_unique<ui::LogPanel>(Log);
}

// The command strip and the bevel on top, the lists and the memo side by
// side, the Log along the bottom.
void TForm1::layOutControls() {
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(Panel1);
    middle->addWidget(Memo, 1);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(Panel2);
    root->addWidget(Bevel1);
    root->addLayout(middle, 1);
    root->addWidget(Log);
}

}  // namespace wright::questwright

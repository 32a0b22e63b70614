// TForm1's controls: their names, captions, fonts, places and initial
// states, and the connections to the handlers. Each part of the window
// design is built by its own step: the strip with the folder button, the
// picture list, the picture panel and the Log; a last step lays them out.

#include "pixwright/tform1.h"

#include "pixwright/picture_canvas.h"
#include "ui/captions.h"
#include "ui/controls.h"
#include "ui/fonts.h"
#include "ui/handler_guard.h"
#include "ui/log_panel.h"
#include "ui/program_icon.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace wright::pixwright {

using ui::guarded;
using ui::makeControl;

namespace {

// The window design's place of the window on the screen and its size.
constexpr QRect kFormPlace(280, 132, 872, 760);
constexpr int kCommandStripHeight = 59;
constexpr int kBevelHeight = 3;
constexpr int kPictureListWidth = 128;
// The picture area before the first picture gives it that picture's size.
constexpr QSize kFirstImageSize(649, 489);
constexpr int kStatusPanelHeight = 41;
constexpr int kLogHeight = 89;

QFrame* makePanel(QWidget* parent, const char* name) {
    QFrame* panel = makeControl<QFrame>(parent, name);
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

}  // namespace

TForm1::TForm1(ui::Dialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Form1"));
    move(kFormPlace.topLeft());
    resize(kFormPlace.size());
    setFont(ui::formFont(ui::kFormFontPixels));
    ui::setColour(this, QPalette::Window, palette().color(QPalette::Button));
    setAutoFillBackground(true);

    buildCommandStrip();
    buildPictureList();
    buildPicturePanel();
    buildLog();
    layOutControls();
    ui::fitCaptions(this);
    setWindowIcon(ui::programIcon(QStringLiteral("pixwright")));
    PalDir = QDir::currentPath();
}

TForm1::~TForm1() = default;

void TForm1::buildCommandStrip() {
    Panel2 = makePanel(this, "Panel2");
    Panel2->setFixedHeight(kCommandStripHeight);
    BSelectDir = makeControl<QToolButton>(Panel2, "BSelectDir", QStringLiteral("Select IMG Directory"), {11, 15, 118, 25});
    BSelectDir->setFocusPolicy(Qt::NoFocus);
    connect(BSelectDir, &QToolButton::clicked, this, guarded(this, &TForm1::BSelectDirClick));

    Bevel1 = makeControl<QFrame>(this, "Bevel1");
    Bevel1->setFixedHeight(kBevelHeight);
    Bevel1->setStyleSheet(QStringLiteral("QFrame#Bevel1 { border: none; border-top: 1px solid palette(mid); }"));
}

void TForm1::buildPictureList() {
    IMGList = makeControl<QListWidget>(this, "IMGList");
    IMGList->setFixedWidth(kPictureListWidth);
    IMGList->setSelectionMode(QAbstractItemView::SingleSelection);
    IMGList->setSortingEnabled(false);
    // The names come from the file system as text already, so no character
    // set needs choosing for them.
    IMGList->setFont(ui::fixedPitchFont(ui::kListFontPixels, true));
    ui::setColour(IMGList, QPalette::Base, ui::kSilver);
    connect(IMGList, &QListWidget::currentRowChanged, this, guarded(this, &TForm1::IMGListClick));
    connect(IMGList, &QListWidget::itemClicked, this, guarded(this, &TForm1::listClicked));
    IMGList->viewport()->installEventFilter(this);
}

// The picture in its scrolling area, above the status panel.
void TForm1::buildPicturePanel() {
    Panel1 = makePanel(this, "Panel1");
    ScrollBox1 = makeControl<QScrollArea>(Panel1, "ScrollBox1");
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollBox1->verticalScrollBar()->setTracking(true);
    ScrollBox1->horizontalScrollBar()->setTracking(false);
    Image = makeControl<PictureCanvas>(nullptr, "Image");
    Image->resize(kFirstImageSize);
    ScrollBox1->setWidget(Image);
    Panel3 = makeControl<QFrame>(Panel1, "Panel3");
    Panel3->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel3->setFixedHeight(kStatusPanelHeight);
    auto* middle = new QVBoxLayout(Panel1);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(ScrollBox1, 1);
    middle->addWidget(Panel3);
}

void TForm1::buildLog() {
    Log = makeControl<QPlainTextEdit>(this, "Log");
    Log->setFixedHeight(kLogHeight);
    Log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Log->setFocusPolicy(Qt::ClickFocus);  // the Tab key passes it by
    ui::setColour(Log, QPalette::Base, ui::kSilver);
    log_ = std::make_unique<ui::LogPanel>(Log);
}

// The strip and the bevel on top, the list and the picture side by side,
// the Log along the bottom.
void TForm1::layOutControls() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(IMGList);
    row->addWidget(Panel1, 1);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addWidget(Panel2);
    form->addWidget(Bevel1);
    form->addLayout(row, 1);
    form->addWidget(Log);
}

}  // namespace wright::pixwright

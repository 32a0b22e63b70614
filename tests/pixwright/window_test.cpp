/*
 * GoogleTest cases that drive a TForm1 window through its named controls and check what it lists,
 * logs, titles and draws. Each test starts from the fixture's SetUp, which makes a temporary
 * folder holding start/map.pal, makes start the current folder and only then builds the form, so
 * its palette folder is start. A folder is picked by queuing an answer in ScriptedDialogs and then
 * clicking the button, and the form reaches those answers through the ui::Dialogs it is given.
 * TearDown destroys the form, restores the current folder and fails the test if any reported
 * errors remain. A parameterized suite repeats one scenario for a picture or map.pal that exists
 * but cannot be read.
 */
#include "pixwright/img_fixtures.h"
#include "pixwright/img_picture.h"
#include "pixwright/tform1.h"
#include "tests/support/accented_folder.h"
#include "tests/support/posix_only.h"
#include "tests/support/reported_errors.h"
#include "tests/support/temp_dir.h"
#include "ui/dialogs.h"
#include "ui/testing/scripted_dialogs.h"
#include "ui/wright_application.h"

#include <QDir>
#include <QFrame>
#include <QImage>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

// Names in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace wright::pixwright {
namespace {

using fixtures::headeredPicture;
using fixtures::paletteBytes;
using fixtures::patternPixels;
using fixtures::rampPalette;
using testing::TempDir;
using testing::writeBytes;

// Expected window caption, with %1 filled in by arg() with the name of the shown file.
const QString kCaption = QStringLiteral("QAR2: Harrowmere IMG Files Editor {%1}");

// The five log lines one successful load leaves, in order, where size is the file length in bytes.
// Tests compare the whole log against this, so each load is expected to replace the log rather
// than add to it.
QStringList loadLines(const QString& name, int size) {
    return {QStringLiteral("Loading File %1 ...").arg(name), QStringLiteral("Image size: %1 bytes").arg(size),
            QStringLiteral("Load Image Characteristics..."), QStringLiteral("Read image data..."),
            QStringLiteral("IMG File load completed.")};
}

// A raw picture of a listed length: the pattern's pixels, as many as the
// length's row asks for.
std::string rawPicture(std::int64_t length, int seed) {
    // The optional is dereferenced unchecked, so length must be one IdentifyIMG knows. The lengths
    // used here follow from the drawn sizes checked below: 720 is 9x80, 990 is 45x22, 4508 is
    // 322x14 and 112128 is 512x219.
    const std::optional<KnownIMGSize> row = IdentifyIMG(length);
    std::string bytes = patternPixels(row->width, row->height, seed);
    // Sets the string to exactly length bytes, padding with zero bytes if the pattern is shorter.
    bytes.resize(static_cast<std::size_t>(length), '\0');
    return bytes;
}

class PixwrightWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared first so that TearDown's check sees only errors reported during this test.
        wright::testing::reportedErrors().clear();
        startDir_ = QDir::currentPath();
        // A known application title, so tests can tell whether a load changed it.
        ui::WrightApplication::instance()->setTitle(QStringLiteral("Pixwright-En"));
        // The program starts in a folder holding map.pal.
        QDir(root()).mkdir(QStringLiteral("start"));
        writeBytes(path("start/map.pal"), startPalette);
        // Must come before the form is built: the form takes its palette folder from the current
        // folder, which OpensEmptyWithItsControls checks through palDir().
        QDir::setCurrent(root() + QStringLiteral("/start"));
        // The form gets dialogs_, which forwards to script_, so no real dialog ever opens.
        form_ = std::make_unique<TForm1>(dialogs_);
        form_->show();
        // Waits until the window is exposed, so that later mouse clicks and key presses reach
        // laid-out controls.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    void TearDown() override {
        // The form goes first, while the current folder is still the temporary one.
        form_.reset();
        QDir::setCurrent(startDir_);
        // Any error reported during the test fails it here, and the message lists every error.
        EXPECT_TRUE(wright::testing::reportedErrors().isEmpty()) << wright::testing::reportedErrors().join("\n").toStdString();
    }

    QString root() const { return QString::fromStdString(dir_.path()); }
    std::string path(const std::string& relative) const { return dir_.file(relative); }
    QString folder(const char* name) {
        // mkpath also succeeds when the folder already exists, so calling folder twice with one
        // name is harmless.
        QDir(root()).mkpath(QLatin1String(name));
        return root() + QLatin1Char('/') + QLatin1String(name);
    }

    template <class T>
    T* control(const char* name) {
        // Looks the control up by object name anywhere under the form. When it is missing, a
        // non-fatal failure names it and null is returned.
        T* found = form_->findChild<T*>(QLatin1String(name));
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    QListWidget* list() { return control<QListWidget>("IMGList"); }
    QWidget* image() { return control<QWidget>("Image"); }
    // Splitting on newlines gives one entry per log line. An empty log gives a single empty
    // string, not an empty list.
    QStringList log() { return control<QPlainTextEdit>("Log")->toPlainText().split(u'\n'); }
    // The application-wide title, which tests check apart from the window caption.
    QString title() { return ui::WrightApplication::instance()->title(); }

    // The answer must be queued before the click, because the click opens the folder dialog and
    // that dialog returns the queued folder.
    void choose(const QString& chosen) {
        script_.chooseFolder(chosen);
        QTest::mouseClick(control<QToolButton>("BSelectDir"), Qt::LeftButton);
    }
    void clickEntry(int row) {
        QListWidget* l = list();
        // Clicks the centre of the row's rectangle in the viewport, so the selection goes through
        // mouse handling. The row must be visible for the click to hit it.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
    }
    QStringList entries() {
        QStringList names;
        for (int i = 0; i < list()->count(); ++i) names << list()->item(i)->text();
        return names;
    }

    // Declared first so the bytes exist before SetUp writes them. The same bytes are written again
    // later to make a palette readable again.
    const std::string startPalette = paletteBytes(rampPalette(40));
    TempDir dir_;
    QString startDir_;
    ui::testing::ScriptedDialogs script_;
    // Declared after script_, which it refers to. form_ is declared last, so it is destroyed
    // before the dialogs it uses.
    ui::Dialogs dialogs_{script_};
    std::unique_ptr<TForm1> form_;
};

TEST_F(PixwrightWindow, OpensEmptyWithItsControls) {
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(title(), QStringLiteral("Pixwright-En"));
    EXPECT_EQ(form_->size(), QSize(872, 760));
    // The palette folder is the current folder at the time the form was built.
    EXPECT_EQ(form_->palDir(), root() + QStringLiteral("/start"));

    auto* button = control<QToolButton>("BSelectDir");
    EXPECT_EQ(button->text(), QStringLiteral("Select IMG Directory"));
    EXPECT_EQ(button->geometry(), QRect(11, 15, 118, 25));
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button->parentWidget(), control<QFrame>("Panel2"));
    EXPECT_EQ(control<QFrame>("Panel2")->height(), 59);
    EXPECT_EQ(control<QFrame>("Bevel1")->height(), 3);
    EXPECT_EQ(list()->width(), 128);
    EXPECT_EQ(list()->count(), 0);
    EXPECT_EQ(list()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(list()->isSortingEnabled());
    EXPECT_EQ(image()->size(), QSize(649, 489));
    EXPECT_EQ(image()->parentWidget(), control<QScrollArea>("ScrollBox1")->viewport());
    EXPECT_EQ(control<QFrame>("Panel3")->height(), 41);
    EXPECT_EQ(control<QFrame>("Panel3")->parentWidget(), control<QFrame>("Panel1"));
    auto* logBox = control<QPlainTextEdit>("Log");
    EXPECT_EQ(logBox->height(), 89);
    EXPECT_FALSE(logBox->isReadOnly());
    // Only the TabFocus bit is tested, so the log cannot be reached with Tab.
    EXPECT_EQ(logBox->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_TRUE(logBox->toPlainText().isEmpty());
    // Top to bottom: the strip, the bevel, the list beside the picture area, the log.
    EXPECT_LT(control<QFrame>("Bevel1")->y(), list()->y());
    EXPECT_EQ(list()->x(), 0);
    EXPECT_EQ(control<QFrame>("Panel1")->x(), 128);
    // QRect::bottom() is top + height - 1, so this holds when the log reaches the window's bottom
    // edge.
    EXPECT_EQ(logBox->geometry().bottom(), form_->height() - 1);
}

// Choosing the folder the program started in still lists it and loads its first entry.
TEST_F(PixwrightWindow, FirstChoiceListsEvenTheStartFolderAndShowsItsFirstPicture) {
    writeBytes(path("start/ABC.IMG"), rawPicture(720, 1));
    choose(root() + QStringLiteral("/start"));
    EXPECT_EQ(script_.asked().at(0).folder.title, QStringLiteral("Select directory..."));
    // The dialog opens on ".", the current folder, with this title.
    EXPECT_EQ(script_.asked().at(0).folder.directory, QStringLiteral("."));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("ABC.IMG")});
    EXPECT_EQ(list()->currentRow(), 0);
    EXPECT_EQ(log(), loadLines(QStringLiteral("ABC.IMG"), 720));
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("QAR2: Harrowmere IMG Files Editor {ABC.IMG}"));
    // After a load, the application title becomes the file name in braces, while the caption gets
    // the long form.
    EXPECT_EQ(title(), QStringLiteral("{ABC.IMG}"));
    // 720 bytes make a 9x80 picture, drawn at twice its size as 18x160.
    EXPECT_EQ(image()->size(), QSize(18, 160));
}

// Files that merely contain "img", such as "img" or "a.img.bak", are left out. A hidden file and a
// subfolder whose names end in ".img" are listed.
TEST_F(PixwrightWindow, ListsEveryKindOfEntryMatchingInAnyCase) {
    const QString pics = folder("pics");
    for (const char* name : {"a.img", "UP.IMG", "Mixed.Img", ".hidden.img", "notes.txt", "img", "a.img.bak"})
        writeBytes(path(std::string("pics/") + name), rawPicture(720, 2));
    QDir(pics).mkdir(QStringLiteral("sub.img"));
    choose(pics);
    // Unsorted: in the order the system's own enumeration gives (readdir, or
    // FindFirstFile on Windows), every name ending in ".img" in any case.
    QStringList systemOrder;
    // Builds the expected order from the standard library's own enumeration, which the list must
    // match exactly because the list does no sorting.
    for (const auto& entry : std::filesystem::directory_iterator(pics.toStdU16String())) {
        const QString name = QString::fromStdU16String(entry.path().filename().u16string());
        if (name.endsWith(QStringLiteral(".img"), Qt::CaseInsensitive)) systemOrder << name;
    }
    EXPECT_EQ(QSet<QString>(systemOrder.begin(), systemOrder.end()),
              (QSet<QString>{"a.img", "UP.IMG", "Mixed.Img", ".hidden.img", "sub.img"}));
    EXPECT_EQ(entries(), systemOrder);
}

// Choosing the folder already listed does not scan it again, so two.img never appears, and
// cancelling leaves the folder as it was.
TEST_F(PixwrightWindow, TheListedFolderIsNotListedAgainAndCancelChangesNothing) {
    const QString pics = folder("pics");
    writeBytes(path("pics/one.img"), rawPicture(720, 3));
    choose(pics);
    // A marker line: if anything were loaded afterwards, the log would no longer end with it.
    control<QPlainTextEdit>("Log")->appendPlainText(QStringLiteral("marker"));
    writeBytes(path("pics/two.img"), rawPicture(990, 4));
    choose(pics);
    script_.cancelFolder();
    QTest::mouseClick(control<QToolButton>("BSelectDir"), Qt::LeftButton);
    // Three dialogs were opened: two choices and the cancelled one.
    EXPECT_EQ(script_.asked().size(), 3);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("one.img")});
    EXPECT_EQ(log().constLast(), QStringLiteral("marker"));
    EXPECT_EQ(form_->imgDir(), pics);
}

// A folder with no pictures empties the list and changes imgDir, but the log, both titles and the
// drawn picture stay as they were.
TEST_F(PixwrightWindow, AnEmptyFolderKeepsTheLastPictureAndItsTitles) {
    writeBytes(path("start/one.img"), rawPicture(990, 5));
    choose(root() + QStringLiteral("/start"));
    const QImage shown = image()->grab().toImage();
    choose(folder("empty"));
    EXPECT_EQ(list()->count(), 0);
    EXPECT_EQ(form_->imgDir(), root() + QStringLiteral("/empty"));
    EXPECT_EQ(log(), loadLines(QStringLiteral("one.img"), 990));
    EXPECT_EQ(form_->windowTitle(), kCaption.arg(QStringLiteral("one.img")));
    EXPECT_EQ(title(), QStringLiteral("{one.img}"));
    EXPECT_EQ(image()->grab().toImage(), shown);
}

TEST_F(PixwrightWindow, ClickingTheShownEntryReadsNothingAgain) {
    writeBytes(path("start/one.img"), rawPicture(720, 6));
    writeBytes(path("start/two.img"), rawPicture(990, 7));
    choose(root() + QStringLiteral("/start"));
    const int shown = list()->currentRow();
    control<QPlainTextEdit>("Log")->appendPlainText(QStringLiteral("marker"));
    // Deleting the shown file means any new read would log an error. The unchanged marker proves
    // the click read nothing.
    std::filesystem::remove(path("start/" + list()->item(shown)->text().toStdString()));
    clickEntry(shown);
    EXPECT_EQ(log().constLast(), QStringLiteral("marker"));
    EXPECT_EQ(form_->imgName(), list()->item(shown)->text());
}

// The shown name is pic.img in both folders, yet choosing b still loads its pic.img: 990 bytes
// make 45x22, drawn at 90x44.
TEST_F(PixwrightWindow, ANewFolderShowsItsFirstEntryEvenUnderTheShownName) {
    const QString a = folder("a"), b = folder("b");
    writeBytes(path("a/pic.img"), rawPicture(720, 8));
    writeBytes(path("b/pic.img"), rawPicture(990, 9));
    choose(a);
    EXPECT_EQ(image()->size(), QSize(18, 160));
    choose(b);
    EXPECT_EQ(log(), loadLines(QStringLiteral("pic.img"), 990));
    EXPECT_EQ(image()->size(), QSize(90, 44));
    EXPECT_EQ(form_->picture().IMGWidth, 45);
}

TEST_F(PixwrightWindow, ArrowKeysShowEachPictureInTurnAtExactlyItsSize) {
    const QString pics = folder("pics");
    writeBytes(path("pics/wide.img"), rawPicture(112128, 10));
    writeBytes(path("pics/small.img"), rawPicture(720, 11));
    writeBytes(path("pics/mid.img"), headeredPicture(30, 20, patternPixels(30, 20, 12)));
    choose(pics);
    const QStringList names = entries();
    ASSERT_EQ(names.size(), 3);
    // Drawn sizes are twice the picture: 112128 bytes make 512x219, 720 make 9x80, and the
    // headered 30x20 picture gives 60x40.
    const QHash<QString, QSize> sizes{{"wide.img", {1024, 438}}, {"small.img", {18, 160}}, {"mid.img", {60, 40}}};
    auto* scroll = control<QScrollArea>("ScrollBox1");
    const auto expectShown = [&](int row) {
        EXPECT_EQ(form_->imgName(), names[row]);
        EXPECT_EQ(log().constFirst(), QStringLiteral("Loading File %1 ...").arg(names[row]));
        EXPECT_EQ(form_->windowTitle(), kCaption.arg(names[row]));
        EXPECT_EQ(image()->size(), sizes[names[row]]);
        // The scroll box can reach a picture larger than what it shows, and
        // has nothing to scroll for one that fits.
        const bool wide = names[row] == QStringLiteral("wide.img");
        // Only wide.img is wider than the scroll box's viewport, so only it leaves horizontal room
        // to scroll.
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum() > 0, wide);
        // Vertical scrolling depends on the viewport's actual height, since that height is not
        // fixed by the test.
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, scroll->viewport()->height() < sizes[names[row]].height());
    };
    expectShown(0);
    // Key presses go to the list, so it must have focus. Each arrow key moves the current row, and
    // that loads the picture.
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Down);
    expectShown(1);
    QTest::keyClick(list(), Qt::Key_Down);
    expectShown(2);
    QTest::keyClick(list(), Qt::Key_Up);
    expectShown(1);
    QTest::keyClick(list(), Qt::Key_Home);
    expectShown(0);
}

TEST_F(PixwrightWindow, TheImageHoldsThePictureBlockForBlock) {
    // The palette comes from the start folder, not from the pictures' folder.
    const QString pics = folder("pics");
    writeBytes(path("pics/map.pal"), paletteBytes(rampPalette(99)));
    const std::string big = rawPicture(4508, 13), small = rawPicture(990, 14);
    writeBytes(path("pics/a.img"), big);
    writeBytes(path("pics/b.img"), small);
    choose(pics);
    // The start folder's palette, the one map.pal was written from in the fixture.
    const Palette palette = rampPalette(40);
    for (int pass = 0; pass < 2; ++pass) {
        const QString name = list()->currentItem()->text();
        // Which of the two files is shown depends on listing order, so the expected bytes and size
        // are picked by name.
        const std::string& bytes = name == QStringLiteral("a.img") ? big : small;
        const std::uint16_t w = name == QStringLiteral("a.img") ? 322 : 45;
        const std::uint16_t h = name == QStringLiteral("a.img") ? 14 : 22;
        const QImage grabbed = image()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(grabbed.size(), QSize(2 * w, 2 * h)) << name.toStdString();
        int wrong = 0;
        for (int y = 0; y < grabbed.height(); ++y)
            for (int x = 0; x < grabbed.width(); ++x) {
                // Each source pixel fills a 2x2 block, so screen pixel (x, y) maps to byte (y/2)*w
                // + x/2. For example, (5, 3) on a.img reads byte 322 + 2 = 324.
                const auto index = static_cast<std::uint8_t>(bytes[std::size_t(y / 2) * w + x / 2]);
                // Only the first three wrong pixels are reported, which keeps the output short
                // while still counting them all.
                if (grabbed.pixel(x, y) != packPixel(PalToColor(palette, index)) && ++wrong <= 3)
                    ADD_FAILURE() << name.toStdString() << " pixel (" << x << ", " << y << ")";
            }
        EXPECT_EQ(wrong, 0);
        // The first pass moves down to the other file and the second moves back up.
        QTest::keyClick(list(), pass == 0 ? Qt::Key_Down : Qt::Key_Up);
    }
}

TEST_F(PixwrightWindow, AFailedLoadKeepsThePictureAndSelectingAgainRetries) {
    const QString pics = folder("pics");
    writeBytes(path("pics/a.img"), rawPicture(720, 15));
    writeBytes(path("pics/b.img"), rawPicture(990, 16));
    choose(pics);
    const QString first = list()->item(0)->text(), second = list()->item(1)->text();
    const std::string secondPath = path("pics/" + second.toStdString());
    const std::string secondBytes = testing::readBytes(secondPath);
    // Deletes the second listed file while it is not shown, so selecting it must fail.
    std::filesystem::remove(secondPath);
    const QSize shownSize = image()->size();

    clickEntry(1);
    // A file that cannot be opened logs only the loading line and the error with its full path,
    // and no size line.
    EXPECT_EQ(log(), (QStringList{QStringLiteral("Loading File %1 ...").arg(second),
                                  QStringLiteral("Cannot open %1/%2: No such file or directory.").arg(pics, second)}));
    EXPECT_EQ(form_->windowTitle(), kCaption.arg(first));
    EXPECT_EQ(title(), QStringLiteral("{%1}").arg(first));
    EXPECT_EQ(image()->size(), shownSize);

    writeBytes(secondPath, secondBytes);
    // Clicking the same row again reads the file again: a failed load does not count as shown,
    // unlike in ClickingTheShownEntryReadsNothingAgain.
    clickEntry(1);
    EXPECT_EQ(log(), loadLines(second, int(secondBytes.size())));
    EXPECT_EQ(form_->windowTitle(), kCaption.arg(second));
    EXPECT_EQ(image()->size(), second == QStringLiteral("a.img") ? QSize(18, 160) : QSize(90, 44));
}

TEST_F(PixwrightWindow, AMissingPaletteOrAnOversizedPictureKeepsThePicture) {
    const QString pics = folder("pics");
    writeBytes(path("pics/a.img"), rawPicture(720, 17));
    choose(pics);
    const QImage shown = image()->grab().toImage();

    // 9000 pixels wide, drawn at twice its size, gives 18000, which is above the 16384 limit in
    // the message.
    writeBytes(path("pics/huge.img"), headeredPicture(9000, 2, patternPixels(9000, 2)));
    // Added to the list directly, because choosing the same folder again would not scan it.
    list()->addItem(QStringLiteral("huge.img"));
    list()->setCurrentRow(list()->count() - 1);
    EXPECT_EQ(log().constLast(),
              QStringLiteral("The picture is 9000 x 2 pixels: at twice its size it exceeds 16384 pixels on a side "
                             "and is not drawn."));
    EXPECT_EQ(image()->grab().toImage(), shown);

    // With map.pal gone from the start folder, loading a.img again fails while reading the
    // palette, and the caption and picture stay.
    std::filesystem::remove(path("start/map.pal"));
    list()->setCurrentRow(0);
    EXPECT_EQ(log().constLast(), QStringLiteral("Cannot open %1/start/map.pal: No such file or directory.").arg(root()));
    EXPECT_EQ(form_->windowTitle(), kCaption.arg(QStringLiteral("a.img")));
    EXPECT_EQ(image()->grab().toImage(), shown);
}

TEST_F(PixwrightWindow, PathsThroughAFolderOfAccentedAndCyrillicLettersShowAsTheyAre) {
    // The program starts in that folder, so map.pal is looked for there too.
    const std::string accented = testing::makeAccentedFolder(dir_.path());
    const QString folderText = QString::fromStdString(accented);
    writeBytes(accented + "/Été.img", rawPicture(720, 20));
    QDir(folderText).mkdir(QStringLiteral("X.img"));
    // The current folder must be set before the new form is built, so that this form's palette
    // folder is the accented folder. Replacing form_ destroys the one SetUp made.
    QDir::setCurrent(folderText);
    form_ = std::make_unique<TForm1>(dialogs_);
    form_->show();
    choose(folderText);
    const QString ete = QString::fromUtf8("Été.img");
    const QStringList listed = entries();
    ASSERT_EQ(QSet<QString>(listed.begin(), listed.end()), (QSet<QString>{ete, QStringLiteral("X.img")}));
    const auto show = [&](const QString& name) {
        // Clearing the row first makes the next setCurrentRow always a change, so it loads even
        // when that row was already current.
        list()->setCurrentRow(-1);
        list()->setCurrentRow(static_cast<int>(listed.indexOf(name)));
    };

    show(ete);
    // The picture reads through, and the failure comes only at the palette, which is looked for in
    // the accented folder.
    EXPECT_EQ(log(), (QStringList{QStringLiteral("Loading File %1 ...").arg(ete), QStringLiteral("Image size: 720 bytes"),
                                  QStringLiteral("Load Image Characteristics..."), QStringLiteral("Read image data..."),
                                  QStringLiteral("Cannot open %1/map.pal: No such file or directory.").arg(folderText)}));
    show(QStringLiteral("X.img"));
    // A folder named like a picture fails at opening, with no size line.
    EXPECT_EQ(log(), (QStringList{QStringLiteral("Loading File X.img ..."),
                                  QStringLiteral("Cannot open %1/X.img: it is a folder.").arg(folderText)}));
    writeBytes(accented + "/map.pal", startPalette);
    show(ete);
    EXPECT_EQ(log(), loadLines(ete, 720));
    EXPECT_EQ(form_->windowTitle(), kCaption.arg(ete));
    EXPECT_EQ(title(), QStringLiteral("{%1}").arg(ete));
}

// A picture or map.pal that is there but cannot be read, beside the missing
// ones above: a folder of that name, or a file without read permission.
struct UnreadableCase {
    // Case name, also used as the test's name suffix and in its printed parameter.
    const char* name;
    bool palette;  // map.pal, not the picture
    bool folder;   // a folder of that name, else a file without read permission
    // Text the failing log line must end with, after the path and ": ".
    const char* reason;
};

// Prints only the case name when gtest shows the parameter.
void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class UnreadableInWindow : public PixwrightWindow, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableInWindow, IsLoggedKeepsThePictureAndLoadsOnceReadable) {
    const UnreadableCase& c = GetParam();
    // The permission cases need POSIX permissions, and the macro handles them elsewhere.
    if (!c.folder) WRIGHT_POSIX_ONLY(testing::kNeedsUnreadableFile);
    namespace fs = std::filesystem;
    const QString pics = folder("pics");
    writeBytes(path("pics/a.img"), rawPicture(720, 18));
    choose(pics);
    const QImage shown = image()->grab().toImage();

    // What the unreadable path will hold once it is readable again.
    const std::string bytes = c.palette ? startPalette : rawPicture(990, 19);
    const std::string unreadable = path(c.palette ? "start/map.pal" : "pics/b.img");
    // In the palette cases b.img is a good picture, so the failure can only come from map.pal.
    if (c.palette) writeBytes(path("pics/b.img"), rawPicture(990, 19));
    // Cleared first, since create_directory returns false when the path already exists.
    fs::remove(unreadable);
    if (c.folder) {
        ASSERT_TRUE(fs::create_directory(unreadable));
    } else {
        writeBytes(unreadable, bytes);
        fs::permissions(unreadable, fs::perms::none);
        // Some users, such as root, read files anyway. The permissions are put back before
        // skipping so the file is readable again.
        if (std::FILE* probe = std::fopen(unreadable.c_str(), "rb")) {
            std::fclose(probe);
            fs::permissions(unreadable, fs::perms(0644));
            GTEST_SKIP() << "this user reads files without read permission";
        }
    }
    // The list is not rescanned, so b.img is added by hand as row 1.
    list()->addItem(QStringLiteral("b.img"));
    list()->setCurrentRow(1);
    const QStringList lines = log();
    EXPECT_EQ(lines.constFirst(), QStringLiteral("Loading File b.img ..."));
    // Only the start and end are fixed, because the wording before the path can differ between a
    // picture error and a palette error.
    EXPECT_TRUE(lines.constLast().startsWith(QStringLiteral("Cannot ")) &&
                lines.constLast().endsWith(QString::fromStdString(" " + unreadable + ": " + c.reason)))
        << lines.constLast().toStdString();
    // A picture that cannot be read shows no size: a folder has none.
    if (!c.palette) {
        // For the picture itself, the log holds exactly the loading line and the error.
        EXPECT_EQ(lines, (QStringList{QStringLiteral("Loading File b.img ..."),
                                      QString::fromStdString("Cannot open " + unreadable + ": " + c.reason)}));
    }
    // No case may report a completed load.
    EXPECT_FALSE(lines.contains(QStringLiteral("IMG File load completed.")));
    EXPECT_EQ(form_->windowTitle(), kCaption.arg(QStringLiteral("a.img")));
    EXPECT_EQ(title(), QStringLiteral("{a.img}"));
    EXPECT_EQ(image()->grab().toImage(), shown);

    // Readable again, the same entry selected again loads.
    if (c.folder) fs::remove(unreadable);
    else fs::permissions(unreadable, fs::perms(0644));
    writeBytes(unreadable, bytes);
    // Row 1 is still current after the failure, and clicking it again retries the load.
    clickEntry(1);
    EXPECT_EQ(log(), loadLines(QStringLiteral("b.img"), 990));
    EXPECT_EQ(form_->windowTitle(), kCaption.arg(QStringLiteral("b.img")));
    EXPECT_EQ(image()->size(), QSize(90, 44));
}

// Test names come from each case's name, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableInWindow,
    ::testing::Values(UnreadableCase{"PictureIsAFolder", false, true, "it is a folder."},
                      UnreadableCase{"PictureWithoutReadPermission", false, false, "Permission denied."},
                      UnreadableCase{"MapPalIsAFolder", true, true, "it is a folder."},
                      UnreadableCase{"MapPalWithoutReadPermission", true, false, "Permission denied."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wright::pixwright

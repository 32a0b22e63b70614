/*
 * Tests the quest editor window from the outside, through the QuestWindow fixture: quest files are
 * written into a folder with put and questImage, listed or opened, and then driven by clicking
 * controls, editing the memo and selecting rows. Dialogs never appear; script_ supplies the next
 * folder or file choice and the answer to a question box, and records what was asked so tests can
 * check captions, filters and counts. The checks cover the controls' design state, window and
 * application titles, which buttons are enabled, the log lines, the record table, the bytes
 * written to disk, and whether the quest counts as modified.
 */
#include "tests/questwright/window_fixture.h"
#include "tests/support/code_page.h"

#include "ui/button_tag.h"
#include "ui/text_codec.h"

#include <QLabel>
#include <QTextCursor>

#include <stdexcept>
#include <string>

namespace wright::questwright {
namespace {

using fixtures::questImage;
using ui::MessageButton;

struct ControlCase {
    const char* name;
    const char* caption;  // "" for none
    QRect place;          // null for a control placed by the layout
    // Compared with !isHidden() rather than isVisible(), so a control set hidden on its own is
    // told apart from one that is hidden only through a parent.
    bool visible;
    bool enabled;
};

// Joins the window fixture with gtest's parameter interface, so each ControlCase row runs as its
// own test against a fresh form.
class QuestWindowControls : public QuestWindow, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(QuestWindowControls, StartAsTheDesignSays) {
    const ControlCase& c = GetParam();
    // Shown first so the layouts have run before any geometry is compared.
    form_->show();
    QWidget* w = find<QWidget>(c.name);
    ASSERT_NE(w, nullptr);
    if (*c.caption) {
        QString caption;
        // A widget that is neither a button nor a label leaves caption empty, so a row that
        // expects a caption fails for it.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) caption = b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) caption = l->text();
        EXPECT_EQ(caption, QString::fromUtf8(c.caption));
    }
    if (!c.place.isNull()) {
        EXPECT_EQ(w->geometry(), c.place);
    }
    EXPECT_EQ(!w->isHidden(), c.visible);
    EXPECT_EQ(w->isEnabled(), c.enabled);
}

// Each row's widget name becomes the test suffix, so these names must stay valid gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuestWindowControls,
    ::testing::Values(ControlCase{"BSelectDir", "Select QRC Dir", {3, 3, 118, 25}, true, true},
                      ControlCase{"BExportTXT", "Export Current QRC in TXT", {128, 3, 153, 25}, true, false},
                      ControlCase{"BOpenQRCFile", "Open QRC File", {424, 8, 118, 25}, false, true},
                      ControlCase{"BCloseQRCFile", "Close QRC File", {552, 8, 118, 25}, false, false},
                      ControlCase{"Button4", "Rus -> Eng", {680, 8, 115, 25}, false, true},
                      ControlCase{"BSaveQRCFile", "Save QRC File", {3, 35, 118, 25}, true, false},
                      ControlCase{"BExportAllTXT", "Export All QRC in TXT", {144, 32, 121, 25}, true, false},
                      ControlCase{"CheckEchangeLettres", "Replace French Letters", {280, 32, 137, 25}, true, true},
                      ControlCase{"BStoreDialogs", "Store Record", {461, 35, 118, 25}, true, false},
                      ControlCase{"FixBox", "Permanent russian letters", {652, 40, 149, 15}, false, true},
                      ControlCase{"Label1", "Quests", {4, 4, 121, 13}, true, true},
                      ControlCase{"Label2", "Records", {132, 4, 109, 13}, true, true},
                      ControlCase{"Panel2", "", {}, true, true}, ControlCase{"Bevel1", "", {}, true, true},
                      ControlCase{"Panel1", "", {}, true, true}, ControlCase{"Panel3", "", {}, true, true},
                      ControlCase{"QRCList", "", {}, true, true}, ControlCase{"ListBox", "", {}, true, true},
                      ControlCase{"Memo", "", {}, true, true}, ControlCase{"Log", "", {}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuestWindow, StripsPanelsAndFontsFollowTheDesign) {
    form_->show();
    EXPECT_EQ(form_->size(), QSize(814, 700));
    EXPECT_EQ(find<QWidget>("Panel2")->height(), 65);
    EXPECT_EQ(find<QWidget>("Bevel1")->height(), 3);
    EXPECT_EQ(find<QWidget>("Panel1")->width(), 248);
    EXPECT_EQ(find<QWidget>("Panel3")->height(), 19);
    EXPECT_EQ(quests()->width(), 128);
    EXPECT_EQ(find<QWidget>("Log")->height(), 100);
    // Masking with Qt::TabFocus checks that the log can't be reached with the Tab key, whatever
    // other focus bits it has.
    EXPECT_EQ(find<QWidget>("Log")->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_TRUE(find<QPlainTextEdit>("Log")->isReadOnly());
    EXPECT_EQ(memo()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(memo()->font().pixelSize(), 13);
    EXPECT_TRUE(memo()->font().bold());
    // The quest list uses the same font as the memo: 13 px and bold.
    EXPECT_EQ(quests()->font(), memo()->font());
    EXPECT_EQ(form_->font().pixelSize(), 11);
    EXPECT_TRUE(find<QLabel>("Label1")->font().underline());
    EXPECT_TRUE(find<QCheckBox>("CheckEchangeLettres")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("FixBox")->isChecked());
    EXPECT_EQ(memo()->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
}

TEST_F(QuestWindow, CaptionAndTitleFromStartToAListedQuest) {
    // The window title is fixed once the form exists, while the application title changes only
    // when the form is shown.
    auto* app = ui::WrightApplication::instance();
    EXPECT_EQ(form_->windowTitle(), "QAR2: Harrowmere QRC Editor");
    EXPECT_EQ(app->title(), "Questwright-En");
    form_->show();
    EXPECT_EQ(form_->windowTitle(), "QAR2: Harrowmere QRC Editor");
    EXPECT_EQ(app->title(), "QAR2: Harrowmere QRC Files Editor");
    put("QUEST1.QRC", questImage({{1000, "a\xFE"}, {1001, "b\xFE"}}));
    listFolder();
    EXPECT_EQ(form_->windowTitle(), "QAR2: Harrowmere QRC Files Editor { QUEST1.QRC }");
    EXPECT_EQ(app->title(), "{ QUEST1.QRC }");

    // A choice that lists nothing changes neither, and disables the quest buttons.
    wright::testing::TempDir empty;
    // The next folder dialog is scripted to answer with an empty folder, so the click lists
    // nothing.
    script_.chooseFolder(QString::fromStdString(empty.path()));
    click("BSelectDir");
    // The title still names the quest listed before, although both lists are now empty.
    EXPECT_EQ(form_->windowTitle(), "QAR2: Harrowmere QRC Files Editor { QUEST1.QRC }");
    EXPECT_EQ(quests()->count(), 0);
    EXPECT_EQ(records()->count(), 0);
    for (const char* name : {"BSaveQRCFile", "BExportTXT", "BExportAllTXT", "BStoreDialogs"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    EXPECT_TRUE(button("BSelectDir")->isEnabled());
}

// Listing matches the .qrc extension in any letter case and skips other files; the quest at row 0
// is loaded.
TEST_F(QuestWindow, ListingShowsEveryCaseOfTheExtensionAndLoadsTheFirstQuest) {
    put("A.QRC", questImage({{1000, "Hello\xFCW\xFE"}, {7, "x"}}));
    put("b.qrc", questImage({{1, "b"}}));
    put("C.Qrc", questImage({{1, "c"}}));
    put("NOTES.TXT", "not a quest");
    listFolder();
    QStringList listed;
    for (int i = 0; i < quests()->count(); ++i) listed << quests()->item(i)->text();
    // The listing order is not fixed, so the first entry is kept for the questName check and the
    // list is sorted only for comparison.
    const QString first = listed.value(0);
    listed.sort();
    // QStringList::sort is case-sensitive, so uppercase names come before lowercase ones: "C.Qrc"
    // sorts before "b.qrc".
    EXPECT_EQ(listed, (QStringList{"A.QRC", "C.Qrc", "b.qrc"}));
    EXPECT_EQ(quests()->currentRow(), 0);
    EXPECT_EQ(form_->questName(), first);
    for (const char* name : {"BSaveQRCFile", "BExportTXT", "BExportAllTXT", "BStoreDialogs"})
        EXPECT_TRUE(button(name)->isEnabled()) << name;

    selectQuest("A.QRC");
    // Only the last four lines are the load's own; lines written earlier may come before them.
    EXPECT_EQ(log().mid(log().size() - 4),
              (QStringList{"Open file A.QRC...", "Read Header...", "Read quest...", "File Load Completed."}));
    ASSERT_EQ(records()->count(), 2);
    // A label gives the record's index, then its id in brackets: index 0 with id 1000 gives "Rec.
    // n°0 [1000]".
    EXPECT_EQ(records()->item(0)->text(), QString::fromUtf8("Rec. n°0 [1000]"));
    EXPECT_EQ(records()->item(1)->text(), QString::fromUtf8("Rec. n°1 [7]"));
    EXPECT_EQ(records()->currentRow(), 0);
    // Byte 0xFC is shown as a tag followed by a line break, and 0xFE as a tag with nothing after
    // it.
    EXPECT_EQ(memoText(), "Hello<0xFC>\nW<0xFE>");
    selectRecord(1);
    EXPECT_EQ(memoText(), "x");

    // The quest already loaded is not read again, even when its file changed.
    put("A.QRC", questImage({{1, "changed"}}));
    const QStringList before = log();
    // The selection is cleared first so that selecting A.QRC is a real change; the unchanged log
    // then shows that no reload happened.
    quests()->setCurrentRow(-1);
    selectQuest("A.QRC");
    EXPECT_EQ(log(), before);
    EXPECT_EQ(records()->count(), 2);

    // The folder already listed is not listed again.
    script_.chooseFolder(folder());
    click("BSelectDir");
    EXPECT_EQ(log(), before);
    EXPECT_EQ(form_->questName(), "A.QRC");
}

TEST_F(QuestWindow, StoreWalksForwardAndSaveWritesTheQuest) {
    put("Q.QRC", questImage({{5, "one\xFE"}, {6, "two\xFE"}, {9, "three\xFE"}}));
    listFolder();
    edit(QString::fromUtf8("ONE, <0xFB=$1F>été<0xFE>ignored"));
    click("BStoreDialogs");
    // Trace: "<0xFB=$1F>" becomes the bytes FB 1F, each "é" becomes "<" because the French option
    // is on by default, and "ignored" after "<0xFE>" is dropped.
    EXPECT_EQ(form_->recordTable()[0].data, "ONE, \xFB\x1F<t<\xFE");
    EXPECT_EQ(records()->currentRow(), 1);
    EXPECT_EQ(memoText(), "two<0xFE>");
    EXPECT_TRUE(form_->questModified());
    // A store changes only the table in memory; the file on disk stays the same until Save.
    EXPECT_EQ(bytesOf("Q.QRC"), questImage({{5, "one\xFE"}, {6, "two\xFE"}, {9, "three\xFE"}}));

    click("BSaveQRCFile");
    // The whole log is compared, not just its tail: after the save it holds only these four lines.
    EXPECT_EQ(log(), (QStringList{"Open File Q.QRC...", "Write Header...", "Save Quest...", "File Q.QRC saved."}));
    EXPECT_EQ(bytesOf("Q.QRC"), questImage({{5, "ONE, \xFB\x1F<t<\xFE"}, {6, "two\xFE"}, {9, "three\xFE"}}));
    EXPECT_FALSE(form_->questModified());

    // Past the last record the selection is gone and a store does nothing.
    selectRecord(2);
    click("BStoreDialogs");
    EXPECT_EQ(records()->currentRow(), -1);
    EXPECT_EQ(memoText(), "");
    click("BStoreDialogs");
    EXPECT_EQ(log().constLast(), "No record selected: nothing stored.");
}

TEST_F(QuestWindow, AnUneditedStoreKeepsBytesTheNotationCannotShow) {
    // The explicit length of 28 covers the whole literal, so the NUL and the bytes after it are
    // kept. The literal is split after "\xFE" so the hex escape can't take in the "af" of "after".
    const std::vector<fixtures::RecordBytes> records{
        {1, std::string("CR\r alone, z\0ro, then \xFE" "after", 28)},
        {2, "last byte\xFB"},
        {3, "caf\xE9 <"},  // an accented byte and a game code under the French option
        {4, "end"}};
    put("T.QRC", questImage(records));
    listFolder();
    // Each store moves the selection on by one row, so the loop walks rows 0 to 3. this-> is
    // needed because the local vector records hides the fixture's records().
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(this->records()->currentRow(), i);
        click("BStoreDialogs");
    }
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(form_->recordTable()[i].data, records[i].bytes) << i;
    click("BSaveQRCFile");
    EXPECT_EQ(bytesOf("T.QRC"), questImage(records));

    // Edited, the text is parsed: the accented byte becomes its game code.
    selectRecord(2);
    // With the French option on, both the byte 0xE9 and "<" are shown as "é", which is why the
    // unedited store above had to keep the original bytes.
    EXPECT_EQ(memoText(), "caf\u00E9 \u00E9");
    edit(memoText() + "!");
    click("BStoreDialogs");
    // Once edited, the memo text is parsed again, so both "é" become "<": "café é!" is stored as
    // "caf< <!".
    EXPECT_EQ(form_->recordTable()[2].data, "caf< <!");
}

// Bytes as the characters of Windows-1252, through the system's own
// converter; the five bytes that code page leaves unassigned stand for the C1
// controls of the same number, as the quest text shows them.
QString windows1252Text(const std::string& bytes) {
    QString text;
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        std::string utf8;
        // fromCodePage fails on bytes that the code page leaves without a character; those five
        // are then taken as the control character with the same number.
        if (wright::testing::fromCodePage(byte, 1252, utf8)) {
            text += QString::fromStdString(utf8);
        } else if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
            text += QChar(b);
        } else {
            // Any other failure throws, so the expected text can't silently lose a byte.
            throw std::runtime_error("CP1252 cannot show byte " + std::to_string(b));
        }
    }
    return text;
}

TEST_F(QuestWindow, EveryByteComesBackThroughTheMemo) {
    // Every byte the notation shows as itself (the line breaks aside), among
    // them the no-break space 0xA0, the soft hyphen 0xAD and the C1
    // controls; then the control bytes.
    std::string bytes;
    // Bytes 0x01 to 0xFA without CR and LF: 250 values less 2, so 248 bytes, followed by the 6
    // control bytes, 254 in all.
    for (int b = 0x01; b < 0xFB; ++b)
        if (b != '\r' && b != '\n') bytes.push_back(static_cast<char>(b));
    // The memo shows this tail as tags: FB with the A0 after it as "<0xFB=160>" (160 is 0xA0 in
    // decimal), FC, FD and FF each followed by a line break, and FE last.
    bytes += "\xFB\xA0\xFC\xFD\xFF\xFE";
    const std::vector<fixtures::RecordBytes> records{{1, bytes}, {2, "x"}};
    put("B.QRC", questImage(records));
    listFolder();
    // Turning the option off shows the record again, with "<" and accented bytes as themselves.
    click("CheckEchangeLettres");  // off: the record is shown again as it is
    ASSERT_FALSE(find<QCheckBox>("CheckEchangeLettres")->isChecked());
    // The first 248 bytes appear as Windows-1252 text; the 6-byte tail appears as the tags listed
    // above.
    EXPECT_EQ(memoText(), windows1252Text(bytes.substr(0, bytes.size() - 6)) +
                              "<0xFB=160><0xFC>\n<0xFD>\n<0xFF>\n<0xFE>");

    // Unedited: stored and saved, the file keeps every byte.
    click("BStoreDialogs");
    EXPECT_EQ(form_->recordTable()[0].data, bytes);
    click("BSaveQRCFile");
    EXPECT_EQ(bytesOf("B.QRC"), questImage(records));

    // Edited, the record is parsed from the memo's text: a letter typed in
    // front, and every other byte as it was.
    selectRecord(0);
    // One letter is inserted at the start instead of replacing the text, so every other character
    // of the memo stays as it was shown.
    memo()->moveCursor(QTextCursor::Start);
    memo()->insertPlainText(QStringLiteral("a"));
    click("BStoreDialogs");
    // Checked with == rather than EXPECT_EQ, so a failure prints only this message and not the
    // whole 249-byte record.
    EXPECT_TRUE(form_->recordTable()[0].data == "a" + bytes) << "the store changed bytes of the record";
    click("BSaveQRCFile");
    EXPECT_EQ(bytesOf("B.QRC"), questImage({{1, "a" + bytes}, {2, "x"}}));
}

TEST_F(QuestWindow, FrenchToggleShowsTheStoredBytesAgain) {
    put("F.QRC", questImage({{1, "Ch^ne @"}, {2, "x"}}));
    listFolder();
    // With the option on, the stored "^" and "@" are shown as "ê" and "à".
    EXPECT_EQ(memoText(), "Ch\u00EAne \u00E0");
    edit("lost edit");
    click("CheckEchangeLettres");
    EXPECT_EQ(log().constLast(), QString::fromUtf8("Conversion de lettres françaises désactivée"));
    // Toggling shows the stored bytes again and drops the edit that was never stored.
    EXPECT_EQ(memoText(), "Ch^ne @");
    // Typed with the option off, an accented letter is stored as its own byte.
    edit("\u00E0");
    click("BStoreDialogs");
    // With the option off, "à" is stored as the single byte 0xE0 and not turned into a game code.
    EXPECT_EQ(form_->recordTable()[0].data, "\xE0");
    click("CheckEchangeLettres");
    EXPECT_EQ(log().constLast(), QString::fromUtf8("Conversion de lettres françaises activée"));
    // The store moved the selection to record 1, so toggling the option back shows "x".
    EXPECT_EQ(memoText(), "x");
    // With no record selected the re-display shows nothing.
    selectRecord(-1);
    click("CheckEchangeLettres");
    EXPECT_EQ(memoText(), "");
}

// One answer to the save question; name becomes the test suffix.
struct LeaveCase {
    const char* name;
    MessageButton answer;
};

class QuestWindowLeaving : public QuestWindow, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(QuestWindowLeaving, AModifiedQuestAsksOnceBeforeAnotherIsLoaded) {
    const bool yes = GetParam().answer == MessageButton::Yes;
    put("A.QRC", questImage({{1, "a1"}, {2, "a2"}}));
    put("B.QRC", questImage({{3, "b1"}}));
    listFolder();
    selectQuest("A.QRC");
    edit("A1");
    click("BStoreDialogs");
    // The answer is scripted after the edit and store, so it applies to the question asked when
    // leaving A.
    script_.clear();
    script_.answer(GetParam().answer);
    selectQuest("B.QRC");
    ASSERT_EQ(script_.messages().size(), 1);
    EXPECT_EQ(script_.messages()[0].caption, "Quest modified");
    EXPECT_EQ(script_.messages()[0].text, "Quest modified, do you want to save ?");
    EXPECT_EQ(script_.messages()[0].icon, ui::MessageIcon::Question);
    EXPECT_EQ(bytesOf("A.QRC"), questImage({{1, yes ? "A1" : "a1"}, {2, "a2"}}));
    const QStringList load{"Open file B.QRC...", "Read Header...", "Read quest...", "File Load Completed."};
    if (yes) {
        // When the answer is Yes, A is saved before B is loaded, so the save lines come just
        // before the load lines.
        EXPECT_EQ(log(), QStringList({"Open File A.QRC...", "Write Header...", "Save Quest...", "File A.QRC saved."}) + load);
    } else {
        EXPECT_EQ(log().mid(log().size() - 4), load);
    }
    EXPECT_EQ(form_->questName(), "B.QRC");
    EXPECT_FALSE(form_->questModified());
    // Back to A: no question, as read from its file.
    selectQuest("A.QRC");
    EXPECT_EQ(script_.messages().size(), 1);
    EXPECT_EQ(memoText(), yes ? "A1" : "a1");
}

TEST_P(QuestWindowLeaving, ClosingAModifiedQuestAsksOnce) {
    const bool yes = GetParam().answer == MessageButton::Yes;
    put("A.QRC", questImage({{1, "a1"}, {2, "a2"}}));
    listFolder();
    edit("A1");
    click("BStoreDialogs");
    script_.answer(GetParam().answer);
    // The close goes ahead after either answer.
    EXPECT_TRUE(form_->close());
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(script_.messages().size(), 1);
    EXPECT_EQ(bytesOf("A.QRC"), questImage({{1, yes ? "A1" : "a1"}, {2, "a2"}}));
}

TEST_P(QuestWindowLeaving, ADirectoryChoiceAsksFirstEvenWhenItIsCancelled) {
    const bool yes = GetParam().answer == MessageButton::Yes;
    put("A.QRC", questImage({{1, "a1"}, {2, "a2"}}));
    put("B.QRC", questImage({{1, "b1"}}));
    listFolder();
    selectQuest("A.QRC");
    edit("A1");
    click("BStoreDialogs");
    script_.answer(GetParam().answer);
    // The folder dialog is cancelled, but the save question comes before it and is still answered.
    script_.cancelFolder();
    click("BSelectDir");
    EXPECT_EQ(bytesOf("A.QRC"), questImage({{1, yes ? "A1" : "a1"}, {2, "a2"}}));
    // The edits stay loaded but the quest counts as unmodified: leaving it asks nothing.
    EXPECT_EQ(form_->recordTable()[0].data, "A1");
    EXPECT_FALSE(form_->questModified());
    selectQuest("B.QRC");
    EXPECT_EQ(script_.messages().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, QuestWindowLeaving,
                         ::testing::Values(LeaveCase{"Yes", MessageButton::Yes}, LeaveCase{"No", MessageButton::No}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuestWindow, ClosingAnUnmodifiedQuestAsksNothing) {
    put("A.QRC", questImage({{1, "a1"}}));
    listFolder();
    EXPECT_TRUE(form_->close());
    EXPECT_TRUE(script_.messages().isEmpty());
}

// These controls are hidden in the design but still work when clicked. Their log lines and title
// format differ from the listing path: "{H.QRC}" has no inner spaces.
TEST_F(QuestWindow, HiddenOpenAndCloseWithTheirLinesCaptionsAndButtons) {
    put("H.QRC", questImage({{1, "h1"}, {2, "h2"}}));
    form_->show();
    script_.chooseFile(QString::fromStdString(file("H.QRC")));
    click("BOpenQRCFile");
    EXPECT_EQ(log(), (QStringList{"Open File H.QRC...", "Load Header...", "Load File...", "File Loaded."}));
    EXPECT_EQ(form_->windowTitle(), "QAR2: Harrowmere QRC Files Editor {H.QRC}");
    EXPECT_EQ(ui::WrightApplication::instance()->title(), "{ H.QRC }");
    for (const char* name : {"BCloseQRCFile", "BStoreDialogs", "BExportTXT"}) EXPECT_TRUE(button(name)->isEnabled()) << name;
    // Save stays disabled for a quest opened this way.
    EXPECT_FALSE(button("BSaveQRCFile")->isEnabled());
    // The first scripted request is the file dialog, with its filter and default suffix recorded.
    EXPECT_EQ(script_.asked()[0].file.filter, "QAR2:Harrowmere quest files|*.QRC");
    EXPECT_EQ(script_.asked()[0].file.defaultSuffix, "QRC");
    EXPECT_EQ(memoText(), "h1");

    click("BCloseQRCFile");
    EXPECT_EQ(log().constLast(), "File closed.");
    // After the close the title reads "QAR2:Harrowmere", with no space after the colon, unlike the
    // title at startup.
    EXPECT_EQ(form_->windowTitle(), "QAR2:Harrowmere QRC Editor");
    EXPECT_EQ(ui::WrightApplication::instance()->title(), "QAR2: Harrowmere QRC Editor");
    EXPECT_EQ(records()->count(), 0);
    EXPECT_EQ(memoText(), "");
    EXPECT_EQ(form_->questName(), "");
    for (const char* name : {"BCloseQRCFile", "BStoreDialogs", "BExportTXT"}) EXPECT_FALSE(button(name)->isEnabled()) << name;
}

TEST_F(QuestWindow, HiddenCloseOfAModifiedQuestSavesUnderTheChosenName) {
    put("H.QRC", questImage({{1, "h1"}, {2, "h2"}}));
    form_->show();
    script_.chooseFile(QString::fromStdString(file("H.QRC")));
    click("BOpenQRCFile");
    edit("H1");
    click("BStoreDialogs");
    // Closing a modified quest opens a save dialog, which is scripted to choose OUT.QRC.
    script_.chooseFile(QString::fromStdString(file("OUT.QRC")));
    click("BCloseQRCFile");
    ASSERT_EQ(script_.asked().size(), 2);
    // The save dialog is offered the opened file's path as its default name.
    EXPECT_EQ(script_.asked()[1].file.fileName, QString::fromStdString(file("H.QRC")));
    EXPECT_EQ(log(), (QStringList{"Save File...", "File opened...", "Write Header...", "File saved."}));
    EXPECT_EQ(bytesOf("OUT.QRC"), questImage({{1, "H1"}, {2, "h2"}}));
    // The edit goes only to OUT.QRC; the file that was opened keeps its bytes.
    EXPECT_EQ(bytesOf("H.QRC"), questImage({{1, "h1"}, {2, "h2"}}));
    EXPECT_FALSE(form_->questModified());

    // Cancelled: closed without saving and without a line.
    script_.chooseFile(QString::fromStdString(file("H.QRC")));
    click("BOpenQRCFile");
    edit("again");
    click("BStoreDialogs");
    const int lines = static_cast<int>(log().size());
    // Cancelling the save dialog still closes the quest, without saving and without adding a log
    // line.
    script_.cancelFile();
    click("BCloseQRCFile");
    EXPECT_EQ(log().size(), lines);
    EXPECT_EQ(form_->questName(), "");
    EXPECT_EQ(bytesOf("H.QRC"), questImage({{1, "h1"}, {2, "h2"}}));
}

TEST_F(QuestWindow, ConverterButtonAndPermanentRussianLetters) {
    put("R.QRC", questImage({{1, "Ghbdtn <0xFB=%pcn>\xFB\x05"}, {2, "x"}}));
    listFolder();
    // With the French option off, "<" is shown as itself, so the tag written literally in the
    // record reads as plain text.
    click("CheckEchangeLettres");  // French off: "<" is shown as itself
    QAbstractButton* b4 = button("Button4");
    const QString shown = memoText();
    click("Button4");
    EXPECT_EQ(b4->text(), "Eng -> Rus");
    // In the "Eng -> Rus" state the button's tag has every bit set, and it returns to 0 on the
    // next click.
    EXPECT_EQ(ui::tag(b4), ~qint32(0));
    EXPECT_EQ(memoText(), shown);  // ToEng: no Cyrillic letter to convert
    click("Button4");
    EXPECT_EQ(b4->text(), "Rus -> Eng");
    EXPECT_EQ(ui::tag(b4), 0);
    const QString russian = memoText();
    EXPECT_TRUE(russian.startsWith(ui::toQt("\xCF\xF0\xE8\xE2\xE5\xF2")));  // "Привет" in Windows-1251 bytes
    // The real bytes FB 05 stay a tag after conversion, while the literal "<0xFB=%pcn>" text in
    // front of them is converted like other letters.
    EXPECT_TRUE(russian.endsWith("<0xFB=5>"));

    // Checking FixBox keeps both the converted memo and the button's state.
    find<QCheckBox>("FixBox")->click();
    EXPECT_EQ(memoText(), russian);
    EXPECT_EQ(b4->text(), "Rus -> Eng");
    EXPECT_EQ(ui::tag(b4), 0);
    // Unedited, the converted display stores the record's bytes unchanged.
    click("BStoreDialogs");
    EXPECT_EQ(form_->recordTable()[0].data, "Ghbdtn <0xFB=%pcn>\xFB\x05");
}

}  // namespace
}  // namespace wright::questwright

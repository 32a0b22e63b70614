/*
 * Drives the quest editor window. A folder's quest files are listed; choosing one reads it into
 * RecordTable_, lists its records in ListBox, and shows the selected record's bytes in the memo as
 * notation text. Storing parses the memo back into that record, and saving writes the whole table
 * over the file, passing the stamp taken at loading. QuestModified is set by storing and cleared
 * by saving or by a prompt that was answered. shownText_ and shownIndex_ hold what ShowRecord last
 * put in the memo. The exports reuse quest selection and the display text, and write through a
 * FileWriter that is committed only at the end.
 */
#include "questwright/tform1.h"
#include "questwright/tform1_private.h"

#include "common/cyrillic_letters.h"
#include "common/letter_views.h"
#include "fileio/file_writer.h"
#include "questwright/text_export.h"
#include "ui/button_tag.h"
#include "ui/list_index.h"
#include "ui/local_path.h"
#include "ui/log_panel.h"
#include "ui/memo_lines.h"
#include "ui/text_codec.h"
#include "ui/wright_application.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolButton>

namespace wright::questwright {

using ui::systemText;

namespace {

const QString kFilesEditorTitle = QStringLiteral("QAR2: Harrowmere QRC Files Editor");
const QString kClosedCaption = QStringLiteral("QAR2:Harrowmere QRC Editor");
const QString kQuestFilter = QStringLiteral("QAR2:Harrowmere quest files|*.QRC");
const QString kQuestSuffix = QStringLiteral("QRC");
const QString kQuestPattern = QStringLiteral("*.qrc");
const QString kModifiedCaption = QStringLiteral("Quest modified");
const QString kModifiedQuestion = QStringLiteral("Quest modified, do you want to save ?");

// Record text quoted in a message, as the memo shows it.
std::string memoView(std::string_view text) {
    // RecordTextError::message takes this as the view that joins its 8-bit quote to its UTF-8
    // words, so a refusal quotes the text the way the memo showed it.
    return toUtf8(text, CodePage::Windows1252);
}

// With no application object, the window title is still set by the caller, but nothing else is.
void setApplicationTitle(const QString& title) {
    if (auto* app = ui::WrightApplication::instance()) app->setTitle(title);
}

}  // namespace

// ---- quest state helpers -------------------------------------------------

FrenchLetters TForm1::frenchLetters() const {
    // The check box is read on each call, so toggling it changes both how records are shown and
    // how stored text is parsed.
    return CheckEchangeLettres->isChecked() ? FrenchLetters::Replace : FrenchLetters::Keep;
}

QString TForm1::questPath() const {
    return QRCDir + u'/' + QRCName;
}

void TForm1::releaseQuest() {
    // Without a loaded quest there is no stamp, so a save passes none to saveQuestFile.
    loadedStamp_.reset();
    RecordTable_.clear();
    // Releases the previous quest's record storage as well as its contents.
    RecordTable_.shrink_to_fit();
    {
        // Blocked so that clearing the list emits no signals while the table is already empty.
        const QSignalBlocker block(ListBox);
        ListBox->clear();
    }
    Memo->clear();
    shownText_.clear();
    // -1 matches no row, so StoreRecordClick treats any memo text as edited until ShowRecord shows
    // a record again.
    shownIndex_ = -1;
}

void TForm1::selectRecord(int index) {
    const QSignalBlocker block(ListBox);
    // An index past the last row clears the selection. With 5 rows, selectRecord(5) sets row -1,
    // and ShowRecord then leaves the memo empty.
    ListBox->setCurrentRow(index < ListBox->count() ? index : -1);
}

void TForm1::setQuestButtonsEnabled(bool listed) {
    // Export-all needs only a listed folder, because it loads each quest itself.
    BExportAllTXT->setEnabled(listed);
    // The others work on the loaded quest: one refused at loading can be
    // neither stored into, saved over nor exported alone.
    const bool loaded = listed && !QRCName.isEmpty();
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(BSaveQRCFile), static_cast<QAbstractButton*>(BExportTXT),
                               static_cast<QAbstractButton*>(BStoreDialogs)})
        b->setEnabled(loaded);
}

// Every refusal both lands in the log and shows a critical dialog.
void TForm1::refuse(const QString& caption, const QString& logLine, const QString& message) {
    log_->appendLine(logLine);
    dialogs_.inform(this, caption, message, ui::MessageIcon::Critical);
}

void TForm1::refuseExport(const QString& caption, ExportStep step, const QString& name, const QString& reason) {
    // Create gives "Cannot create NAME: REASON" in the log and "NAME cannot be created: REASON."
    // in the dialog; Write gives the same with "write" and "written".
    const bool create = step == ExportStep::Create;
    refuse(caption, QStringLiteral("Cannot %1 %2: %3").arg(create ? "create" : "write", name, reason),
           QStringLiteral("%1 cannot be %2: %3.").arg(name, create ? "created" : "written", reason));
}

std::optional<FileWriter> TForm1::createExport(const QString& caption, const QString& name) {
    try {
        // The export goes into the current working directory, not QRCDir. A FileError from the
        // constructor leaves the optional empty.
        return FileWriter(ui::localPath(QDir::current().absoluteFilePath(name)));
    } catch (const FileError& error) {
        refuseExport(caption, ExportStep::Create, name, QString::fromUtf8(error.reason()));
        return std::nullopt;
    }
}

void TForm1::finishExport(FileWriter& out, const std::string& text, const QString& caption, const QString& name) {
    try {
        out.write(text);
        // The "generated" line is logged only after commit succeeds; a failure at write or commit
        // is refused instead.
        out.commit();
    } catch (const FileError& error) {
        refuseExport(caption, ExportStep::Write, name, QString::fromUtf8(error.reason()));
        return;
    }
    log_->appendLine(QStringLiteral("File ") + name + QStringLiteral(" generated"));
    // The file was committed even when the folder sync failed; that case adds one more log line.
    if (const auto notDurable = notDurableLine(name.toStdString(), out.folderSyncFailure()))
        log_->appendLine(systemText(*notDurable));
}

bool TForm1::loadQuest(const QString& path, LoadLines lines) {
    const bool list = lines == LoadLines::QuestList;
    try {
        // The stamp exists before the read so ReadQuestFile can fill it through the pointer.
        loadedStamp_.emplace();
        // The callback only logs; `list` picks the wording for the quest list or for the hidden
        // open.
        RecordTable_ = ReadQuestFile(ui::localPath(path), [&](ReadStep step) {
            if (step == ReadStep::Header) {
                log_->appendLine(list ? QStringLiteral("Read Header...") : QStringLiteral("Load Header..."));
            } else {
                log_->appendLine(list ? QStringLiteral("Read quest...") : QStringLiteral("Load File..."));
            }
        }, &*loadedStamp_);
    } catch (const QuestFileError& error) {
        // RecordTable_ was not assigned when the read threw, so it still holds what it held
        // before; the callers release it.
        loadedStamp_.reset();
        // Nothing of a refused file is kept; selecting it again retries.
        log_->appendLine(QStringLiteral("Cannot load %1: %2").arg(QRCName, systemText(error.what())));
        // Once cleared, the name no longer equals the list row, so selectQuest reloads on the next
        // click.
        QRCName.clear();
        return false;
    }
    QStringList entries;
    entries.reserve(static_cast<qsizetype>(RecordTable_.size()));
    // Each entry shows the record's index and id, e.g. "Rec. n°3 [id]" for the fourth record.
    for (std::size_t i = 0; i < RecordTable_.size(); ++i)
        entries << QStringLiteral("Rec. n\u00B0%1 [%2]").arg(i).arg(RecordTable_[i].id);
    {
        const QSignalBlocker block(ListBox);
        ListBox->clear();
        ListBox->addItems(entries);
    }
    log_->appendLine(list ? QStringLiteral("File Load Completed.") : QStringLiteral("File Loaded."));
    return true;
}

// ---- the quest list --------------------------------------------------------

void TForm1::SelectDirClick() {
    // SavePrompt fails only when the user chose to save and the save failed; the folder is then
    // kept.
    if (QuestModified && !SavePrompt()) return;
    const auto chosen = dialogs_.chooseFolder(this, ui::FolderDialogRequest{QStringLiteral("Select directory..."),
                                                                           QStringLiteral(".")});
    // A cancelled dialog or the same folder changes nothing, and the loaded quest stays.
    if (!chosen || *chosen == QRCDir) return;

    QRCDir = *chosen;
    releaseQuest();
    // releaseQuest keeps QRCName, so it is cleared here. Otherwise selectQuest would take a
    // same-named file in the new folder as already loaded.
    QRCName.clear();
    // What a killed save of a set of quests (wright's import) left is
    // finished before the folder is listed.
    try {
        for (const std::string& note : finishInterruptedWrites(ui::localPath(QRCDir))) log_->appendLine(systemText(note));
    } catch (const FileError& error) {
        log_->appendLine(systemText(error.what()));
    }
    {
        const QSignalBlocker block(QRCList);
        QRCList->clear();
        const QDir dir(QRCDir);
        // Hidden and system files are listed too, in the order the file system gives.
        QRCList->addItems(dir.entryList({kQuestPattern},
                                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Unsorted));
    }
    // An empty folder leaves every quest button disabled and nothing loaded.
    if (QRCList->count() == 0) {
        setQuestButtonsEnabled(false);
        return;
    }
    {
        const QSignalBlocker block(QRCList);
        // The row is set with signals blocked, and QRCListClick is then called directly, so the
        // first quest is loaded exactly once.
        QRCList->setCurrentRow(0);
    }
    QRCListClick();
    setQuestButtonsEnabled(true);
}

// Reports three outcomes: Loaded, NotLeft (the unsaved current quest stays), and NotLoaded (no
// row, or the read was refused). ExportAllTXTClick relies on them.
TForm1::Selection TForm1::selectQuest() {
    const int row = QRCList->currentRow();
    if (row < 0) return Selection::NotLoaded;
    const QString name = ui::listItemText(QRCList, row);
    // Selecting the row of the quest already loaded does not reread it, so its stored edits stay.
    if (name == QRCName) return Selection::Loaded;
    if (QuestModified && !SavePrompt()) {
        // The quest could not be saved: stay on it.
        const QSignalBlocker block(QRCList);
        const auto items = QRCList->findItems(QRCName, Qt::MatchExactly);
        // Puts the list back on the current quest's row, or on no item if its name is not listed.
        QRCList->setCurrentItem(items.isEmpty() ? nullptr : items.constFirst());
        return Selection::NotLeft;
    }
    if (!QRCName.isEmpty()) releaseQuest();
    QRCName = name;
    log_->appendLine(QStringLiteral("Open file ") + QRCName + QStringLiteral("..."));
    // A refused load has cleared QRCName, so setQuestButtonsEnabled(true) then enables only
    // export-all.
    if (!loadQuest(questPath(), LoadLines::QuestList)) {
        releaseQuest();
        setQuestButtonsEnabled(true);
        const QSignalBlocker block(QRCList);
        QRCList->setCurrentRow(-1);
        return Selection::NotLoaded;
    }
    setQuestButtonsEnabled(true);
    setWindowTitle(kFilesEditorTitle + QStringLiteral(" { ") + QRCName + QStringLiteral(" }"));
    setApplicationTitle(QStringLiteral("{ ") + QRCName + QStringLiteral(" }"));
    // Each newly loaded quest opens on its first record.
    selectRecord(0);
    ShowRecord();
    return Selection::Loaded;
}

void TForm1::QRCListClick() {
    selectQuest();
}

void TForm1::ListBoxClick() {
    ShowRecord();
}

bool TForm1::SavePrompt() {
    // Answering no discards the edits: QuestModified is cleared and the caller goes on.
    const bool save = dialogs_.askYesNo(this, kModifiedCaption, kModifiedQuestion);
    if (save && !SaveQRCFileClick()) return false;
    QuestModified = false;
    return true;
}

// ---- the record display ----------------------------------------------------

QString TForm1::displayText(std::size_t index) const {
    // The exports pass through here, so the Russian letters box decides their conversion.
    // ShowRecord goes through the converter button instead.
    const RussianLetters russian = FixBox->isChecked() ? RussianLetters::Replace : RussianLetters::Keep;
    return ui::toQt(displayRecordText(RecordTable_[index].data, frenchLetters(), russian));
}

void TForm1::ShowRecord() {
    Memo->clear();
    shownText_.clear();
    shownIndex_ = -1;
    const int index = ListBox->currentRow();
    // Nothing is shown for no selection or for a row beyond the table, and shownIndex_ stays -1.
    if (index < 0 || static_cast<std::size_t>(index) >= RecordTable_.size()) return;
    Memo->setPlainText(ui::toQt(RenderRecordText(RecordTable_[static_cast<std::size_t>(index)].data,
                                                 frenchLetters())));
    if (FixBox->isChecked()) {
        // The converter button's steps with its Tag set first, so the click
        // converts to Cyrillic letters and leaves the button as it started.
        ui::setTag(Button4, ~qint32(0));
        // Trace: the tag is set to -1 and the click flips it to 0, so the direction stays ToRus
        // and the button reads "Rus -> Eng".
        Button4Click();
    }
    // Captured after any conversion, so StoreRecordClick compares against exactly what was
    // displayed.
    shownText_ = ui::memoText(Memo);
    shownIndex_ = index;
}

void TForm1::EchangeLettres() {
    log_->appendLine(CheckEchangeLettres->isChecked()
                        ? QStringLiteral("Conversion de lettres fran\u00E7aises activ\u00E9e")
                        : QStringLiteral("Conversion de lettres fran\u00E7aises d\u00E9sactiv\u00E9e"));
    ShowRecord();
}

void TForm1::FixBoxClick() {
    ShowRecord();
}

void TForm1::Button4Click() {
    const ui::EncodeResult taken = ui::fromQt(ui::memoText(Memo));
    // Returns before the tag is flipped, so a text that cannot be encoded leaves the button's
    // state and label unchanged.
    if (!taken.ok()) {
        dialogs_.inform(this, Button4->text(),
                        QStringLiteral("The text cannot be converted: %1 is not a character of the quest text.")
                            .arg(taken.unmappable->describe()),
                        ui::MessageIcon::Warning);
        return;
    }
    // The tag alternates between 0 and -1 on each click; nonzero converts toward English on this
    // click.
    ui::setTag(Button4, ~ui::tag(Button4));
    RusEngDirection direction = RusEngDirection::ToRus;
    if (ui::tag(Button4) != 0) {
        Button4->setText(QStringLiteral("Eng -> Rus"));
        direction = RusEngDirection::ToEng;
    } else {
        Button4->setText(QStringLiteral("Rus -> Eng"));
    }
    std::string text = taken.bytes;
    ConvertRusEng(text, direction, MarkersRule::On);
    Memo->setPlainText(ui::toQt(text));
}

// ---- storing and saving ----------------------------------------------------

void TForm1::StoreRecordClick() {
    const int index = ListBox->currentRow();
    if (index < 0 || static_cast<std::size_t>(index) >= RecordTable_.size()) {
        log_->appendLine(QStringLiteral("No record selected: nothing stored."));
        return;
    }
    QRCRecord& record = RecordTable_[static_cast<std::size_t>(index)];
    const QString text = ui::memoText(Memo);
    // The text the display put there, unedited: the record keeps its bytes,
    // including those the notation cannot show.
    if (!(index == shownIndex_ && text == shownText_)) {
        const ui::EncodeResult encoded = ui::fromQt(text);
        const QString caption = QStringLiteral("Store Record");
        if (!encoded.ok()) {
            refuse(caption, QStringLiteral("Record n\u00B0%1 not stored.").arg(index),
                   QStringLiteral("Record n\u00B0%1 is not stored: %2 cannot be written in a quest file.")
                       .arg(index)
                       .arg(encoded.unmappable->describe()));
            return;
        }
        try {
            // On a refusal this overload leaves the record untouched, so nothing is half stored.
            ParseRecordText(encoded.bytes, record, frenchLetters());
        } catch (const RecordTextError& error) {
            refuse(caption, QStringLiteral("Record n\u00B0%1 not stored.").arg(index),
                   QStringLiteral("Record n\u00B0%1 is not stored: %2").arg(index).arg(systemText(error.message(memoView))));
            return;
        }
    }
    ListBox->setFocus();
    // Storing moves on to the next record. On the last record, selectRecord clears the selection
    // and the memo is left empty.
    selectRecord(index + 1);
    ShowRecord();
    // Set after every successful store, whether or not the text was parsed.
    QuestModified = true;
}

bool TForm1::SaveQRCFileClick() {
    if (QRCName.isEmpty()) {
        log_->appendLine(QStringLiteral("No quest loaded: nothing saved."));
        return false;
    }
    // Each save starts from an empty log.
    log_->clear();
    log_->appendLine(QStringLiteral("Open File ") + QRCName + QStringLiteral("..."));
    std::optional<std::string> notDurable;
    try {
        QuestSaved saved = saveQuestFile(
            ui::localPath(questPath()), RecordTable_,
            [this](WriteStep step) {
                log_->appendLine(step == WriteStep::Created ? QStringLiteral("Write Header...")
                                                           : QStringLiteral("Save Quest..."));
            },
            loadedStamp_ ? &*loadedStamp_ : nullptr);
        loadedStamp_ = std::move(saved.written);
        notDurable = notDurableLine(QRCName.toStdString(), saved.folderSyncFailure);
    } catch (const QuestFileError& error) {
        const QString reason = systemText(error.what());
        refuse(QStringLiteral("Save QRC File"), QStringLiteral("Cannot save %1: %2").arg(QRCName, reason),
               QStringLiteral("%1 was not saved: %2.\nThe file on disk is unchanged.").arg(QRCName, reason));
        return false;
    }
    QuestModified = false;
    log_->appendLine(QStringLiteral("File ") + QRCName + QStringLiteral(" saved."));
    if (notDurable) log_->appendLine(systemText(*notDurable));
    return true;
}

// ---- the hidden open and close --------------------------------------------

void TForm1::OpenQRCFIle() {
    const auto chosen = dialogs_.openFile(
        this, ui::FileDialogRequest{QString(), kQuestFilter, kQuestSuffix, QStringLiteral("."), QString()});
    if (!chosen) return;
    if (!QRCName.isEmpty()) releaseQuest();
    const QString prefix = QDir::currentPath() + u'/';
    // Inside the current directory, the name is made relative: current "/q" and choice "/q/a.QRC"
    // give "a.QRC". Otherwise the whole path is kept.
    QRCName = chosen->startsWith(prefix) ? chosen->mid(prefix.size()) : *chosen;
    // Offered again as the default name when CloseQRCFile asks where to save.
    saveDialogFileName_ = *chosen;
    log_->appendLine(QStringLiteral("Open File ") + QRCName + QStringLiteral("..."));
    // Reads the chosen path itself, not questPath(), since the file may lie outside QRCDir.
    if (!loadQuest(*chosen, LoadLines::HiddenOpen)) {
        releaseQuest();
        return;
    }
    setWindowTitle(kFilesEditorTitle + QStringLiteral(" {") + QRCName + QStringLiteral("}"));
    setApplicationTitle(QStringLiteral("{ ") + QRCName + QStringLiteral(" }"));
    selectRecord(0);
    ShowRecord();
    // These buttons are enabled directly here, without setQuestButtonsEnabled.
    BCloseQRCFile->setEnabled(true);
    BStoreDialogs->setEnabled(true);
    BExportTXT->setEnabled(true);
}

void TForm1::CloseQRCFile() {
    if (QuestModified) {
        // Only a modified quest offers a save dialog. Cancelling it still closes the quest without
        // saving.
        const auto chosen = dialogs_.saveFile(
            this, ui::FileDialogRequest{QString(), kQuestFilter, kQuestSuffix, QStringLiteral("."), saveDialogFileName_});
        if (chosen) {
            log_->clear();
            log_->appendLine(QStringLiteral("Save File..."));
            // Over the file the quest came from, what another program wrote
            // there since is not written over.
            const bool sameFile = !QRCName.isEmpty() && QFileInfo(*chosen).exists() &&
                                  QFileInfo(*chosen).canonicalFilePath() == QFileInfo(questPath()).canonicalFilePath();
            std::optional<std::string> notDurable;
            try {
                const QuestSaved saved = saveQuestFile(
                    ui::localPath(*chosen), RecordTable_,
                    [this](WriteStep step) {
                        log_->appendLine(step == WriteStep::Created ? QStringLiteral("File opened...")
                                                                   : QStringLiteral("Write Header..."));
                    },
                    sameFile && loadedStamp_ ? &*loadedStamp_ : nullptr);
                notDurable = notDurableLine(QFileInfo(*chosen).fileName().toStdString(), saved.folderSyncFailure);
            } catch (const QuestFileError& error) {
                // The quest stays open with its edits.
                const QString name = QFileInfo(*chosen).fileName();
                const QString reason = systemText(error.what());
                refuse(QStringLiteral("Close QRC File"), QStringLiteral("Cannot save %1: %2").arg(name, reason),
                       QStringLiteral("%1 was not saved: %2.\nThe quest stays open.").arg(name, reason));
                // Returns before releaseQuest, so the quest, its edits and QuestModified all
                // remain.
                return;
            }
            log_->appendLine(QStringLiteral("File saved."));
            if (notDurable) log_->appendLine(systemText(*notDurable));
        }
    } else {
        log_->appendLine(QStringLiteral("File closed."));
    }
    // Reached after a successful save, a cancelled save dialog, or an unmodified quest.
    releaseQuest();
    QRCName.clear();
    setWindowTitle(kClosedCaption);
    setApplicationTitle(kFormCaption);
    BCloseQRCFile->setEnabled(false);
    BStoreDialogs->setEnabled(false);
    BExportTXT->setEnabled(false);
    QuestModified = false;
}

// ---- the exports -------------------------------------------------------------

std::vector<std::string> TForm1::exportLines(std::size_t index, MemoWrap& wrap) const {
    std::vector<std::string> lines;
    // Each record's display text is broken into lines by MemoWrap, and each line is encoded back
    // to 8-bit bytes.
    for (const QString& line : wrap.lines(displayText(index))) lines.push_back(ui::fromQt(line).bytes);
    return lines;
}

void TForm1::ExportTXTClick() {
    if (QRCName.isEmpty()) {
        log_->appendLine(QStringLiteral("No quest loaded: nothing exported."));
        return;
    }
    const QString name = QString::fromUtf8(exportFileName(QRCName.toUtf8().toStdString()));
    log_->appendLine(QStringLiteral("Export QRC file in") + name + QStringLiteral("..."));
    const QString caption = QStringLiteral("Export Current QRC in TXT");
    std::optional<FileWriter> out = createExport(caption, name);
    if (!out) return;
    MemoWrap wrap(Memo);
    std::string text;
    // The count starts from the listed rows, and the loop also stops at the table's end.
    const std::size_t count = exportedRecordCount(static_cast<std::size_t>(ListBox->count()));
    for (std::size_t i = 0; i < count && i < RecordTable_.size(); ++i) text += recordBlock(i, exportLines(i, wrap));
    if (count > 0) {
        // The display ends on the last exported record.
        selectRecord(static_cast<int>(count - 1));
        ShowRecord();
    }
    finishExport(*out, text, caption, name);
}

void TForm1::ExportAllTXTClick() {
    const QString name = QString::fromLatin1(kAllQuestsFileName.data(), kAllQuestsFileName.size());
    log_->clear();
    log_->appendLine(QStringLiteral("Export all QRC files in ") + name + QStringLiteral("..."));
    const QString caption = QStringLiteral("Export All QRC in TXT");
    std::optional<FileWriter> out = createExport(caption, name);
    if (!out) return;
    MemoWrap wrap(Memo);
    std::string text;
    // Each quest is loaded through selectQuest, so a modified quest is offered for saving before
    // it is left.
    for (int row = 0; row < QRCList->count(); ++row) {
        {
            const QSignalBlocker block(QRCList);
            QRCList->setCurrentRow(row);
        }
        const Selection selection = selectQuest();
        if (selection == Selection::NotLeft) {
            log_->appendLine(QStringLiteral("Export stopped: ") + QRCName + QStringLiteral(" was not saved."));
            // Returns before finishExport, so nothing is written or committed for the file.
            return;
        }
        // A quest refused at loading adds no section, and the export goes on with the next one.
        if (selection == Selection::NotLoaded) continue;  // its refusal is in the log
        log_->appendLine(QStringLiteral("Export file ") + QRCName + QStringLiteral("..."));
        text += questSectionHeading(ui::fromQt(QRCName).bytes);
        const std::size_t count = exportedRecordCount(RecordTable_.size());
        for (std::size_t i = 0; i < count; ++i) text += recordBlock(i, exportLines(i, wrap));
    }
    // After the loop the table holds the last quest loaded, so the count and selection refer to
    // it.
    const std::size_t count = exportedRecordCount(RecordTable_.size());
    if (count > 0) {
        selectRecord(static_cast<int>(count - 1));
        ShowRecord();
    }
    finishExport(*out, text, caption, name);
}

// ---- the window ------------------------------------------------------------

void TForm1::FormShow() {
    setApplicationTitle(kFilesEditorTitle);
}

bool TForm1::FormClose() {
    if (!QuestModified) return true;
    // A "no" answer lets the window close without saving; after a "yes", a failed save keeps it
    // open.
    if (!dialogs_.askYesNo(this, kModifiedCaption, kModifiedQuestion)) return true;
    return SaveQRCFileClick();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only shows the program requests set the title; a show event coming from the window system
    // does not.
    if (!event->spontaneous()) FormShow();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (FormClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace wright::questwright

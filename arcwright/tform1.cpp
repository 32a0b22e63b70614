/*
 * Runs the editor's window over two archives: the map archive, whose selected region fills three
 * lists, and the monster archive, whose names fill one text list. Opening the map archive loads
 * the region under a reading lock. Progress callbacks fill the lists as each record arrives and
 * keep each record's bytes in loadedRegion_, and the load's soundness sets regionSound_, which
 * every map save checks first. A save encodes the lists to the game's code page, plans its
 * patches, makes them expect the kept bytes, writes them and then updates the kept bytes; the
 * monster save does the same with loadedMonsterFields_.
 */
#include "arcwright/tform1.h"
#include "arcwright/tform1_private.h"

#include "arcwright/region_export.h"
#include "arcwright/region_load.h"
#include "common/cyrillic_letters.h"
#include "common/letter_views.h"
#include "fileio/file_writer.h"
#include "fileio/in_place_save.h"
#include "ui/button_tag.h"
#include "ui/dialogs.h"
#include "ui/list_index.h"
#include "ui/local_path.h"
#include "ui/log_panel.h"
#include "ui/memo_lines.h"
#include "ui/wright_application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>

namespace wright::arcwright {

using wright::ui::CodePage;
using wright::ui::fromQt;
using wright::ui::systemText;
using wright::ui::toQt;

namespace {

// A line may be typed up to one character short of the 32-byte field.
constexpr int kLongestTypedLine = static_cast<int>(kLongestTypedName);

QStringList toLines(const std::vector<std::string>& names) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names) lines << toQt(name);
    return lines;
}

QStringList listLines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
}

// A name of the map archive inside a message, as the lists show it.
std::string mapsName(std::string_view name) {
    // Given to loads and exports as their LetterView, so a name inside a message reads as it does
    // in the lists.
    return wright::toUtf8(name, CodePage::Windows1252);
}

}  // namespace

// ---- helpers ----

FrenchLetters TForm1::frenchLetters() const {
    // The checkbox is read at each load and save, so toggling it affects only later reads and
    // writes, never names already listed.
    return CheckEchangeLettres->isChecked() ? FrenchLetters::Replace : FrenchLetters::Keep;
}

QString TForm1::regionText() const {
    return Regions->currentText();
}

void TForm1::log(const QString& line) {
    log_->appendLine(line);
}

std::optional<QString> TForm1::askArchive() {
    const wright::ui::FileDialogRequest request{QStringLiteral("Open"), QStringLiteral("QAR: Harrowmere BSA files|*.BSA"),
                                                QStringLiteral("BSA"), QStringLiteral("."), dialogFileName_};
    // A cancelled dialog returns nothing and leaves the remembered name alone; a chosen file
    // becomes the dialog's starting name next time, for either archive.
    const std::optional<QString> chosen = dialogs_.openFile(this, request);
    if (chosen) dialogFileName_ = *chosen;
    return chosen;
}

std::optional<std::vector<std::string>> TForm1::encodeLines(const QStringList& lines, const QString& what,
                                                            const QString& list, CodePage page) {
    std::vector<std::string> bytes;
    bytes.reserve(static_cast<std::size_t>(lines.size()));
    // Stops at the first line the code page cannot hold, so a save gets all of its lines or none;
    // the logged line number counts from 0.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        wright::ui::EncodeResult encoded = fromQt(lines[i], page);
        if (!encoded.ok()) {
            log(QStringLiteral("%1 not saved: line %2 of the %3 holds %4, which the game's code page cannot hold.")
                    .arg(what)
                    .arg(i)
                    .arg(list, encoded.unmappable->describe()));
            return std::nullopt;
        }
        bytes.push_back(std::move(encoded.bytes));
    }
    return bytes;
}

void TForm1::closeArchive(ArchiveFile* file) {
    // A null archive is skipped and a failing close is only logged, so closeArchives still reaches
    // the second archive after an error.
    if (!file) return;
    try {
        file->close();
    } catch (const std::exception& error) {
        log(systemText(error.what()));
    }
}

void TForm1::closeArchives() {
    closeArchive(mapsFile());
    closeArchive(monsterFile());
}

void TForm1::endProgram() {
    closeArchives();
    programEnd_();
}

// ---- start-up ----

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // shown_ makes FormShow run on the first show only, not each time the window is shown again.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm1::FormShow() {
    Regions->setCurrentIndex(0);
}

// ---- MAPS.BSA ----

void TForm1::OpenMaps() {
    // The button's tag holds the archive state: nonzero means an archive is open, so the click
    // closes it, empties the three lists and disables Panel1.
    if (wright::ui::tag(BOpenMAPSFile) != 0) {
        closeArchive(mapsFile());
        maps_.reset();
        log(QStringLiteral("Closing File MAPS.BSA..."));
        BOpenMAPSFile->setText(kOpenMaps);
        wright::ui::setTag(BOpenMAPSFile, 0);
        log(QStringLiteral("File Closed."));
        LocationList->clear();
        LocationRecordList->clear();
        DungeonRecordList->clear();
        Panel1->setEnabled(false);
        return;
    }

    const std::optional<QString> path = askArchive();
    if (!path) return;
    log(QStringLiteral("Loading File MAPS.BSA..."));
    try {
        // If the constructor throws, maps_ is not assigned and the button stays on open.
        maps_ = std::make_unique<MapsArchive>(wright::ui::localPath(*path));
        if (const auto& note = maps_->file().recoveryNote()) log(systemText(*note));
    } catch (const ArchiveRejected& why) {
        log(QStringLiteral("MAPS.BSA not opened: %1 is not a map archive: %2.").arg(*path, systemText(why.what())));
        return;
    } catch (const wright::FileError& error) {
        log(QStringLiteral("MAPS.BSA not opened: %1").arg(systemText(error.what())));
        return;
    }
    BOpenMAPSFile->setText(kCloseMaps);
    wright::ui::setTag(BOpenMAPSFile, 1);
    log(QStringLiteral("File Loaded."));
    Panel1->setEnabled(true);
    // A false return means the load ended the program, so the tabs and focus are left alone.
    if (!LoadRegion()) return;
    PageControl1->setCurrentWidget(TabSheet1);
    PageControl2->setCurrentWidget(TabSheet6);
    LocationList->setFocus();
}

void TForm1::RegionsChange() {
    // With no archive open nothing happens; otherwise the lists are reloaded and any unsaved edits
    // in them are lost.
    if (maps_) LoadRegion();
}

bool TForm1::LoadRegion() {
    const QString text = regionText();
    // Saves are allowed only once every name of the region was read from
    // inside its record: a load that stops part way leaves them refused.
    regionSound_ = false;
    const auto reportDamage = [&](const std::vector<std::string>& problems) {
        for (const std::string& problem : problems) log(systemText("Damaged record: " + problem + "."));
    };

    log(QStringLiteral("Loading 'Location Names' (MAPNAMES) Region %1...").arg(text));
    LocationList->clear();
    LocationRecordList->clear();
    DungeonRecordList->clear();
    // The kept bytes are emptied along with the lists, so a load that stops part way never leaves
    // the previous region's bytes for a save to expect.
    loadedRegion_ = {};
    // The three records are read under the shared lock: no other program's
    // save is half done in them meanwhile.
    std::optional<ReadingLock> reading;
    try {
        reading.emplace(maps_->file());
    } catch (const wright::FileError& error) {
        log(systemText(std::string("Region not loaded: ") + error.what() + "."));
        // Returns true: the program goes on with empty lists, and regionSound_ stays false, so
        // every map save is refused.
        return true;
    }
    RegionLoadProgress progress;
    progress.reading = [&](RegionRecord record) {
        if (record == RegionRecord::Locations)
            log(QStringLiteral("Loading 'Location Record Data' (MAPPITEM) Region %1...").arg(text));
        if (record == RegionRecord::Dungeons)
            log(QStringLiteral("Loading 'Dungeon Record Data' (MAPDITEM) Region %1...").arg(text));
    };
    progress.read = [&](RegionRecord record, const RegionLoad& load, const std::vector<std::string>& damage) {
        switch (record) {
        case RegionRecord::MapNames:
            loadedRegion_.keep(load.names);
            // mapNamesCount_ is the count every later map save plans with; it comes from this
            // load, not from the edited list.
            mapNamesCount_ = load.names.count;
            wright::ui::setMemoLines(LocationList, toLines(load.names.names));
            reportDamage(damage);
            // Refreshes the index and length labels for the newly filled list.
            startTimer1();
            log(QStringLiteral("Location Names data Completed."));
            break;
        case RegionRecord::Locations:
            loadedRegion_.keep(load.locations);
            LocationRecordList->addItems(toLines(load.locations.names));
            // One empty dungeon row per location keeps DungeonRecordList index for index with
            // LocationRecordList, so placement line j lands on location j's row.
            for (std::size_t k = 0; k < load.locations.names.size(); ++k) DungeonRecordList->addItem(QString());
            reportDamage(damage);
            log(QStringLiteral("Location Record data Completed."));
            break;
        case RegionRecord::Dungeons:
            loadedRegion_.keep(load.dungeons);
            reportDamage(damage);
            // Only rows holding a dungeon are filled; the others stay empty, and the dungeon save
            // skips empty rows.
            for (std::size_t j = 0; j < load.placement.lines.size(); ++j)
                if (!load.placement.lines[j].empty())
                    DungeonRecordList->item(static_cast<int>(j))->setText(toQt(load.placement.lines[j]));
            break;
        }
    };
    // Line breaks are damage here because LocationList shows one name per text line.
    const RegionLoad load =
        loadRegion(*maps_, Regions->currentIndex(), frenchLetters(), mapsName, LineBreakNames::Damage, progress);
    // The lock is released before any dialog is shown.
    reading.reset();
    // A dungeon with no location of its name ends the program after the dialog; returning false
    // keeps OpenMaps from doing anything more.
    if (load.placement.unmatched) {
        log(QStringLiteral("Incorrect dungeon : ") +
            toQt(load.dungeons.names[*load.placement.unmatched], CodePage::Windows1252));
        dialogs_.inform(this, QStringLiteral("Incorrect file"),
                        QStringLiteral("The dungeon indicated in Log panel has no equivalent name in MAPP"),
                        wright::ui::MessageIcon::None);
        endProgram();
        return false;
    }
    log(QStringLiteral("Dungeon Record data Completed."));
    // regionSound_ becomes true only here, when the load gathered no damage at all.
    regionSound_ = load.sound();
    return true;
}

void TForm1::startTimer1() {
    // A timer already running goes on: it is not restarted.
    if (!Timer1->isActive()) Timer1->start();
}

void TForm1::LocationListClick() {
    startTimer1();
}

void TForm1::LocationListKeyDown() {
    startTimer1();
}

// The timer stops itself before refreshing, so each burst of keys or clicks yields one refresh.
void TForm1::Timer1Timer() {
    Timer1->stop();
    RefreshNameInfo();
}

void TForm1::RefreshNameInfo() {
    const QTextCursor cursor = LocationList->textCursor();
    const int line = cursor.blockNumber();
    // The length counts the text's UTF-16 units, not the bytes the field will take; above
    // kLongestTypedLine it shows in red.
    const int length = static_cast<int>(cursor.block().text().length());
    QPalette palette = TLengthMAPN->palette();
    palette.setColor(QPalette::Text, length > kLongestTypedLine ? Qt::red : Qt::black);
    TLengthMAPN->setPalette(palette);
    TIndexMAPN->setText(QString::number(line));
    TLengthMAPN->setText(QString::number(length));
}

// Returns whether a typed character may reach the list. Backspace always may; otherwise the line
// checked is the one TIndexMAPN shows, last set by the timer, so it can lag behind the cursor. A
// line already at kLongestTypedLine refuses every other character, Enter included.
bool TForm1::LocationListKeyPress(QChar key) {
    if (key == QChar(u'\b')) return true;
    bool ok = false;
    const int line = TIndexMAPN->text().toInt(&ok);
    // An index label that is not a number lets every character through.
    if (!ok) return true;
    const QTextBlock block = LocationList->document()->findBlockByNumber(line);
    const qsizetype length = block.isValid() ? block.text().length() : 0;
    return length < kLongestTypedLine;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Every key press starts the timer if it is idle; returning true for a refused character keeps
    // it from reaching the list.
    if (watched == LocationList && event->type() == QEvent::KeyPress) {
        LocationListKeyDown();
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (!text.isEmpty()) {
            const QChar c = text.front();
            // A character reaches the filter; Delete, arrows and control
            // chords (a paste among them) produce none.
            const bool character = c == u'\b' || c == u'\r' || c == u'\n' || (c >= u' ' && c != QChar(0x7F));
            if (character && !LocationListKeyPress(c)) return true;
        }
    } else if (watched == LocationList->viewport() && event->type() == QEvent::MouseButtonRelease) {
        LocationListClick();
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::CopyMapnames() {
    log(QStringLiteral("Copying MapNames into MAPPITEM..."));
    // The location list is replaced whole, so its row count follows the names list.
    const QStringList lines = wright::ui::memoLines(LocationList);
    LocationRecordList->clear();
    LocationRecordList->addItems(lines);
    log(QStringLiteral("Copy of MapNames into MAPPITEM completed."));

    log(QStringLiteral("Copying MapNames into MAPDITEM (if exists)..."));
    // A dungeon row is renamed only where it already holds a dungeon, so each dungeon takes the
    // name of the location on its row.
    for (int i = 0; i < lines.size(); ++i)
        if (!wright::ui::listItemText(DungeonRecordList, i).isEmpty())
            wright::ui::setListItemText(DungeonRecordList, i, lines[i]);
    log(QStringLiteral("Copy of MapNames into MAPDITEM completed."));
}

void TForm1::SaveMapnames() {
    const QStringList lines = wright::ui::memoLines(LocationList);
    log(QStringLiteral("Saving MapNames of %1...").arg(regionText()));
    const QString what = QStringLiteral("MapNames");
    // Checked before encoding, so a damaged region is refused whatever the list holds.
    if (!regionSound_) {
        log(QStringLiteral("MapNames not saved: the region was not loaded whole."));
        return;
    }
    const auto bytes = encodeLines(lines, what, QStringLiteral("names list"), CodePage::Windows1252);
    if (!bytes) return;
    // The plan reads MAPNAMES again and refuses unless the list still has exactly mapNamesCount_
    // lines.
    SavePlan plan = planMapNamesSave(*maps_, Regions->currentIndex(), mapNamesCount_, *bytes, frenchLetters());
    if (plan.refusal) {
        log(systemText("MapNames not saved: " + *plan.refusal + "."));
        return;
    }
    // Each patch expects the bytes kept from the last load or save, so a save can tell whether
    // another program changed the record since.
    expectLoaded(plan.patches, loadedRegion_);
    try {
        writePatches(maps_->file(), plan.patches);
    } catch (const SaveError& error) {
        log(systemText(saveFailureLine("MapNames", error)));
        return;
    }
    // Updated only after the write succeeds; a failed save leaves the kept bytes as they were.
    loadedRegion_.update(plan.patches);
    log(QStringLiteral("Save of MapNames completed."));
}

void TForm1::SaveMapPItem() {
    const int region = Regions->currentIndex();
    log(QStringLiteral("Saving 'Location Record Data' Region %1...").arg(regionText()));
    if (!regionSound_) {
        log(QStringLiteral("MAPPITEM and MAPDITEM not saved: the region was not loaded whole."));
        return;
    }
    const QString what = QStringLiteral("MAPPITEM and MAPDITEM");
    // Both lists are encoded before either plan is made, so a line the code page cannot hold stops
    // the save before the archive is read again.
    const auto locationLines = encodeLines(listLines(LocationRecordList), what, QStringLiteral("location list"),
                                           CodePage::Windows1252);
    if (!locationLines) return;
    const auto dungeonLines = encodeLines(listLines(DungeonRecordList), what, QStringLiteral("dungeon list"),
                                          CodePage::Windows1252);
    if (!dungeonLines) return;
    // Both records are checked before the first name is written.
    const SavePlan locations = planLocationSave(*maps_, region, mapNamesCount_, *locationLines, frenchLetters());
    const SavePlan dungeons = planDungeonSave(*maps_, region, *dungeonLines, frenchLetters());
    for (const SavePlan* plan : {&locations, &dungeons}) {
        if (plan->refusal) {
            log(systemText("MAPPITEM and MAPDITEM not saved: " + *plan->refusal + "."));
            return;
        }
    }
    // The location and dungeon names are one save under one journal: a crash
    // between the two must not leave a dungeon without its location. So the
    // two completion lines follow the one commit.
    std::vector<FieldPatch> patches = locations.patches;
    patches.insert(patches.end(), dungeons.patches.begin(), dungeons.patches.end());
    expectLoaded(patches, loadedRegion_);
    std::optional<InPlaceSave> save;
    try {
        save.emplace(maps_->file(), patches);
        // Only the location patches are written here; SaveMapDItem writes the rest through the
        // same save and commits it.
        save->write(locations.patches.size());
    } catch (const SaveError& error) {
        log(systemText(saveFailureLine("MAPPITEM and MAPDITEM", error)));
        return;
    }
    // A failed dungeon write has already been logged, and the kept bytes stay untouched.
    if (!SaveMapDItem(*save)) return;
    // The kept bytes take both records' patches at once, only after the commit.
    loadedRegion_.update(patches);
    log(QStringLiteral("MAPPITEM Save Completed."));
    log(QStringLiteral("Dungon Record data Save Completed."));
}

bool TForm1::SaveMapDItem(InPlaceSave& save) {
    log(QStringLiteral("Saving 'Dungeon Record Data' Region %1...").arg(regionText()));
    // The window processes its messages between the records: nothing that
    // could close the archive or change the lists may run meanwhile.
    const QList<QWidget*> held{Panel1, BOpenMAPSFile, BOpenMonsterFile};
    QList<bool> wasEnabled;
    // Each widget's enabled state is kept so it is restored as it was, not simply enabled again.
    for (QWidget* w : held) {
        wasEnabled << w->isEnabled();
        w->setEnabled(false);
    }
    bool saved = true;
    try {
        // The patches left after the location names are written, then the whole save is committed
        // in one step.
        save.write(save.remaining(), [] { QCoreApplication::processEvents(); });
        save.commit();
    } catch (const SaveError& error) {
        // A failing dungeon write puts the location names back too.
        log(systemText(saveFailureLine("MAPPITEM and MAPDITEM", error)));
        saved = false;
    }
    for (qsizetype i = 0; i < held.size(); ++i) held[i]->setEnabled(wasEnabled[i]);
    return saved;
}

void TForm1::ExportRegion() {
    // Each line the export produces is logged, with names shown through mapsName.
    exportRegionRecords(
        *maps_, Regions->currentIndex(), std::string(), [this](const std::string& line) { log(systemText(line)); },
        mapsName);
}

void TForm1::ExportInMap() {
    const int region = Regions->currentIndex();
    // The whole names text is encoded at once; a single character Windows-1252 cannot hold stops
    // the export before any file is written.
    const wright::ui::EncodeResult text = fromQt(wright::ui::memoText(LocationList), CodePage::Windows1252);
    if (!text.ok()) {
        log(QStringLiteral("Mapnames not exported: the list holds %1, which the game's code page cannot hold.")
                .arg(text.unmappable->describe()));
        return;
    }
    std::optional<std::string> notDurable;
    try {
        const wright::WriteOutcome outcome = wright::writeWholeFile(regionMapFileName(region), text.bytes);
        // A file that was written but whose folder could not be synced still counts as exported;
        // its note follows the success line.
        notDurable = wright::notDurableLine(regionMapFileName(region), outcome.folderSyncFailure);
    } catch (const wright::FileError& error) {
        log(systemText(std::string("Mapnames not exported: ") + error.what() + "."));
        return;
    }
    log(QStringLiteral("Mapnames exported into Region%1.map (text file)").arg(region));
    if (notDurable) log(systemText(*notDurable));
}

// ---- MONSTER.BSA ----

void TForm1::OpenMonster() {
    // The same tag rule as the map button: nonzero means open, so the click closes.
    if (wright::ui::tag(BOpenMonsterFile) != 0) {
        closeArchive(monsterFile());
        monster_.reset();
        log(QStringLiteral("Closing File MONSTER.BSA..."));
        log(QStringLiteral("File Closed."));
        MonstersList->clear();
        BOpenMonsterFile->setText(kLoadMonster);
        wright::ui::setTag(BOpenMonsterFile, 0);
        TabSheet2->setEnabled(false);
        return;
    }

    const std::optional<QString> path = askArchive();
    if (!path) return;
    log(QStringLiteral("Loading File MONSTER.BSA..."));
    // The archive stays local until its fields are read and every name is checked, so a refused
    // file never becomes monster_ and is released on return.
    std::unique_ptr<MonsterArchive> archive;
    std::vector<std::string> fields;
    try {
        archive = std::make_unique<MonsterArchive>(wright::ui::localPath(*path));
        if (const auto& note = archive->file().recoveryNote()) log(systemText(*note));
        fields = archive->readFields();
    } catch (const ArchiveRejected& why) {
        log(QStringLiteral("MONSTER.BSA not opened: %1 cannot hold the monster names: %2.")
                .arg(*path, systemText(why.what())));
        return;
    } catch (const wright::FileError& error) {
        log(QStringLiteral("MONSTER.BSA not opened: %1").arg(systemText(error.what())));
        return;
    }
    std::vector<std::string> names;
    for (const std::string& field : fields) names.push_back(readFixedName(field, frenchLetters()));
    // MonstersList shows one name per line, so a name holding a line break is refused outright
    // rather than shown split in two.
    if (const auto broken = nameWithLineBreak(names)) {
        log(QStringLiteral("MONSTER.BSA not opened: monster name %1 holds a line break, which the monster list cannot show.")
                .arg(*broken));
        return;
    }
    monster_ = std::move(archive);
    loadedMonsterFields_ = std::move(fields);
    // Each open starts again in Windows-1252, whatever conversion Button14 applied before.
    monsterPage_ = CodePage::Windows1252;
    MonstersList->clear();
    QStringList lines;
    for (const std::string& name : names) lines << toQt(name, monsterPage_);
    wright::ui::setMemoLines(MonstersList, lines);
    BOpenMonsterFile->setText(kCloseMonster);
    wright::ui::setTag(BOpenMonsterFile, 1);
    log(QStringLiteral("Loading Completed."));
    TabSheet2->setEnabled(true);
    PageControl1->setCurrentWidget(TabSheet2);
    MonstersList->setFocus();
}

void TForm1::SaveMonster() {
    log(QStringLiteral("Saving Monster Names..."));
    QStringList lines;
    // Exactly kMonsterCount lines are taken from the list, whatever its line count.
    for (int i = 0; i < kMonsterCount; ++i) lines << wright::ui::memoLine(MonstersList, i);
    const auto bytes = encodeLines(lines, QStringLiteral("Monster Names"), QStringLiteral("monster list"), monsterPage_);
    if (!bytes) return;
    const std::vector<FieldPatch> patches = monster_->savePatches(*bytes, frenchLetters(), &loadedMonsterFields_);
    try {
        writePatches(monster_->file(), patches);
    } catch (const SaveError& error) {
        log(systemText(saveFailureLine("Monster Names", error)));
        return;
    }
    // Patch i replaces kept field i, so the next save expects what this one wrote.
    for (std::size_t i = 0; i < patches.size(); ++i) loadedMonsterFields_[i] = patches[i].bytes;
    log(QStringLiteral("Monster Names Saved."));
}

void TForm1::Button14Click() {
    const wright::ui::EncodeResult text = fromQt(wright::ui::memoText(MonstersList), monsterPage_);
    if (!text.ok()) {
        log(QStringLiteral("Not converted: the list holds %1.").arg(text.unmappable->describe()));
        return;
    }
    std::string bytes = text.bytes;
    // Flipping the tag with ~ alternates it between 0 and -1: from 0 it becomes nonzero and the
    // text converts to English; the next click converts it back.
    wright::ui::setTag(Button14, ~wright::ui::tag(Button14));
    const bool toEng = wright::ui::tag(Button14) != 0;
    Button14->setText(toEng ? QStringLiteral("NewEng -> NewRus") : QStringLiteral("NewRus -> NewEng"));
    wright::ConvertRusEng(bytes, toEng ? wright::RusEngDirection::ToEng : wright::RusEngDirection::ToRus,
                          wright::MarkersRule::Off);
    // The converted bytes are Cyrillic letters or their codes: shown, and
    // saved, in the Cyrillic code page from now on.
    monsterPage_ = CodePage::Windows1251;
    MonstersList->setPlainText(toQt(bytes, monsterPage_));
}

void TForm1::EchangeLettres() {
    // Only logs the new state; the choice takes effect at the next load or save.
    log(CheckEchangeLettres->isChecked() ? QStringLiteral("Conversion de lettres françaises activée")
                                         : QStringLiteral("Conversion de lettres françaises désactivée"));
}

}  // namespace wright::arcwright

/*
 * Builds a TForm1 window for each test, with scripted file dialogs and a temporary folder, and
 * gives helpers to find its controls by object name, read its edits and lists, press its buttons,
 * and write and open the MAPS.BSA and MONSTER.BSA archives in that folder. SetUp saves the working
 * directory and clears the reported errors before it creates and shows the form, and TearDown
 * destroys the form before it restores the directory. The Log helpers work through a mark:
 * clearLog stores the current line count and log returns only the lines after it. processHasOpen
 * tells whether this process still holds a file open, and regionLoadLines gives the six Log lines
 * tests expect when a region loads.
 */
#pragma once
// A TForm1 on the offscreen platform with scripted dialogs, and the archives
// it works on in a temporary folder.

#include "arcwright/fixtures/archive_fixtures.h"
#include "arcwright/tform1.h"
#include "tests/support/reported_errors.h"
#include "tests/arcwright/file_bytes.h"
#include "tests/support/temp_dir.h"
#include "ui/button_tag.h"
#include "ui/dialogs.h"
#include "ui/list_index.h"
#include "ui/memo_lines.h"
#include "ui/testing/scripted_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#endif
#include <functional>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace wright::arcwright::testing {

// The two names differ only by a final 's', so tests can check a name of 31 characters and one of
// exactly 32.
inline const std::string k31 = "The Old Crossroads of Ironhaven";   // 31 characters
inline const std::string k32 = "The Old Crossroads of Ironhavens";  // 32 characters

// Region 0 of most window tests: French codes, names of 31 and 32
// characters, dungeons on lines 1 and 5.
inline fixtures::RegionContent sampleRegion() {
    return fixtures::regionOf({"Sentinel", "Ch^ne", k31, k32, "Oakford", "Crypt of Ash"}, {1, 5});
}

// On Windows, an opening that shares nothing is refused while any handle has
// the file open (in a test, only this process opens its files).
inline bool processHasOpen(const std::string& path) {
#ifdef _WIN32
    // A folder cannot be opened this way, and that failure would read as a held handle, so a
    // folder counts as not open.
    if (std::filesystem::is_directory(wright::testing::utf8Path(path))) return false;
    const int fd = ::_wsopen(QString::fromStdString(path).toStdWString().c_str(), _O_RDONLY | _O_BINARY, _SH_DENYRW);
    // Any other failure, such as a missing file, counts as not open.
    if (fd < 0) return errno == EACCES;
    ::_close(fd);
    return false;
#else
    // canonical resolves links so the path compares equal to the resolved targets of
    // /proc/self/fd; it throws if the file does not exist.
    const auto wanted = std::filesystem::canonical(path);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The error-code overload skips an entry that vanished during the scan instead of
        // throwing.
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target == wanted) return true;
    }
    return false;
#endif
}

class WindowTest : public ::testing::Test {
public:
    void SetUp() override {
        // Restored in TearDown, so a test that changes the working directory leaves the next test
        // where it began.
        cwd_ = QDir::currentPath();
        // Cleared first, so each test sees only the errors raised during its own run.
        wright::testing::reportedErrors().clear();
        // The form gets the Dialogs built on backend, so file choices come from backend.chooseFile
        // or backend.cancelFile and no real dialog opens.
        form = std::make_unique<TForm1>(dialogs);
        // Tests read programEnds to count how often the window asks to end the program.
        form->setProgramEnd([this] { ++programEnds; });
        form->show();
    }
    void TearDown() override {
        form.reset();
        QDir::setCurrent(cwd_);
    }

    template <typename W>
    W* get(const char* name) {
        // findChild searches every descendant by object name; a missing control records a
        // non-fatal failure and yields null.
        W* w = form->findChild<W*>(QString::fromLatin1(name));
        if (!w) ADD_FAILURE() << "no control " << name;
        return w;
    }
    QPushButton* button(const char* name) { return get<QPushButton>(name); }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    QPlainTextEdit* memo(const char* name) { return get<QPlainTextEdit>(name); }
    QListWidget* list(const char* name) { return get<QListWidget>(name); }
    QStringList lines(const char* name) { return wright::ui::memoLines(memo(name)); }
    QStringList items(const char* name) {
        QStringList out;
        for (int i = 0; i < list(name)->count(); ++i) out << list(name)->item(i)->text();
        return out;
    }
    // The Log lines written since the last clearLog().
    QStringList log() { return lines("Log").mid(logMark_); }
    void clearLog() { logMark_ = static_cast<int>(lines("Log").size()); }

    std::string mapsPath() const { return dir.file("MAPS.BSA"); }
    std::string monsterPath() const { return dir.file("MONSTER.BSA"); }
    fixtures::BuiltArchive writeMaps(const std::vector<fixtures::RegionContent>& regions) {
        return fixtures::writeMapsArchive(mapsPath(), regions);
    }
    void openMaps(const std::string& path) {
        backend.chooseFile(QString::fromStdString(path));
        click("BOpenMAPSFile");
    }
    void openMaps() { openMaps(mapsPath()); }
    // Selects a region as the user does, with the keyboard on the list.
    void chooseRegion(int region) {
        QComboBox* regions = get<QComboBox>("Regions");
        // The index is set one row above the target and the Down key then moves onto it, so the
        // change arrives through the keyboard: chooseRegion(5) sets row 4 and Down selects row 5.
        regions->setCurrentIndex(region - 1);
        QTest::keyClick(regions, Qt::Key_Down);
    }
    // Polls every 2 ms, letting Qt process events meanwhile, and gives up with false after about 2
    // seconds.
    static bool waitFor(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 2000) return false;
            QTest::qWait(2);
        }
        return true;
    }

    // backend is declared before dialogs, which is built from it, so it is constructed first.
    wright::ui::testing::ScriptedDialogs backend;
    wright::ui::Dialogs dialogs{backend};
    wright::testing::TempDir dir;
    std::unique_ptr<TForm1> form;
    int programEnds = 0;

private:
    QString cwd_;
    int logMark_ = 0;
};

// The region's text, such as "00 = Alik'r Desert", is quoted in the three loading lines.
inline QStringList regionLoadLines(const QString& text) {
    return {"Loading 'Location Names' (MAPNAMES) Region " + text + "...",
            "Location Names data Completed.",
            "Loading 'Location Record Data' (MAPPITEM) Region " + text + "...",
            "Location Record data Completed.",
            "Loading 'Dungeon Record Data' (MAPDITEM) Region " + text + "...",
            "Dungeon Record data Completed."};
}

}  // namespace wright::arcwright::testing

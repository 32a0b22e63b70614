// wright quests export|import on folders of quest files built in code.

#include "tests/support/crash_child.h"
#include "tests/support/temp_dir.h"
#include "tests/wright/run_wright.h"

#include "fileio/write_faults.h"
#include "po/po_file.h"
#include "questwright/fixtures/quest_fixtures.h"
#include "questwright/quest_file.h"
#include "questwright/record_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace wright::cli {
namespace {

namespace fs = std::filesystem;
using questwright::fixtures::gameQuest;
using questwright::fixtures::questImage;
using questwright::fixtures::RecordBytes;
using testing::readBytes;
using testing::runWright;
using testing::TempDir;
using testing::writeBytes;

// Names whose byte order ("ALPHA", "Zeta", "beta") is not their alphabetical
// order; an empty record, a lone CR and a zero byte among the records.
const std::vector<RecordBytes> kAlpha{
    {1000, "Bonjour ch^ne.\xFD" "Suite \xFB\x0C fin.\xFE"},
    {1001, ""},
    {1002, "Ligne\rsans LF.\xFE"},
    {1003, std::string("z\0ro.\xFE", 6)},
    {1004, "Deux.\xFE"},
};

// The bytes and modification time of one file. The defaulted equality lets whole snapshots be
// compared, so a file rewritten with identical bytes still shows through its changed time.
struct FileState {
    std::string bytes;
    fs::file_time_type mtime;
    bool operator==(const FileState&) const = default;
};

// A quest folder, with every file's bytes and time taken before a command.
class QuestFolder {
public:
    // Three quest files whose names and suffixes differ in case, a text file, and a directory
    // named like a quest file. The export counts "3 quest files", so beta.qrc is taken while
    // NOTES.TXT and the directory SUB.QRC are passed over.
    QuestFolder() {
        put("ALPHA.QRC", questImage(kAlpha));
        put("Zeta.QRC", questImage(gameQuest(5, 3, 2000)));
        put("beta.qrc", questImage(gameQuest(9, 2, 3000)));
        put("NOTES.TXT", "Not a quest.\r\n");
        fs::create_directory(dir.file("SUB.QRC"));
    }

    // Public so a test can add a quest after construction, as the Russian test does with RUS.QRC;
    // a later put gets the same backdated time as the first files.
    void put(const std::string& name, const std::string& bytes) {
        writeBytes(dir.file(name), bytes);
        // An old time, so a file rewritten by mistake shows.
        fs::last_write_time(dir.file(name), fs::last_write_time(dir.file(name)) - std::chrono::hours(48));
    }

    // Takes only regular files at the top level, keyed by bare file name, so SUB.QRC is never
    // listed. A file that a command leaves behind adds a key, and that is what the tests' size
    // comparisons catch.
    std::map<std::string, FileState> snapshot() const {
        std::map<std::string, FileState> files;
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
            if (e.is_regular_file())
                files[e.path().filename().string()] = {readBytes(e.path().string()), e.last_write_time()};
        return files;
    }

    // Reads a quest file through the library rather than through the command, so tests can compare
    // record ids and data directly.
    questwright::RecordTable records(const std::string& name) const { return questwright::ReadQuestFile(dir.file(name)); }

    TempDir dir;
};

std::string path(const TempDir& dir) {
    return dir.path();
}

// Whether msgfmt --check accepts the file; its messages are kept beside it
// and shown when it does not.
::testing::AssertionResult msgfmtAccepts(const std::string& file) {
    // msgfmt's stderr goes to a side file named after the checked file, so a failure can show
    // msgfmt's own complaints. The single quotes keep a path with spaces as one shell word.
    const std::string log = file + ".msgfmt";
    const std::string command = "msgfmt --check -o /dev/null '" + file + "' 2>'" + log + "'";
    if (std::system(command.c_str()) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "msgfmt refuses " << file << ":\n" << readBytes(log);
}

// The PO string of a keyword as CAT tools write it: long texts opened by ""
// and wrapped after each "\n" and every few dozen bytes.
std::string poString(const std::string& keyword, const std::string& text) {
    // Backslash and double quote get a backslash, and newline, CR and tab become \n, \r and \t.
    // Every other byte, UTF-8 included, passes through unchanged.
    const auto escaped = [](const std::string& raw) {
        std::string out;
        for (const char c : raw) {
            if (c == '"' || c == '\\') out += '\\', out += c;
            else if (c == '\n') out += "\\n";
            else if (c == '\r') out += "\\r";
            else if (c == '\t') out += "\\t";
            else out += c;
        }
        return out;
    };
    // Starts with one empty piece. A newline is appended to the current piece and then opens a new
    // one, so each wrapped line ends with its \n as the tools write it.
    std::vector<std::string> pieces{""};
    for (const char c : text) {
        // Cut before an ASCII byte only, so no UTF-8 sequence is split.
        if (pieces.back().size() >= 40 && static_cast<unsigned char>(c) < 0x80) pieces.emplace_back();
        pieces.back() += c;
        if (c == '\n') pieces.emplace_back();
    }
    // A text ending in a newline leaves an empty last piece, which is dropped. For example "a\n"
    // gives {"a\n", ""} and then {"a\n"}, which is written on one line. An empty text keeps its
    // single empty piece and gives keyword "".
    if (pieces.back().empty() && pieces.size() > 1) pieces.pop_back();
    // One piece is written inline. Several are opened by an empty string and follow one per line.
    if (pieces.size() == 1) return keyword + " \"" + escaped(pieces[0]) + "\"\n";
    std::string out = keyword + " \"\"\n";
    for (const std::string& piece : pieces) out += "\"" + escaped(piece) + "\"\n";
    return out;
}

// A translated catalogue in the style of a CAT tool: a full header,
// translator comments, fuzzy entries with their previous source.
std::string catalogueText(const std::vector<po::Entry>& entries) {
    // A header like a translation tool's, with translator comment lines above the header entry and
    // the full set of header fields, so the import must read past all of it to the real entries.
    std::string text =
        "# French translation of the quests.\n"
        "# A translator <translator@example.org>, 2024.\n"
        "#\n"
        "msgid \"\"\n"
        "msgstr \"\"\n"
        "\"Project-Id-Version: *.QRC quest records\\n\"\n"
        "\"PO-Revision-Date: 2024-05-01 12:00+0200\\n\"\n"
        "\"Last-Translator: A translator <translator@example.org>\\n\"\n"
        "\"Language-Team: French\\n\"\n"
        "\"Language: fr\\n\"\n"
        "\"MIME-Version: 1.0\\n\"\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\"Content-Transfer-Encoding: 8bit\\n\"\n"
        "\"Plural-Forms: nplurals=2; plural=(n > 1);\\n\"\n"
        "\"X-Generator: Poedit 3.4\\n\"\n\n";
    for (const po::Entry& e : entries) {
        // Every translated entry carries a translator comment, which the import has to pass over.
        if (!e.translation.empty()) text += "# Checked against the game.\n";
        std::string comment = e.extractedComment;
        while (!comment.empty() && comment.back() == '\n') comment.pop_back();
        if (!comment.empty()) text += "#. " + comment + "\n";
        // A fuzzy entry also carries a previous-msgid line, which the import must read past along
        // with the flag.
        if (e.fuzzy) text += "#, fuzzy\n#| msgid \"An earlier source\"\n";
        text += poString("msgctxt", e.context) + poString("msgid", e.source) + poString("msgstr", e.translation);
        text += "\n";
    }
    return text;
}

// The template of the folder, as the export writes it.
std::vector<po::Entry> exportTemplate(const QuestFolder& folder, const TempDir& work,
                                      const std::string& letters = "french") {
    // Writes quests.pot in the work folder. These are EXPECT checks rather than ASSERT, since
    // gtest's ASSERT cannot be used in a function that returns a value.
    const std::string pot = work.file("quests.pot");
    const auto run = runWright({"quests", "export", path(folder.dir), "-o", pot, "--source-letters", letters});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(msgfmtAccepts(pot));
    return po::readCatalogue(pot);
}

// Returns a reference into the vector, so callers edit the entry in place. When no entry has the
// context it throws, which fails the calling test.
po::Entry& entryOf(std::vector<po::Entry>& entries, const std::string& context) {
    for (po::Entry& e : entries)
        if (e.context == context) return e;
    throw std::runtime_error("no entry " + context);
}

std::string writeCatalogue(const TempDir& work, const std::vector<po::Entry>& entries) {
    // Always the same quests.po in the work folder, so each call replaces the catalogue of the one
    // before.
    const std::string po = work.file("quests.po");
    writeBytes(po, catalogueText(entries));
    return po;
}

// A folder and its template with two records translated: ALPHA.QRC record 0
// (wrapped over several lines) and Zeta.QRC record 1, each keeping the tags
// and variables of its source.
struct Translated {
    // Declaration order matters: folder and work are built before the default initializer of
    // entries runs the export against them.
    QuestFolder folder;
    TempDir work;
    std::vector<po::Entry> entries = exportTemplate(folder, work);

    // Only these two entries get a translation; every other entry stays empty, and the import
    // counts those as untranslated.
    Translated() {
        entryOf(entries, "ALPHA.QRC record 0").translation = kAlphaText;
        entryOf(entries, "Zeta.QRC record 1").translation = kZetaText;
    }

    // Longer than the wrapping width, so catalogueText spreads it over several lines. It keeps the
    // <0xFD> with its following newline and the tagged argument of its source.
    static constexpr const char* kAlphaText =
        "Bonjour forêt, le chevalier traverse la plaine sans jamais s'arrêter.<0xFD>\n"
        "Suite <0xFB=$0C> très \"longue\" fin.<0xFE>";
    // The exact bytes the import must store for kAlphaText when the letters option is left as it
    // is.
    static inline const std::string kAlphaBytes =
        "Bonjour for^t, le chevalier traverse la plaine sans jamais s'arr^ter.\xFD"
        "Suite \xFB\x0C tr#s \"longue\" fin.\xFE";
    // The tag argument is written in decimal, so 236 becomes the single byte 0xEC. The _name1
    // variable stays as literal text.
    static constexpr const char* kZetaText = "Nouveau <0xFB=236> texte _name1.<0xFE>";
    static inline const std::string kZetaBytes = "Nouveau \xFB\xEC texte _name1.\xFE";
};

TEST(QuestsExport, TemplateHoldsEveryNonEmptyRecordInTheNotation) {
    struct Case {
        const char* letters;
        const char* alpha0;
    };
    // The two settings differ only in how the letter after "ch" is shown. In both, the byte after
    // 0xFB prints in decimal: 0x0C appears as 12.
    const Case cases[] = {
        {"french", "Bonjour chêne.<0xFD>\nSuite <0xFB=12> fin.<0xFE>"},
        {"none", "Bonjour ch^ne.<0xFD>\nSuite <0xFB=12> fin.<0xFE>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        QuestFolder folder;
        const auto before = folder.snapshot();
        TempDir work;
        const std::string pot = work.file("quests.pot");
        const auto run = runWright({"quests", "export", path(folder.dir), "-o", pot, "--source-letters", c.letters});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(msgfmtAccepts(pot));
        // Eight entries in all: ALPHA.QRC gives three, Zeta.QRC three and beta.qrc two. ALPHA's
        // empty record 1 is skipped without a word, while record 3, which holds a zero byte, is
        // reported on stderr.
        EXPECT_NE(run.out.find("8 records of 3 quest files"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("ALPHA.QRC record 3 left out"), std::string::npos) << run.err;

        const std::vector<po::Entry> entries = po::readCatalogue(pot);
        std::vector<std::string> contexts;
        for (const po::Entry& e : entries) contexts.push_back(e.context);
        // The files come in byte order, where 'A' < 'Z' < 'b'. Each context names the record's
        // position in its file, not its id: ALPHA's id 1000 is record 0.
        EXPECT_EQ(contexts, (std::vector<std::string>{"ALPHA.QRC record 0", "ALPHA.QRC record 2",
                                                      "ALPHA.QRC record 4", "Zeta.QRC record 0", "Zeta.QRC record 1",
                                                      "Zeta.QRC record 2", "beta.qrc record 0", "beta.qrc record 1"}));
        ASSERT_EQ(entries.size(), 8u);
        EXPECT_EQ(entries[0].source, c.alpha0);
        // The comment gives the record's id and the 10000-byte limit, the same limit the import
        // enforces on translations.
        EXPECT_EQ(entries[0].extractedComment, "Record id 1000; at most 10000 bytes.\n");
        EXPECT_EQ(entries[1].source, "Ligne\rsans LF.<0xFE>");
        EXPECT_EQ(entries[2].source, "Deux.<0xFE>");
        // The generated records come back to their bytes through the notation.
        const wright::FrenchLetters french =
            std::string(c.letters) == "french" ? wright::FrenchLetters::Replace : wright::FrenchLetters::Keep;
        const questwright::RecordTable zeta = folder.records("Zeta.QRC");
        for (std::size_t k = 0; k < 3; ++k) {
            // The UTF-8 source is first encoded to Windows-1252 bytes. ParseRecordText on those
            // bytes must then rebuild each of the three Zeta records exactly.
            const Encoded typed = fromUtf8(entries[3 + k].source, CodePage::Windows1252);
            ASSERT_TRUE(typed.ok());
            EXPECT_EQ(questwright::ParseRecordText(typed.bytes, french), zeta[k].data) << "Zeta record " << k;
        }
        // The export only reads the folder: every file's bytes and time must match the snapshot
        // taken before it.
        EXPECT_EQ(folder.snapshot(), before);
    }
}

TEST(QuestsExport, RefusesAFolderWithoutQuestsOrWithDamagedOnes) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> expected;
    };
    using questwright::fixtures::rawQuestImage;
    // Each case must fail with status 1, name every bad file and never the good one, and leave no
    // template. In the damaged case two of the three files are bad, hence "2 quest files".
    const Case cases[] = {
        {"no quests", {{"NOTES.TXT", "text"}}, {"no *.QRC files in"}},
        {"damaged",
         {{"GOOD.QRC", questImage(gameQuest(1, 2))},
          {"PAST.QRC", rawQuestImage(6, {{1, 100}}, "abc")},
          {"SHORT.QRC", std::string("\x01", 1)}},
         {"2 quest files cannot be read", "PAST.QRC: ", "SHORT.QRC: ", "no template written"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir, work;
        for (const auto& [name, bytes] : c.files) writeBytes(dir.file(name), bytes);
        const std::string pot = work.file("quests.pot");
        const auto run = runWright({"quests", "export", dir.path(), "-o", pot});
        EXPECT_EQ(run.status, 1);
        for (const std::string& text : c.expected) EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("GOOD.QRC"), std::string::npos) << run.err;
        // A template is written only when every quest file reads, so a half-good folder leaves no
        // output file at all.
        EXPECT_FALSE(fs::exists(pot));
    }
    TempDir work;
    // A folder path that does not exist gets its own message and the same status 1.
    const auto run = runWright({"quests", "export", work.file("missing"), "-o", work.file("quests.pot")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot read the folder"), std::string::npos) << run.err;
}

TEST(QuestsCommand, AFileOfNoRecordOrOfNoQuestsLengthIsADamagedQuest) {
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t length;  // made this long, sparse, when not 0
        std::string reason;
    };
    // The three files are: two zero bytes in front of text, a header of 5 bytes (under one 6-byte
    // entry), and a valid one-record image enlarged with resize_file to 4 GiB, 4 << 30 =
    // 4294967296 bytes.
    const Case cases[] = {
        {"header 0", std::string("\0\0important text", 16), 0,
         "Z.QRC: its header gives an index of 0 bytes, less than one 6-byte entry: the file holds no record"},
        {"header 5", questwright::fixtures::rawQuestImage(5, {}, "important text"), 0,
         "Z.QRC: its header gives an index of 5 bytes"},
        {"sparse 4 GB", questImage({{1, "x"}}), std::uint64_t{4} << 30,
         "Z.QRC: the file is 4294967296 bytes long, more than a quest file can be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Z.QRC is added to a folder whose catalogue is already translated, so the import has real
        // changes for other files, and still must write none of them.
        Translated t;
        const std::string po = writeCatalogue(t.work, t.entries);
        const auto before = t.folder.snapshot();
        const std::string z = t.folder.dir.file("Z.QRC");
        writeBytes(z, c.bytes);
        // resize_file extends the file without writing the new bytes, which keeps the 4 GiB case
        // cheap on file systems that keep holes.
        if (c.length) fs::resize_file(z, c.length);
        // The time is taken after Z.QRC is written, so the check below shows whether either
        // command touched it.
        const auto zTime = fs::last_write_time(z);

        const std::string pot = t.work.file("again.pot");
        const auto exported = runWright({"quests", "export", path(t.folder.dir), "-o", pot});
        EXPECT_EQ(exported.status, 1);
        // The export reports the count and the reason for Z.QRC alone, since the other three
        // quests are intact.
        EXPECT_NE(exported.err.find("1 quest file cannot be read or are damaged, no template written"),
                  std::string::npos)
            << exported.err;
        EXPECT_NE(exported.err.find(c.reason), std::string::npos) << exported.err;
        EXPECT_FALSE(fs::exists(pot));

        const auto imported = runWright({"quests", "import", path(t.folder.dir), po});
        EXPECT_EQ(imported.status, 1);
        EXPECT_NE(imported.err.find(c.reason), std::string::npos) << imported.err;
        EXPECT_NE(imported.err.find("nothing written"), std::string::npos) << imported.err;
        // Size and time show that Z.QRC was neither truncated nor rewritten. Its bytes are
        // compared only in the cases small enough to read.
        EXPECT_EQ(fs::file_size(z), c.length ? c.length : c.bytes.size());
        EXPECT_EQ(fs::last_write_time(z), zTime);
        if (!c.length) {
            EXPECT_EQ(readBytes(z), c.bytes);
        }
        fs::remove(z);  // the others as they were; a sparse file is not read whole
        // With Z.QRC removed, the snapshot must equal the one taken before Z.QRC existed: neither
        // command changed or left anything.
        EXPECT_EQ(t.folder.snapshot(), before);
    }
}

TEST(QuestsImport, WritesExactlyTheTranslatedRecordsAndAgainTheSameBytes) {
    Translated t;
    // A fuzzy translation is left. One that is the record as it stands keeps
    // the record's bytes, though this one's lone CR would not parse back.
    po::Entry& fuzzy = entryOf(t.entries, "Zeta.QRC record 2");
    fuzzy.translation = "Flou.<0xFE>";
    fuzzy.fuzzy = true;
    po::Entry& same = entryOf(t.entries, "ALPHA.QRC record 2");
    // A translation equal to its source counts as already translated and is not written, so the
    // lone CR never has to go through the notation.
    same.translation = same.source;
    const std::string po = writeCatalogue(t.work, t.entries);

    const auto before = t.folder.snapshot();
    // Records read before the import give the expected tables: only ALPHA position 0 and Zeta
    // position 1 may change.
    const questwright::RecordTable alpha = t.folder.records("ALPHA.QRC");
    const questwright::RecordTable zeta = t.folder.records("Zeta.QRC");
    const auto run = runWright({"quests", "import", path(t.folder.dir), po});
    ASSERT_EQ(run.status, 0) << run.err;
    // The counts add up to the eight template entries: 2 written (ALPHA 0 and Zeta 1), 1 already
    // translated (ALPHA 2), 4 untranslated and 1 fuzzy.
    EXPECT_EQ(run.out, path(t.folder.dir) +
                           ": 2 records written, 1 already translated, 4 untranslated left as they were, 1 fuzzy "
                           "left as it was.\n");

    questwright::RecordTable expectedAlpha = alpha;
    expectedAlpha[0].data = Translated::kAlphaBytes;
    questwright::RecordTable expectedZeta = zeta;
    expectedZeta[1].data = Translated::kZetaBytes;
    // Compares length, then id and data at each position, so a record moved, added or dropped also
    // fails.
    const auto sameRecords = [](const questwright::RecordTable& a, const questwright::RecordTable& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (a[k].id != b[k].id || a[k].data != b[k].data) return false;
        return true;
    };
    EXPECT_TRUE(sameRecords(t.folder.records("ALPHA.QRC"), expectedAlpha));
    EXPECT_TRUE(sameRecords(t.folder.records("Zeta.QRC"), expectedZeta));
    auto after = t.folder.snapshot();
    // Only beta.qrc and NOTES.TXT are compared by bytes and time, since ALPHA.QRC and Zeta.QRC
    // were meant to be rewritten.
    for (const char* untouched : {"beta.qrc", "NOTES.TXT"})
        EXPECT_EQ(after[untouched], before.at(untouched)) << untouched;
    // Equal file counts show the import left no temporary or extra file in the folder.
    EXPECT_EQ(after.size(), before.size());

    // Again: the sources are stale now, but the files hold the translations.
    const auto again = runWright({"quests", "import", path(t.folder.dir), po});
    ASSERT_EQ(again.status, 0) << again.err;
    // The catalogue's sources no longer match the rewritten records. The two written records and
    // the one equal to its source now count as three already translated, and nothing is rewritten:
    // bytes and times match.
    EXPECT_NE(again.out.find("0 records written, 3 already translated"), std::string::npos) << again.out;
    EXPECT_EQ(t.folder.snapshot(), after);
}

TEST(QuestsImport, TheUntranslatedTemplateAndADryRunWriteNothing) {
    Translated t;
    const auto before = t.folder.snapshot();

    // The template from the export has every translation empty, so all eight count as untranslated
    // and nothing changes.
    const auto untranslated = runWright({"quests", "import", path(t.folder.dir), t.work.file("quests.pot")});
    ASSERT_EQ(untranslated.status, 0) << untranslated.err;
    EXPECT_NE(untranslated.out.find("0 records written, 0 already translated, 8 untranslated"), std::string::npos)
        << untranslated.out;
    EXPECT_EQ(t.folder.snapshot(), before);

    const std::string po = writeCatalogue(t.work, t.entries);
    // The dry run reports what it would write, here the two translations, and must leave bytes and
    // times as they were.
    const auto dry = runWright({"quests", "import", path(t.folder.dir), po, "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("dry run, nothing written: 2 records would be written"), std::string::npos) << dry.out;
    EXPECT_EQ(t.folder.snapshot(), before);
}

// One bad entry. source, when set, replaces the entry's msgid, for a context the template lacks or
// a stale source.
struct ProblemCase {
    const char* name;
    const char* context;
    std::string translation;
    std::optional<std::string> source;  // the entry's msgid, when not the template's
    const char* reason;
};

void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

class QuestsProblem : public ::testing::TestWithParam<ProblemCase> {};

// Builds a catalogue in which only the entry for c.context is bad, so exactly one problem is
// reported with that context as its prefix.
TEST_P(QuestsProblem, IsRefusedWithItsContextAndNothingWritten) {
    const ProblemCase& c = GetParam();
    Translated t;
    const auto before = t.folder.snapshot();
    po::Entry bad;
    bad.context = c.context;
    // When the template has no entry for the context, bad stays default-built with only its
    // context set.
    for (const po::Entry& e : t.entries)
        if (e.context == c.context) bad = e;
    if (c.source) bad.source = *c.source;
    bad.translation = c.translation;
    std::vector<po::Entry> entries;
    // The template's own entry for the context is dropped, so the context appears only once in the
    // catalogue.
    for (const po::Entry& e : t.entries)
        if (e.context != c.context) entries.push_back(e);
    entries.push_back(bad);
    const std::string po = writeCatalogue(t.work, entries);

    const auto run = runWright({"quests", "import", path(t.folder.dir), po});
    EXPECT_EQ(run.status, 1);
    // The import checks the whole catalogue before writing, and one bad entry stops every write,
    // including ALPHA.QRC record 0 and Zeta.QRC record 1.
    EXPECT_NE(run.err.find("nothing was written (1 problem)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(std::string(c.context) + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(t.folder.snapshot(), before);
}

// ALPHA positions 1 and 3 are missing from the template, the empty record and the one with a zero
// byte, so those cases give a source of their own. 10001 bytes is one past the limit, and Cyrillic
// text fails under the default french letters.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuestsProblem,
    ::testing::Values(
        ProblemCase{"UnclosedTag", "ALPHA.QRC record 0", "Texte <0xFB=12 sans fin", {}, "has no closing \">\""},
        ProblemCase{"ArgumentNotAnInteger", "ALPHA.QRC record 0", "Texte <0xFB=douze> fin", {},
                    "'douze' is not a valid integer value"},
        ProblemCase{"MoreThanTenThousandBytes", "ALPHA.QRC record 4", std::string(10001, 'a'), {},
                    "more than 10000 bytes"},
        ProblemCase{"OutsideTheAlphabet", "ALPHA.QRC record 4", "Привет.<0xFE>", {},
                    "U+041F 'П' at character 1 is not in the game's alphabet with --letters french"},
        ProblemCase{"AQuestFileTheFolderLacks", "GHOST.QRC record 0", "Fantôme.<0xFE>", "Ghost.<0xFE>",
                    "this context matches nothing in"},
        ProblemCase{"AnEmptyRecord", "ALPHA.QRC record 1", "Vide.<0xFE>", "Empty.<0xFE>",
                    "this context matches nothing in"},
        ProblemCase{"ARecordWithAZeroByte", "ALPHA.QRC record 3", "Zéro.<0xFE>", "z", "holds a zero byte"},
        ProblemCase{"StaleSource", "ALPHA.QRC record 4", "Trois.<0xFE>", "Three.<0xFE>",
                    "no longer matches the record"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuestsImport, AReadOnlyQuestOrFolderAmongTheChangesStopsEveryWrite) {
    // Read permission alone for everyone: the file can be read but not replaced.
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    struct Case {
        const char* name;
        // A plain function pointer, which the captureless lambdas below convert to.
        std::string (*target)(const QuestFolder&);
        fs::perms perms;
        const char* expected;
    };
    const Case cases[] = {
        {"file", [](const QuestFolder& f) { return f.dir.file("Zeta.QRC"); }, readOnly,
         "Zeta.QRC: the file is read-only"},
        {"folder", [](const QuestFolder& f) { return f.dir.path(); }, readOnly | fs::perms::owner_exec,
         "ALPHA.QRC: its folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Translated t;
        const std::string po = writeCatalogue(t.work, t.entries);
        const auto before = t.folder.snapshot();
        const std::string target = c.target(t.folder);
        const fs::perms was = fs::status(target).permissions();
        // The permissions are restored right after the run, so the snapshot can read the folder
        // and TempDir can remove it.
        fs::permissions(target, c.perms);
        const auto run = runWright({"quests", "import", path(t.folder.dir), po});
        fs::permissions(target, was);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
        EXPECT_EQ(t.folder.snapshot(), before);
    }

    // A read-only quest that receives nothing does not stand in the way.
    Translated t;
    const std::string po = writeCatalogue(t.work, t.entries);
    // beta.qrc gets no translation from this catalogue, and its being read-only does not fail the
    // import of the others.
    fs::permissions(t.folder.dir.file("beta.qrc"), readOnly);
    const auto run = runWright({"quests", "import", path(t.folder.dir), po});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(t.folder.records("Zeta.QRC")[1].data, Translated::kZetaBytes);
}

class QuestsImportFaults : public ::testing::Test {
protected:
    // Disarms the write-fault hook after every test, so a test that stops early at an ASSERT
    // cannot leave it armed for the next.
    void TearDown() override { WriteFaults::disarm(); }
};

// The quests an import changes: ALPHA.QRC, Zeta.QRC and beta.qrc, written in that order.
const std::vector<std::string> kChangedInOrder{"ALPHA.QRC", "Zeta.QRC", "beta.qrc"};

// The translations keep their sources' tags, as an import requires.
std::string translateThree(Translated& t) {
    // A third translation, so the import changes three files as one set. beta's source is kept
    // after the added text, so its tags survive.
    po::Entry& beta = entryOf(t.entries, "beta.qrc record 1");
    beta.translation = "Autre. " + beta.source;
    return writeCatalogue(t.work, t.entries);
}

// "old" or "new" when every changed quest is so, "mixed" otherwise.
std::string setState(const std::map<std::string, FileState>& now, const std::map<std::string, FileState>& before,
                     const std::map<std::string, FileState>& translated) {
    std::set<std::string> states;
    for (const std::string& name : kChangedInOrder) {
        const std::string& bytes = now.at(name).bytes;
        // Each changed file is "new" when its bytes equal the translated run's, "old" when they
        // equal the bytes before, and "torn" otherwise.
        states.insert(bytes == translated.at(name).bytes ? "new" : bytes == before.at(name).bytes ? "old" : "torn");
    }
    // Two or more states give "mixed"; all three files torn gives "torn", which neither test
    // accepts.
    return states.size() == 1 ? *states.begin() : "mixed";
}

// What the next run over the folder (an export) finds and finishes.
std::string nextRun(const Translated& t) {
    // Any later export is expected to finish a set write left half done; its stderr carries that
    // report.
    const auto run = runWright({"quests", "export", path(t.folder.dir), "-o", t.work.file("next.pot")});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.err;
}

TEST_F(QuestsImportFaults, AFailureAtAnyStepLeavesTheQuestsOldOrNewAsASetOnceTheNextRunIsDone) {
    std::map<std::string, FileState> translated;
    int steps = 0;
    {
        // A run without faults counts the write-side calls made through WriteFaults and keeps the
        // resulting folder as the "new" state.
        Translated probe;
        const std::string po = translateThree(probe);
        WriteFaults::disarm();
        ASSERT_EQ(runWright({"quests", "import", path(probe.folder.dir), po}).status, 0);
        steps = WriteFaults::calls();
        translated = probe.folder.snapshot();
    }
    // More steps than changed files, so the loop below can fail calls between the renames as well
    // as before and after them.
    ASSERT_GT(steps, 3);
    int stoppedPartWay = 0;
    for (int n = 1; n <= steps; ++n) {
        SCOPED_TRACE("step " + std::to_string(n));
        Translated t;
        const std::string po = translateThree(t);
        const auto before = t.folder.snapshot();
        // Fails exactly the n-th write-side call with ENOSPC, n going from 1 through the probe's
        // count.
        WriteFaults::failAt(n, ENOSPC);
        const auto run = runWright({"quests", "import", path(t.folder.dir), po});
        WriteFaults::disarm();
        // 0: the failing step was the last sync, of the record's removal,
        // after every quest was in place and on the disk; 3: the folder's
        // sync after the renames failed.
        ASSERT_TRUE(run.status == 1 || run.status == 3 || run.status == 0) << run.status;
        // Every nonzero exit must report the ENOSPC message.
        if (run.status != 0) {
            EXPECT_NE(run.err.find(std::strerror(ENOSPC)), std::string::npos) << run.err;
        }
        // "the import stopped" marks a failure after part of the set is in place, which must exit
        // 3.
        const bool partWay = run.err.find("the import stopped") != std::string::npos;
        if (partWay) {
            EXPECT_EQ(run.status, 3) << "part of the set is written: not 'nothing written'";
            ++stoppedPartWay;
            // The quests in place come first, in order; the others wait beside them.
            const auto now = t.folder.snapshot();
            std::vector<std::string> written, waiting;
            // The files in place must be a prefix of kChangedInOrder: ALPHA.QRC alone, or
            // ALPHA.QRC and Zeta.QRC, but never Zeta.QRC without ALPHA.QRC.
            for (const std::string& name : kChangedInOrder)
                (now.at(name).bytes == translated.at(name).bytes ? written : waiting).push_back(name);
            EXPECT_TRUE(std::equal(written.begin(), written.end(), kChangedInOrder.begin()));
            const auto list = [](const std::vector<std::string>& names) {
                std::string joined;
                for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
                return joined;
            };
            // stderr lists the files in place and the ones waiting beside them, joined with ", ".
            EXPECT_NE(run.err.find("written: " + list(written) + "\n"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("not yet in place (written beside them; the next run over the folder puts them "
                                   "in place): " + list(waiting)),
                      std::string::npos)
                << run.err;
        } else if (run.status == 1) {
            // Status 1 without "the import stopped" is a refusal before any rename, and the folder
            // must be exactly as before.
            EXPECT_EQ(t.folder.snapshot(), before) << "a refused import changed or left something";
        }

        const std::string said = nextRun(t);
        if (partWay) {
            EXPECT_NE(said.find("the interrupted write of a set of 3 files was finished"), std::string::npos) << said;
        }
        const auto after = t.folder.snapshot();
        EXPECT_EQ(after.size(), before.size()) << "something of the import outlived the next run";
        // After the next run only a clean refusal ends old. Status 3 and status 0 must both end
        // with the whole set new.
        EXPECT_EQ(setState(after, before, translated), run.status == 1 && !partWay ? "old" : "new");
    }
    // At least one fault must fall between two renames, or the part-way branch above was never
    // exercised.
    EXPECT_GT(stoppedPartWay, 0) << "no step failed between two renames";
}

TEST_F(QuestsImportFaults, AnImportKilledAtAnyStepLeavesTheQuestsOldOrNewAsASetOnceTheNextRunIsDone) {
    std::map<std::string, FileState> translated;
    {
        Translated probe;
        const std::string po = translateThree(probe);
        ASSERT_EQ(runWright({"quests", "import", path(probe.folder.dir), po}).status, 0);
        translated = probe.folder.snapshot();
    }
    int mixedWhenKilled = 0, finishedByTheNextRun = 0;
    // Kills the import after n write-side calls, with n counting up from 0, until it runs to its
    // end. The bound of 200 stops a run that never ends.
    for (int n = 0;; ++n) {
        SCOPED_TRACE("killed after write-side call " + std::to_string(n));
        ASSERT_LT(n, 200) << "the import never ran to its end";
        Translated t;
        const std::string po = translateThree(t);
        const auto before = t.folder.snapshot();
        const testing::ChildEnd end = testing::runCrashingAfter(
            n, [&] { return runWright({"quests", "import", path(t.folder.dir), po}).status == 0; });
        ASSERT_NE(end, testing::ChildEnd::Failed);
        // Counts kills that left the set mixed, the only ones that give the next run something to
        // finish.
        if (setState(t.folder.snapshot(), before, translated) == "mixed") ++mixedWhenKilled;

        const std::string said = nextRun(t);
        if (said.find("the interrupted write of a set of 3 files was finished") != std::string::npos)
            ++finishedByTheNextRun;
        const auto after = t.folder.snapshot();
        EXPECT_EQ(after.size(), before.size()) << "something of the import outlived the next run";
        const std::string state = setState(after, before, translated);
        EXPECT_TRUE(state == "old" || state == "new") << state;
        // Completed means the import ended without being killed. That last iteration must leave
        // the set new, and it ends the loop.
        if (end == testing::ChildEnd::Completed) {
            EXPECT_EQ(state, "new");
            break;
        }
    }
    EXPECT_GT(mixedWhenKilled, 0) << "no kill fell between two renames";
    EXPECT_GT(finishedByTheNextRun, 0);
}

TEST(QuestsImport, RussianLettersRoundTripStoresGameCodes) {
    QuestFolder folder;
    // Added after construction, so the folder now holds four quest files.
    folder.put("RUS.QRC", questImage({{1, "Ghbdtn %pcn _name1.\xFD" "Lheu.\xFE"}, {2, "Ntcn.\xFE"}}));
    TempDir work;
    std::vector<po::Entry> entries = exportTemplate(folder, work, "russian");
    po::Entry& greeting = entryOf(entries, "RUS.QRC record 0");
    // Variables after "%" and "_" and the tags stay as they are.
    EXPECT_EQ(greeting.source, "Привет %pcn _name1.<0xFD>\nДруг.<0xFE>");
    // The translation joins the two lines and leaves only the closing tag on the second, so
    // RUS.QRC position 0 is rewritten and position 1 keeps its bytes.
    greeting.translation = "Друг, привет %pcn _name1.<0xFD>\n<0xFE>";
    const auto before = folder.snapshot();

    // Both letter options are russian, the same rule the export used for the sources.
    const auto run = runWright({"quests", "import", path(folder.dir), writeCatalogue(work, entries), "--letters",
                                "russian", "--source-letters", "russian"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("1 record written"), std::string::npos) << run.out;
    const questwright::RecordTable rus = folder.records("RUS.QRC");
    ASSERT_EQ(rus.size(), 2u);
    EXPECT_EQ(rus[0].data, "Lheu, ghbdtn %pcn _name1.\xFD\xFE");
    EXPECT_EQ(rus[1].data, "Ntcn.\xFE");
    auto after = folder.snapshot();
    // The quests that got no translation keep their bytes and times.
    for (const char* name : {"ALPHA.QRC", "Zeta.QRC", "beta.qrc"}) EXPECT_EQ(after[name], before.at(name)) << name;
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;  // "DIR" and "PO" stand for a folder and a catalogue
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class QuestsUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(QuestsUsage, AMistakeExitsTwoAndWritesNothing) {
    TempDir work;
    const std::string po = work.file("quests.po");
    std::vector<std::string> args = GetParam().args;
    // DIR and PO become the work folder and a file in it; every other word passes through
    // unchanged.
    for (std::string& arg : args) arg = arg == "DIR" ? work.path() : arg == "PO" ? po : arg;
    const auto run = runWright(args);
    // A usage mistake exits 2 with a hint to the help. The catalogue path must not appear, even in
    // the cases that name it with -o.
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("Try 'wright quests --help'"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(po));
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, QuestsUsage,
    ::testing::Values(UsageCase{"NoAction", {"quests"}}, UsageCase{"UnknownAction", {"quests", "translate", "DIR"}},
                      UsageCase{"ExportWithoutFolder", {"quests", "export"}},
                      UsageCase{"ExportWithoutOutput", {"quests", "export", "DIR"}},
                      UsageCase{"ExportWithAnExtraArgument", {"quests", "export", "DIR", "extra", "-o", "PO"}},
                      UsageCase{"UnknownLetters", {"quests", "export", "DIR", "-o", "PO", "--letters", "greek"}},
                      UsageCase{"ExportDryRun", {"quests", "export", "DIR", "-o", "PO", "--dry-run"}},
                      UsageCase{"ImportWithoutCatalogue", {"quests", "import", "DIR"}},
                      UsageCase{"ImportWithOutput", {"quests", "import", "DIR", "PO", "-o", "PO"}},
                      UsageCase{"UnknownOption", {"quests", "import", "DIR", "PO", "--bogus"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuestsCommand, HelpNamesTheImport) {
    // Help exits 0 and its usage text names the import form with a folder and a .po file.
    const auto help = runWright({"quests", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("wright quests import DIR FILE.po"), std::string::npos);
}

}  // namespace
}  // namespace wright::cli

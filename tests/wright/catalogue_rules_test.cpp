// What every import and export of a catalogue shares, through the real
// commands on one set of game files built in code: entries that match
// nothing, catalogues of another kind or in another charset, and what a
// template carries for translation tools.

#include "tests/support/installed_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/wright/run_wright.h"

#include "arcwright/fixtures/archive_fixtures.h"
#include "arcwright/monster_names.h"
#include "po/po_file.h"
#include "questwright/fixtures/quest_fixtures.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace wright::cli {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::runWright;
using testing::TempDir;
using testing::toolInstalled;
using testing::writeBytes;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// What the game's files hold, in the game's own codes: a map archive with
// names in region 2 (a dungeon at location 2), a monster archive, and a
// folder of two quests whose records hold tags. A test changes a field here
// to build the files an import should leave.
struct GameContent {
    std::vector<std::string> region2{"Sentinel", "Oakford", "Crypt of Ash"};
    std::vector<std::string> monsters{"Rat", "Goblin", "Wolf"};
    std::string hello = "Hello.\xFE";  // QUEST001.QRC record 0
};

class GameFiles {
public:
    explicit GameFiles(const GameContent& content = {}) {
        std::vector<arcwright::fixtures::RegionContent> regions(3);
        regions[2] = arcwright::fixtures::regionOf(content.region2, {2});
        arcwright::fixtures::writeMapsArchive(maps(), regions);
        arcwright::fixtures::writeMonsterArchive(monsters(), content.monsters, arcwright::kMonsterMinimumSize + 100);
        fs::create_directory(quests());
        const std::vector<questwright::fixtures::RecordBytes> first{{1000, content.hello},
                                                                    {1001, "Bye.\xFCGo \xFB\x0C.\xFE"}};
        questwright::fixtures::writeFile(quests() + "/QUEST001.QRC", questwright::fixtures::questImage(first));
        questwright::fixtures::writeFile(quests() + "/QUEST002.QRC", questwright::fixtures::questImage({{2000, "Two.\xFE"}}));
    }

    std::string maps() const { return dir.file("MAPS.BSA"); }
    std::string monsters() const { return dir.file("MONSTER.BSA"); }
    std::string quests() const { return dir.file("QUESTS"); }

    // Every game file's bytes by its place in the folder, to show that a
    // refusal wrote nothing, or what an import wrote.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file() && e.path().extension() != ".po" && e.path().extension() != ".pot")
                files[fs::relative(e.path(), dir.path()).string()] = readBytes(e.path().string());
        return files;
    }

    // The target a command imports into.
    std::string target(const std::string& command) const {
        return command == "maps" ? maps() : command == "monsters" ? monsters() : quests();
    }

    TempDir dir;
};

// The files whose bytes differ between two snapshots (a map archive is too
// large to print).
std::vector<std::string> differing(const std::map<std::string, std::string>& a,
                                   const std::map<std::string, std::string>& b) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : a)
        if (!b.count(name) || b.at(name) != bytes) names.push_back(name);
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) names.push_back(name);
    return names;
}

struct PoEntry {
    std::string context, source, translation;
    bool fuzzy = false;
};

// A catalogue as bytes: a header declaring `charset`, then the entries, whose
// strings are already in that charset.
std::string catalogue(const std::string& charset, const std::vector<PoEntry>& entries) {
    std::string text = "msgid \"\"\nmsgstr \"\"\n\"Language: fr\\n\"\n\"MIME-Version: 1.0\\n\"\n"
                       "\"Content-Type: text/plain; charset=" +
                       charset + "\\n\"\n\"Content-Transfer-Encoding: 8bit\\n\"\n\n";
    for (const PoEntry& e : entries) {
        if (e.fuzzy) text += "#, fuzzy\n";
        text += "msgctxt \"" + e.context + "\"\nmsgid \"" + e.source + "\"\nmsgstr \"" + e.translation + "\"\n\n";
    }
    return text;
}

const PoEntry kSentinel{"region 2 (Glenpoint Foothills), location 0", "Sentinel", "Sentinelle"};
const PoEntry kGoblin{"monster 1", "Goblin", "Gobelin"};
const PoEntry kHello{"QUEST001.QRC record 0", "Hello.<0xFE>", "Salut.<0xFE>"};

// A row's name in the test's name, and in its messages.
template <class Case>
std::string rowName(const ::testing::TestParamInfo<Case>& info) {
    return std::string(info.param.name);
}

// Untranslated and fuzzy entries that match nothing write nothing: a warning,
// one line for each file or region, and the import goes on; a translated one
// still refuses the import.
struct LeftoverCase {
    const char* name;
    std::string command;
    std::vector<PoEntry> entries;
    int status;
    std::vector<std::string> errLines;  // each must appear, and no other line
    std::string out;
};

void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.name; }

class CatalogueLeftovers : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(CatalogueLeftovers, UntranslatedOnesAreWarnedAboutAndTranslatedOnesRefuse) {
    const LeftoverCase& c = GetParam();
    GameFiles game;
    const std::string po = game.dir.file("fr.po");
    writeBytes(po, catalogue("UTF-8", c.entries));
    const auto before = game.snapshot();
    const auto run = runWright({c.command, "import", game.target(c.command), po});
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const std::string& line : c.errLines) EXPECT_TRUE(contains(run.err, line)) << run.err;
    EXPECT_EQ(lineCount(run.err), c.errLines.size()) << run.err;
    for (const std::string& line : c.errLines)
        if (contains(line, "untranslated")) {
            EXPECT_TRUE(contains(run.err, po + ": warning: " + line)) << run.err;
        }
    if (c.status == 0) {
        EXPECT_TRUE(contains(run.out, c.out)) << run.out;
    } else {
        EXPECT_EQ(differing(game.snapshot(), before), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogueLeftovers,
    ::testing::Values(
        LeftoverCase{"AQuestFileTheCopyLacks",
                     "quests",
                     {kHello, {"QUEST009.QRC record 0", "Nine.", ""}, {"QUEST009.QRC record 4", "Four.", ""}},
                     0,
                     {"2 untranslated entries of QUEST009.QRC match nothing in "},
                     "1 record written"},
        LeftoverCase{"FuzzyOnesCountAsUntranslatedOneLinePerFile",
                     "quests",
                     {kHello, {"QUEST009.QRC record 0", "Nine.", "Neuf.", true}, {"QUEST010.QRC record 0", "Ten.", ""}},
                     0,
                     {"1 untranslated entry of QUEST009.QRC matches nothing in ",
                      "1 untranslated entry of QUEST010.QRC matches nothing in "},
                     "1 record written"},
        LeftoverCase{"ATranslatedEntryOfAMissingQuestFile",
                     "quests",
                     {kHello, {"QUEST009.QRC record 0", "Nine.", "Neuf."}, {"QUEST009.QRC record 1", "Nine.", ""}},
                     1,
                     {"1 untranslated entry of QUEST009.QRC matches nothing in ",
                      "import refused, nothing was written (1 problem)",
                      "QUEST009.QRC record 0: this context matches nothing in "},
                     ""},
        LeftoverCase{"ALocationTheRegionLacks",
                     "maps",
                     {kSentinel, {"region 2 (Glenpoint Foothills), location 40", "Far", ""}},
                     0,
                     {"1 untranslated entry of region 2 (Glenpoint Foothills) matches nothing in "},
                     "1 name written"},
        LeftoverCase{"ATranslatedLocationTheRegionLacks",
                     "maps",
                     {kSentinel, {"region 2 (Glenpoint Foothills), location 40", "Far", "Loin"}},
                     1,
                     {"import refused, nothing was written (1 problem)",
                      "region 2 (Glenpoint Foothills), location 40: this context matches nothing in "},
                     ""},
        LeftoverCase{"AMonsterBeyondTheArchivesNames",
                     "monsters",
                     {kGoblin, {"monster 60", "Ghost", ""}},
                     0,
                     {"1 untranslated entry of MONSTER.BSA matches nothing in "},
                     "1 name written"}),
    rowName<LeftoverCase>);

// A catalogue of another kind of file is refused by its contexts in one
// line, which names the command it belongs to when it is one of ours.
const std::vector<PoEntry> kMonsterEntries{kGoblin, {"monster 2", "Wolf", "Loup"}, {"monster 0", "Rat", ""}};
const std::vector<PoEntry> kMapEntries{kSentinel, {"region 2 (Glenpoint Foothills), location 1", "Oakford", ""}};
const std::vector<PoEntry> kQuestEntries{kHello, {"QUEST002.QRC record 0", "Two.<0xFE>", ""}};

struct KindCase {
    const char* name;
    std::string command;
    std::vector<PoEntry> entries;
    std::string says;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class CatalogueKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(CatalogueKinds, ACatalogueOfAnotherKindIsRefusedInOneLine) {
    const KindCase& c = GetParam();
    GameFiles game;
    const std::string po = game.dir.file("other.po");
    writeBytes(po, catalogue("UTF-8", c.entries));
    const auto before = game.snapshot();
    const auto run = runWright({c.command, "import", game.target(c.command), po});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "wright " + c.command + ": " + po + ": import refused, nothing was written: "))
        << run.err;
    EXPECT_TRUE(contains(run.err, c.says)) << run.err;
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_EQ(differing(game.snapshot(), before), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogueKinds,
    ::testing::Values(
        KindCase{"MonsterNamesGivenToMaps", "maps", kMonsterEntries,
                 "not a catalogue of MAPS.BSA location names: its contexts (\"monster 1\"...) are those of MONSTER.BSA "
                 "monster names; import it with 'wright monsters import'."},
        KindCase{"LocationNamesGivenToMonsters", "monsters", kMapEntries,
                 "are those of MAPS.BSA location names; import it with 'wright maps import'."},
        KindCase{"MonsterNamesGivenToQuests", "quests", kMonsterEntries,
                 "not a catalogue of quest records: its contexts (\"monster 1\"...) are those of MONSTER.BSA"},
        KindCase{"QuestRecordsGivenToMaps", "maps", kQuestEntries,
                 "are those of quest records; import it with 'wright quests import'."},
        KindCase{"ContextsOfNoKindOfOurs", "monsters", {{"greeting", "Hi", "Salut"}, {"farewell", "Bye", ""}},
                 "not a catalogue of MONSTER.BSA monster names: none of its 2 contexts is of that kind (the first is "
                 "\"greeting\")."},
        KindCase{"TwoKindsMixed", "quests", {kGoblin, kSentinel},
                 "none of its 2 contexts is of that kind (the first is \"monster 1\")."}),
    rowName<KindCase>);

// UTF-8 text in another charset, through iconv, for writing old catalogues.
std::string inCharset(const std::string& utf8, const std::string& charset) {
    const iconv_t cd = ::iconv_open(charset.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no charset " + charset);
    std::string out(utf8.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size(), outLeft = out.size();
    char* to = out.data();
    const std::size_t done = ::iconv(cd, &in, &inLeft, &to, &outLeft);
    ::iconv_close(cd);
    if (done == static_cast<std::size_t>(-1)) throw std::runtime_error("not in " + charset + ": " + utf8);
    out.resize(out.size() - outLeft);
    return out;
}

// A catalogue whose header declares another charset is converted from it;
// what the game then holds is what the translator typed, in the game's
// codes: French letters as their codes, Cyrillic letters as the keys that
// carry them.
struct CharsetCase {
    const char* name;
    std::string command, charset, letters;
    PoEntry entry;                     // UTF-8, written in `charset`
    void (*expect)(GameContent& game);  // the field the import changes
    std::string said;                  // stdout
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

class CatalogueCharsets : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(CatalogueCharsets, ACatalogueInAnotherCharsetIsConvertedAsGettextDoes) {
    const CharsetCase& c = GetParam();
    GameFiles game;
    const std::string po = game.dir.file("old.po");
    const PoEntry entry{c.entry.context, inCharset(c.entry.source, c.charset), inCharset(c.entry.translation, c.charset)};
    writeBytes(po, catalogue(c.charset, {entry}));
    ASSERT_NE(readBytes(po).find(inCharset(c.entry.translation, c.charset)), std::string::npos);
    const auto run = runWright({c.command, "import", game.target(c.command), po, "--letters", c.letters});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, game.target(c.command) + ": " + c.said + "\n");
    GameContent expected;
    c.expect(expected);
    EXPECT_EQ(differing(game.snapshot(), GameFiles(expected).snapshot()), std::vector<std::string>{});
}

const std::string kWritten = " written, 0 already translated, 0 untranslated left as they were.";

INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogueCharsets,
    ::testing::Values(
        CharsetCase{"Latin1", "maps", "ISO-8859-1", "french", {kSentinel.context, "Sentinel", "For\xC3\xAAt"},
                    [](GameContent& g) { g.region2[0] = "For^t"; }, "1 name" + kWritten},
        CharsetCase{"Latin9", "monsters", "ISO-8859-15", "french", {"monster 1", "Goblin", "Ch\xC3\xAAne"},
                    [](GameContent& g) { g.monsters[1] = "Ch^ne"; }, "1 name" + kWritten},
        CharsetCase{"Windows1252", "quests", "windows-1252", "french",
                    {kHello.context, "Hello.<0xFE>", "\xC3\xA0 bient\xC3\xB4t.<0xFE>"},
                    [](GameContent& g) { g.hello = "@ bient|t.\xFE"; }, "1 record" + kWritten},
        // Cyrillic in the Windows and the KOI8 code pages.
        CharsetCase{"Windows1251", "monsters", "CP1251", "russian",
                    {"monster 2", "Wolf", "\xD0\x92\xD0\xBE\xD0\xBB\xD0\xBA"},
                    [](GameContent& g) { g.monsters[2] = "Djkr"; }, "1 name" + kWritten},
        CharsetCase{"Koi8R", "quests", "KOI8-R", "russian",
                    {kHello.context, "Hello.<0xFE>", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.<0xFE>"},
                    [](GameContent& g) { g.hello = "Ghbdtn.\xFE"; }, "1 record" + kWritten}),
    rowName<CharsetCase>);

struct UnconvertedCase {
    const char* name;
    std::string charset, translation, says;
};

void PrintTo(const UnconvertedCase& c, std::ostream* os) { *os << c.name; }

class UnconvertedCharset : public ::testing::TestWithParam<UnconvertedCase> {};

TEST_P(UnconvertedCharset, RefusesNamingIt) {
    const UnconvertedCase& c = GetParam();
    GameFiles game;
    const std::string po = game.dir.file("bad.po");
    writeBytes(po, catalogue(c.charset, {{kSentinel.context, "Sentinel", c.translation}}));
    const auto before = game.snapshot();
    const auto run = runWright({"maps", "import", game.maps(), po});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, c.says)) << run.err;
    EXPECT_EQ(differing(game.snapshot(), before), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    CatalogueCharsets, UnconvertedCharset,
    ::testing::Values(
        UnconvertedCase{"UnknownCharset", "X-NO-SUCH-CHARSET", "Sentinelle",
                        "the header declares the charset \"X-NO-SUCH-CHARSET\", which this system cannot convert to "
                        "UTF-8"},
        // A byte the declared charset does not define.
        UnconvertedCase{"ByteTheCharsetLacks", "windows-1252", "Sentinel\x81",
                        "the entry \"region 2 (Glenpoint Foothills), location 0\" is not valid windows-1252 text, the "
                        "charset its header declares"},
        // Declared UTF-8, written in Latin-1: not read as something else.
        UnconvertedCase{"Latin1DeclaredUtf8", "UTF-8", "For\xEAt", "bad.po:10: invalid multibyte sequence"}),
    rowName<UnconvertedCase>);

// The export of each kind: a "#:" reference and flags for translation
// tools before each context, the time the template was made, and what
// gettext's msggrep picks by reference.
struct TemplateCase {
    std::string command;
    std::string block;           // reference, flags, context
    std::string place;           // what msggrep -N picks
    std::size_t entriesOfPlace;  // and how many entries it finds
};

void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.command; }

class CatalogueTemplates : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(CatalogueTemplates, CarryReferencesFlagsAndTheirCreationDate) {
    const TemplateCase& c = GetParam();
    GameFiles game;
    const std::string pot = game.dir.file(c.command + ".pot");
    const auto before = std::chrono::system_clock::now();
    ASSERT_EQ(runWright({c.command, "export", game.target(c.command), "-o", pot}).status, 0);
    const auto after = std::chrono::system_clock::now();
    const std::string text = readBytes(pot);
    EXPECT_TRUE(contains(text, c.block)) << text;

    // A real date, as xgettext writes it, made during the export.
    std::smatch date;
    ASSERT_TRUE(std::regex_search(text, date, std::regex(R"(POT-Creation-Date: ([0-9-]+ [0-9:]+[+-][0-9]{4})\\n)")))
        << text;
    std::tm parsed{};
    ASSERT_TRUE(strptime(date.str(1).c_str(), "%Y-%m-%d %H:%M%z", &parsed));
    const long offset = parsed.tm_gmtoff;
    const auto made = std::chrono::system_clock::from_time_t(timegm(&parsed) - offset);
    EXPECT_GE(made, std::chrono::floor<std::chrono::minutes>(before) - std::chrono::minutes(1));
    EXPECT_LE(made, after);

    ASSERT_TRUE(toolInstalled("msgfmt"));
    ASSERT_TRUE(toolInstalled("msggrep"));
    EXPECT_EQ(std::system(("msgfmt --check -o /dev/null '" + pot + "' 2>/dev/null").c_str()), 0);
    const std::string part = game.dir.file("part.pot");
    ASSERT_EQ(std::system(("msggrep -N '" + c.place + "' -o '" + part + "' '" + pot + "'").c_str()), 0);
    EXPECT_EQ(po::readCatalogue(part).size(), c.entriesOfPlace);
}

const std::string kPlaceholders = R"(placeholders:r"<0xFB=[0-9]+>|<0xFC>|<0xFD>|<0xFE>|<0xFF>|[%_=][a-z0-9]+")";

INSTANTIATE_TEST_SUITE_P(
    Kinds, CatalogueTemplates,
    ::testing::Values(
        TemplateCase{"maps",
                     "#: MAPS.BSA/region-2:1\n#, max-length:31\nmsgctxt \"region 2 (Glenpoint Foothills), location 1\"\n",
                     "MAPS.BSA/region-2", 3},
        // Three names and a pattern in the other fields: every field is a name.
        TemplateCase{"monsters", "#: MONSTER.BSA:2\n#, max-length:24\nmsgctxt \"monster 2\"\n", "MONSTER.BSA",
                     arcwright::kMonsterCount},
        TemplateCase{"quests", "#: QUEST001.QRC:1\n#, " + kPlaceholders + "\nmsgctxt \"QUEST001.QRC record 1\"\n",
                     "QUEST002.QRC", 1}),
    [](const auto& info) { return info.param.command; });

// The placeholders pattern of the quest templates finds each tag of the
// notation, and nothing that only looks like one.
TEST(CatalogueTemplates, ThePlaceholdersPatternMatchesTheNotationsTags) {
    GameFiles game;
    const std::string pot = game.dir.file("quests.pot");
    ASSERT_EQ(runWright({"quests", "export", game.quests(), "-o", pot}).status, 0);
    std::smatch flag;
    const std::string text = readBytes(pot);
    ASSERT_TRUE(std::regex_search(text, flag, std::regex(R"re(placeholders:r"([^"]*)")re")));
    const std::regex pattern(flag.str(1));
    for (const char* tag : {"<0xFB=0>", "<0xFB=12>", "<0xFB=255>", "<0xFC>", "<0xFD>", "<0xFE>", "<0xFF>"})
        EXPECT_TRUE(std::regex_match(std::string(tag), pattern)) << tag;
    for (const char* lookalike : {"<0xfc>", "<0xFA>", "<0XFC>", "<0xFB=>", "<0xFB=x>", "0xFC", "<b>"})
        EXPECT_FALSE(std::regex_match(std::string(lookalike), pattern)) << lookalike;
}

}  // namespace
}  // namespace wright::cli

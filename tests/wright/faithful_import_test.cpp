// What the translator wrote is what the game gets: each import shows every
// translation back through its letter view before writing, takes only the
// letters of the game's font, folds typography on request, and compares the
// source in the view of the original's letters. Every refusal leaves every
// file of the game as it was, byte for byte.

#include "tests/support/temp_dir.h"
#include "tests/wright/run_wright.h"

#include "arcwright/fixtures/archive_fixtures.h"
#include "arcwright/monster_names.h"
#include "po/po_file.h"
#include "questwright/fixtures/quest_fixtures.h"
#include "questwright/quest_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace wright::cli {
namespace {

namespace fs = std::filesystem;
using questwright::fixtures::questImage;
using testing::readBytes;
using testing::runWright;
using testing::TempDir;
using testing::writeBytes;

// True when `part` occurs anywhere in `text`. An empty `part` is always found, because find
// returns 0 for it.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Writes `raw` as a PO string literal. A quote or a backslash gets a backslash before it, and
// newline, carriage return and tab become \n, \r and \t. Every other byte, UTF-8 ones included,
// passes through unchanged. So a, quote, b, newline comes out as "a\"b\n" between quotes.
std::string quoted(const std::string& raw) {
    std::string out = "\"";
    for (const char c : raw) {
        // The comma operator appends the backslash first and then the character itself.
        if (c == '"' || c == '\\') out += '\\', out += c;
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out + "\"";
}

// One entry as the tests write it, all three strings in UTF-8, with no fuzzy flag.
struct Entry {
    std::string context, source, translation;
};

// Builds a whole catalogue: the header entry, then one msgctxt/msgid/msgstr block per entry, each
// followed by a blank line.
std::string catalogue(const std::vector<Entry>& entries) {
    // The header declares UTF-8, the encoding of every string literal in this file, the Cyrillic
    // and accented ones included.
    std::string text = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (const Entry& e : entries)
        text += "msgctxt " + quoted(e.context) + "\nmsgid " + quoted(e.source) + "\nmsgstr " + quoted(e.translation) +
                "\n\n";
    return text;
}

// Every file of a folder, by name, with its bytes.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    // Only the folder's top level is read, regular files only, keyed by file name. Comparing two
    // snapshots with == therefore catches a changed, an added or a removed file.
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = readBytes(e.path().string());
    return files;
}

// A quest folder of one record, "Bonjour ch^ne.<0xFE>" in the game's codes,
// and the catalogue beside it (in another folder).
struct Quest {
    // The context under which catalogues name the folder's only record.
    static constexpr const char* kContext = "QUEST001.QRC record 0";
    // The record's bytes as the French view shows them: the stored '^' reads as 'ê'.
    static constexpr const char* kSource = "Bonjour chêne.<0xFE>";  // the French view

    // The game folder holds only the quest file and the catalogue lives in `work`, so a snapshot
    // of `game` never sees the catalogue.
    TempDir game, work;
    // A single record, with id 1000, written before any test runs.
    Quest() { writeBytes(game.file("QUEST001.QRC"), questImage({{1000, "Bonjour ch^ne.\xFE"}})); }

    // Writes a one-entry catalogue and runs `quests import` on the folder, with `options` after
    // the two paths. `source` defaults to the French view, which matches the file as it was
    // written.
    testing::WrightRun import(const std::string& translation, std::vector<std::string> options,
                              const std::string& source = kSource) {
        // Each call rewrites q.po, so a second import in the same test reads the new entry.
        const std::string po = work.file("q.po");
        writeBytes(po, catalogue({{kContext, source, translation}}));
        std::vector<std::string> args{"quests", "import", game.path(), po};
        args.insert(args.end(), options.begin(), options.end());
        return runWright(args);
    }
    // Reads record 0 back through the quest reader, as raw game codes: "Bonjour ch^ne.\xFE" before
    // any import.
    std::string record() const { return questwright::ReadQuestFile(game.file("QUEST001.QRC"))[0].data; }
};

// MONSTER.BSA with "Monster 0" ... and the catalogue beside it.
struct Monsters {
    // `dir` is declared before `archive` because members are initialised in declaration order, and
    // `archive`'s initialiser calls dir.file.
    TempDir dir;
    std::string archive = dir.file("MONSTER.BSA");

    // Fills all kMonsterCount slots with "Monster 0", "Monster 1" and so on. Name 0 is the default
    // source of import.
    static std::vector<std::string> names() {
        std::vector<std::string> list(arcwright::kMonsterCount);
        for (int i = 0; i < arcwright::kMonsterCount; ++i) list[i] = "Monster " + std::to_string(i);
        return list;
    }
    Monsters() { arcwright::fixtures::writeMonsterArchive(archive, names(), arcwright::kMonsterMinimumSize + 100); }

    // The same steps as Quest::import, with the context "monster 0" and the catalogue m.po written
    // beside the archive.
    testing::WrightRun import(const std::string& translation, std::vector<std::string> options,
                              const std::string& source = "Monster 0") {
        writeBytes(dir.file("m.po"), catalogue({{"monster 0", source, translation}}));
        std::vector<std::string> args{"monsters", "import", archive, dir.file("m.po")};
        args.insert(args.end(), options.begin(), options.end());
        return runWright(args);
    }
    // Opens the archive read-only and returns name 0. Keep leaves the game's codes as stored,
    // which is why expected names read like "Li#vre" for "Lièvre".
    std::string name() {
        arcwright::MonsterArchive file(archive, wright::Access::ReadOnly);
        return file.readNames(wright::FrenchLetters::Keep)[0];
    }
};

// A row's name in the test's name, and in its messages.
template <class Case>
std::string rowName(const ::testing::TestParamInfo<Case>& info) {
    // gtest builds each test's name from this string, so row names must be unique and use only
    // letters, digits and underscores.
    return std::string(info.param.name);
}

// ---- a translation whose bytes would not show back as it is written ----

struct RefusedRecord {
    // The row's name, used for the test name and for printing.
    const char* name;
    // The value given to --letters.
    const char* letters;
    std::string translation;
    // Text expected right after "QUEST001.QRC record 0: " on stderr.
    std::string reason;
};

// With this overload, gtest prints a failing row by its name rather than by the raw bytes of its
// strings.
void PrintTo(const RefusedRecord& c, std::ostream* os) { *os << c.name; }

class RenderBackRefusal : public ::testing::TestWithParam<RefusedRecord> {};

// Each row's translation must be refused with status 1 and exactly one problem. The reason must
// follow the record's context on stderr, and every file of the folder must be unchanged.
TEST_P(RenderBackRefusal, IsRefusedAndNamed) {
    const RefusedRecord& c = GetParam();
    Quest q;
    // Taken before the import, so a byte written by a refused run would show as a difference.
    const auto before = snapshot(q.game.path());
    const auto run = q.import(c.translation, {"--letters", c.letters});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "nothing was written (1 problem)")) << run.err;
    EXPECT_TRUE(contains(run.err, std::string(Quest::kContext) + ": " + c.reason)) << run.err;
    EXPECT_EQ(snapshot(q.game.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderBackRefusal,
    ::testing::Values(
        RefusedRecord{"LowerCaseTagFrench", "french", "Salut <0xfc>\nfin.<0xFE>",
                      "'<0xfc>' is not a tag (tags are written \"<0x\" and upper-case hexadecimal) and would be stored "
                      "as plain text"},
        // The bytes would show back: still refused.
        RefusedRecord{"LowerCaseTagNone", "none", "Salut <0xfc>\nfin.<0xFE>", "'<0xfc>' is not a tag"},
        RefusedRecord{"LowerCaseTagRussian", "russian", "Привет <0xfc>\nвсем.<0xFE>", "'<0xfc>' is not a tag"},
        RefusedRecord{"CapitalXUnclosed", "french", "Salut <0XFB=65 fin.<0xFE>",
                      "'<0XFB=65' is not a tag (tags are written"},
        RefusedRecord{"NoSuchTag", "french", "Salut <0xFA> fin.<0xFE>",
                      "'<0xFA>' is not a tag (the tags are <0xFB=n>, <0xFC>, <0xFD>, <0xFE> and <0xFF>)"},
        RefusedRecord{"TextAfterTheEnd", "french", "Fin.<0xFE> Et encore.",
                      "the text after <0xFE> would be dropped: \" Et encore.\""},
        RefusedRecord{"LineBreakWithoutATag", "french", "Ligne un\nligne deux.<0xFE>",
                      "the line break at line 1, character 9 would not be stored: a line break is kept only after "
                      "<0xFC>, <0xFD> or <0xFF>"},
        RefusedRecord{"EmptyLineAfterABreak", "french", "Un.<0xFD>\nDeux\n\nTrois.<0xFE>",
                      "the line break at line 3, character 1 would not be stored"},
        RefusedRecord{"ArgumentAbove255", "french", "Vingt <0xFB=300>.<0xFE>",
                      "the argument of '<0xFB=300>' is not 0 to 255: it would be stored as 44"},
        RefusedRecord{"NegativeArgument", "french", "Vingt <0xFB=-5>.<0xFE>",
                      "the argument of '<0xFB=-5>' is not 0 to 255: it would be stored as 251"},
        // Letters whose bytes are control bytes: in the French view they are
        // outside the alphabet, in no view they become tags.
        RefusedRecord{"ControlByteCapitalFrench", "french", "Über.<0xFE>",
                      "the character U+00DC 'Ü' at character 1 is not in the game's alphabet"},
        RefusedRecord{"ControlByteSmallFrench", "french", "üb ýþÿ.<0xFE>",
                      "the character U+00FC 'ü' at character 1 is not in the game's alphabet"},
        RefusedRecord{"ControlByteShownAsArgumentTagNone", "none", "Mûr.<0xFE>",
                      "the character 'û' at line 1, character 2 would be stored as a control byte, shown as "
                      "'<0xFB=114>'"},
        RefusedRecord{"ControlByteShownAsTagNone", "none", "Oui ÿ.<0xFE>",
                      "the character 'ÿ' at line 1, character 5 would be stored as a control byte, shown as "
                      "'<0xFF>'"},
        RefusedRecord{"LoneCarriageReturnNone", "none", "a\rb.<0xFE>",
                      "the carriage return at line 1, character 2 would be dropped with the character after it"},
        // A variable marker protects the codes after it, so a Cyrillic letter
        // right after it would come back as its code.
        RefusedRecord{"CyrillicAfterAMarkerRussian", "russian", "Привет _имя.<0xFE>",
                      "the text would not come back as written: from line 1, character 9 it would read "
                      "\"bvz.<0xFE>\", not \"имя.<0xFE>\""}),
    rowName<RefusedRecord>);

// The notation's other spellings of the same bytes are taken.
struct StoredRecord {
    // The row's name.
    const char* name;
    // The notation as the translator writes it.
    std::string translation;
    // The bytes the record must hold afterwards.
    std::string stored;
};

void PrintTo(const StoredRecord& c, std::ostream* os) { *os << c.name; }

class RenderBackSpelling : public ::testing::TestWithParam<StoredRecord> {};

// --allow-tag-changes is given because each translation's tags differ from the source's. Only the
// spelling of the tags is under test.
TEST_P(RenderBackSpelling, OfTheSameBytesIsWritten) {
    Quest q;
    // The tags are not the source's: what is checked here is their spelling.
    const auto run = q.import(GetParam().translation, {"--allow-tag-changes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "1 record written")) << run.out;
    EXPECT_EQ(q.record(), GetParam().stored);
}

// "$14" is hexadecimal 0x14, which is 20, so it and "+20" store the same byte \x14. A line break
// right after <0xFD> is not stored, and a second one is stored as \r\n.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderBackSpelling,
    ::testing::Values(StoredRecord{"HexadecimalArgument", "Vingt <0xFB=$14>.<0xFE>", "Vingt \xFB\x14.\xFE"},
                      StoredRecord{"SpacedSignedArgument", "Vingt <0xFB= +20>.<0xFE>", "Vingt \xFB\x14.\xFE"},
                      StoredRecord{"NoLineBreakAfterTheTag", "Un.<0xFD>Deux.<0xFE>", "Un.\xFD" "Deux.\xFE"},
                      StoredRecord{"NoLineBreakAtTheEnd", "Un.<0xFD>\nDeux.<0xFF>", "Un.\xFD" "Deux.\xFF"},
                      StoredRecord{"ASecondLineBreakIsStored", "Un.<0xFD>\n\nDeux.<0xFE>", "Un.\xFD\r\nDeux.\xFE"},
                      StoredRecord{"QuotesPercentAndAccents", "Forêt \"sombre\", 100% sûr !<0xFE>",
                                   "For^t \"sombre\", 100% s`r !\xFE"}),
    rowName<StoredRecord>);

// Under --letters russian, the code of 'ф' follows "%", which takes only a-z and 0-9 as a
// variable's letters. The name would therefore read back as "%a" and is refused, with the archive
// left as it was.
TEST(RenderBack, ANameThatWouldNotComeBackAsWrittenIsRefused) {
    Monsters m;
    const std::string before = readBytes(m.archive);
    const auto run = m.import("Заяц %ф", {"--letters", "russian"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "monster 0: the name would not come back as written: it would read \"Заяц %a\""))
        << run.err;
    EXPECT_EQ(readBytes(m.archive), before);
}

// ---- only the letters of the game's font, per view ----

struct RefusedName {
    // The row's name.
    const char* name;
    // Options given after the archive and the catalogue.
    std::vector<std::string> options;
    // The name as the translator writes it.
    std::string translation;
    std::string reason;  // after "monster 0: the character "
};

void PrintTo(const RefusedName& c, std::ostream* os) { *os << c.name; }

class RefusedMonsterName : public ::testing::TestWithParam<RefusedName> {};

// Each row's name must be refused with status 1, the character named after "monster 0: ", and the
// archive's bytes unchanged.
TEST_P(RefusedMonsterName, IsNamedAndNothingWritten) {
    Monsters m;
    const std::string before = readBytes(m.archive);
    const auto run = m.import(GetParam().translation, GetParam().options);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "monster 0: the character " + GetParam().reason)) << run.err;
    EXPECT_EQ(readBytes(m.archive), before);
}

// The shared tail of the message for a character outside the view's alphabet.
const std::string kNotIn = " is not in the game's alphabet with --letters ";
// Option pair for the French letter view.
const std::vector<std::string> kFrench{"--letters", "french"};
// Option pair for the Russian letter view.
const std::vector<std::string> kRussian{"--letters", "russian"};

// Positions count characters, not bytes. In "à {Nord}", '{' is character 3 even though 'à' takes
// two bytes in UTF-8. The rows that name "the game's code for" another letter refuse ASCII
// characters that the view shows as a letter, such as '#' for 'è'.
INSTANTIATE_TEST_SUITE_P(
    GameAlphabet, RefusedMonsterName,
    ::testing::Values(
        RefusedName{"CurlyApostrophe", kFrench, "L’épée",
                    "U+2019 '’' at character 2" + kNotIn + "french (--typography ascii writes it as ')"},
        RefusedName{"CurlyQuote", kFrench, "“Nord”",
                    "U+201C '“' at character 1" + kNotIn + "french (--typography ascii writes it as \")"},
        RefusedName{"Ellipsis", kFrench, "Fin…",
                    "U+2026 '…' at character 4" + kNotIn + "french (--typography ascii writes it as ...)"},
        RefusedName{"Guillemet", kFrench, "«Nord»",
                    "U+00AB '«' at character 1" + kNotIn + "french (--typography ascii writes it as \")"},
        RefusedName{"EuroSign", kFrench, "50 €", "U+20AC '€' at character 4" + kNotIn + "french"},
        RefusedName{"Ligature", kFrench, "cœur",
                    "U+0153 'œ' at character 2" + kNotIn + "french (its accented letters are the lower-case"},
        RefusedName{"AccentedCapital", kFrench, "Élan",
                    "U+00C9 'É' at character 1" + kNotIn + "french (its accented letters are the lower-case"},
        RefusedName{"NoBreakSpace", kFrench, "a\u00A0b",
                    "U+00A0 '\u00A0' at character 2" + kNotIn + "french (--typography ascii writes it as a space)"},
        RefusedName{"Tab", kFrench, "a\tb", "U+0009 at character 2" + kNotIn + "french"},
        RefusedName{"ControlCharacter", kFrench, "a\x01" "b", "U+0001 at character 2" + kNotIn + "french"},
        RefusedName{"CyrillicInFrench", kFrench, "Заяц",
                    "U+0417 'З' at character 1" + kNotIn + "french (--letters russian takes Cyrillic)"},
        RefusedName{"CodeOfALetterHash", kFrench, "#2",
                    "U+0023 '#' at character 1 is the game's code for U+00E8 'è': the game would show that letter"},
        RefusedName{"CodeOfALetterBrace", kFrench, "à {Nord}", "U+007B '{' at character 3 is the game's code for U+00EF 'ï'"},
        RefusedName{"CodeOfALetterDollar", kFrench, "50$", "U+0024 '$' at character 3 is the game's code for U+00E7 'ç'"},
        RefusedName{"LatinLetterInRussian", kRussian, "Заяц Ashford",
                    "U+0041 'A' at character 6 is the game's code for U+0424 'Ф'"},
        RefusedName{"YoInRussian", kRussian, "Ёж", "U+0401 'Ё' at character 1" + kNotIn + "russian"},
        RefusedName{"AtSignInRussian", kRussian, "Заяц@", "U+0040 '@' at character 5 is the game's code for U+044D 'э'"},
        // "%" takes a-z and 0-9 only.
        RefusedName{"CapitalAfterPercentInRussian", kRussian, "%Abc",
                    "U+0041 'A' at character 2 is the game's code for U+0424 'Ф'"}),
    rowName<RefusedName>);

// Typographic characters without the option, or beyond what it folds.
INSTANTIATE_TEST_SUITE_P(
    Typography, RefusedMonsterName,
    ::testing::Values(
        RefusedName{"WithoutTheOption", {}, "L’épée",
                    "U+2019 '’' at character 2 is not in the game's alphabet"},
        RefusedName{"NotFolded", {"--typography", "ascii"}, "L’épée ‹x›",
                    "U+2039 '‹' at character 8 is not in the game's alphabet"},
        // No letter is q with an acute accent.
        RefusedName{"AccentWithoutALetter", {"--typography", "ascii"}, "q\u0301",
                    "U+0301 '\u0301' at character 2 is not in the game's alphabet"},
        RefusedName{"AccentWithoutALetterNone", {"--typography", "ascii", "--letters", "none"}, "q\u0301",
                    "U+0301 '\u0301' is not in Windows-1252"}),
    rowName<RefusedName>);

// The row's name.
struct StoredName {
    // Options given before --allow-tag-changes.
    const char* name;
    // The name as the translator writes it.
    std::vector<std::string> options;
    // Name 0 as read back in the game's codes.
    std::string translation;
    std::string stored;
    // Joined to the folder's path with dir.file, so it must begin with the catalogue's file name.
    // Stdout must then hold the full path before the message.
    std::string said;  // the line about typography, or "" for none
};

void PrintTo(const StoredName& c, std::ostream* os) { *os << c.name; }

class StoredMonsterName : public ::testing::TestWithParam<StoredName> {};

// --allow-tag-changes is always added, so a variable or tag the source lacks does not refuse a
// row. Only the letter view decides the stored bytes.
TEST_P(StoredMonsterName, IsWhatTheViewTakes) {
    Monsters m;
    // A variable the source lacks, taken on purpose: the view is what is checked.
    auto options = GetParam().options;
    options.push_back("--allow-tag-changes");
    const auto run = m.import(GetParam().translation, options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(m.name(), GetParam().stored);
    if (GetParam().said.empty()) {
        // With no line expected, stdout must not mention --typography at all.
        EXPECT_FALSE(contains(run.out, "--typography")) << run.out;
    } else {
        EXPECT_TRUE(contains(run.out, m.dir.file(GetParam().said))) << run.out;
    }
}

// In the French view 'è' is stored as '#' and 'à' as '@'. With --letters none, the Windows-1252
// codes are stored as they are: É becomes 0xC9 and œ becomes 0x9C.
INSTANTIATE_TEST_SUITE_P(
    GameAlphabet, StoredMonsterName,
    ::testing::Values(StoredName{"FrenchLetters", kFrench, "Lièvre (à 50%)", "Li#vre (@ 50%)", ""},
                      // A variable is taken as it is, and so is a tag.
                      StoredName{"RussianWithAVariable", kRussian, "Заяц %abc 7!", "Pfzw %abc 7!", ""},
                      StoredName{"RussianWithATag", kRussian, "Заяц <0xFC>", "Pfzw <0xFC>", ""},
                      // Every byte.
                      StoredName{"NoneTakesTheCodes", {"--letters", "none"}, "#2 @ {Nord} ~ 50$", "#2 @ {Nord} ~ 50$", ""},
                      StoredName{"NoneTakesWindows1252", {"--letters", "none"}, "Élan, cœur", "\xC9lan, c\x9Cur", ""}),
    rowName<StoredName>);

// --typography ascii folds what CAT tools put in; NFC always.
INSTANTIATE_TEST_SUITE_P(
    Typography, StoredMonsterName,
    ::testing::Values(
        StoredName{"Apostrophes", {"--typography", "ascii"}, "L’‘épée’", "L''<p<e'",
                   "m.po: --typography ascii replaced 3 characters"},
        StoredName{"QuotesSpacesDashesEllipsis", {"--typography", "ascii"}, "«\u00A0Nord\u202F» – “Sud”…",
                   "\"Nord\" - \"Sud\"...",
                   "m.po: --typography ascii replaced 6 characters by the game's nearest letters and removed 2 no-break "
                   "spaces"},
        StoredName{"NothingToFold", {"--typography", "ascii"}, "Lièvre", "Li#vre",
                   "m.po: --typography ascii replaced 0 characters"},
        StoredName{"DryRunCountsToo", {"--typography=ascii", "--dry-run"}, "—Loup—", "Monster 0",
                   "m.po: --typography ascii replaced 2 characters"},
        // A letter and a separate accent are one letter, with or without the option.
        StoredName{"ComposedFrench", {}, "Lie\u0300vre", "Li#vre", ""},
        StoredName{"ComposedNone", {"--letters", "none"}, "E\u0301lan", "\xC9lan", ""},
        // И and the breve: Й.
        StoredName{"ComposedRussian", kRussian, "\u0418\u0306од", "Qjl", ""}),
    rowName<StoredName>);

// The same alphabet in quests, where the tags and the line breaks after them
// belong to the text and "_" and "=" name variables in the Russian view.
struct QuestAlphabetCase {
    // The row's name.
    const char* name;
    // The value given to --letters.
    const char* letters;
    std::string translation;
    // An empty value means the import must be refused.
    std::optional<std::string> stored;  // nothing: refused
    // Text after "the character " on stderr; used only for refused rows.
    std::string reason;
};

void PrintTo(const QuestAlphabetCase& c, std::ostream* os) { *os << c.name; }

class QuestAlphabet : public ::testing::TestWithParam<QuestAlphabetCase> {};

// Accepted rows compare the stored bytes. Refused rows need status 1, the reason after the
// record's context, and an unchanged folder.
TEST_P(QuestAlphabet, TakesTagsAndVariablesAsTheyAre) {
    const QuestAlphabetCase& c = GetParam();
    Quest q;
    const auto before = snapshot(q.game.path());
    // Tags and variables the source lacks, taken on purpose: the alphabet is what is checked.
    const auto run = q.import(c.translation, {"--letters", c.letters, "--allow-tag-changes"});
    if (c.stored) {
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(q.record(), *c.stored);
    } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(contains(run.err, std::string(Quest::kContext) + ": the character " + c.reason)) << run.err;
        EXPECT_EQ(snapshot(q.game.path()), before);
    }
}

// The character count runs across tags and line breaks. In "Voilà.<0xFD>\n\tfin" the tab is
// character 14: six letters, six for the tag, 13 for the newline, 14 for the tab. <0xFB=12> is
// stored as \xFB\x0C because 12 is 0x0C.
INSTANTIATE_TEST_SUITE_P(
    GameAlphabet, QuestAlphabet,
    ::testing::Values(
        QuestAlphabetCase{"FrenchWithTags", "french", "Voilà.<0xFD>\nSuite <0xFB=12> fin.<0xFE>",
                          "Voil@.\xFDSuite \xFB\x0C fin.\xFE", ""},
        QuestAlphabetCase{"FrenchCurlyApostrophe", "french", "Voilà ’.<0xFE>", {},
                          "U+2019 '’' at character 7 is not in the game's alphabet"},
        QuestAlphabetCase{"FrenchTabAfterABreak", "french", "Voilà.<0xFD>\n\tfin.<0xFE>", {},
                          "U+0009 at character 14 is not in the game's alphabet"},
        QuestAlphabetCase{"RussianVariables", "russian", "Привет _name1 =a2 %pcn.<0xFE>", "Ghbdtn _name1 =a2 %pcn.\xFE",
                          ""},
        QuestAlphabetCase{"RussianLatinLetter", "russian", "Привет Bob.<0xFE>", {},
                          "U+0042 'B' at character 8 is the game's code for U+0418 'И'"}),
    rowName<QuestAlphabetCase>);

// Folding happens before the notation: a typographic character in a quest
// is folded, and the record is still checked against what it shows back.
TEST(Typography, QuestTextsAreFoldedBeforeTheirChecks) {
    Quest q;
    // «, » and … are the 3 characters replaced. The plain spaces around them stay, as does the
    // space before <0xFE>.
    const auto run = q.import("« Allez ! » dit-il… <0xFE>", {"--typography", "ascii"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "replaced 3 characters")) << run.out;
    EXPECT_EQ(q.record(), "\" Allez ! \" dit-il... \xFE");
}

// ---- the source in the original's view, the translation in its own ----

struct ExportViewCase {
    // The row's name.
    const char* name;
    // Options added to the export.
    std::vector<std::string> options;
};

void PrintTo(const ExportViewCase& c, std::ostream* os) { *os << c.name; }

class TemplateSource : public ::testing::TestWithParam<ExportViewCase> {};

// The source written to the template must be the French view of the record, even when --letters
// russian or --source-letters french is given.
TEST_P(TemplateSource, ShowsTheOriginalsLettersWhateverLettersSays) {
    Quest q;
    std::vector<std::string> args{"quests", "export", q.game.path(), "-o", q.work.file("q.pot")};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    const auto run = runWright(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(po::readCatalogue(q.work.file("q.pot"))[0].source, Quest::kSource);
}

INSTANTIATE_TEST_SUITE_P(SourceLetters, TemplateSource,
                         ::testing::Values(ExportViewCase{"NoOption", {}},
                                           ExportViewCase{"RussianLetters", {"--letters", "russian"}},
                                           ExportViewCase{"FrenchSourceLetters", {"--source-letters", "french"}}),
                         rowName<ExportViewCase>);

// The row's name.
struct SourceCase {
    const char* name;
    std::vector<std::string> options;
    // The catalogue's msgid, compared with what the file holds.
    std::string source;
    std::string translation;
    // An empty value means the import must be refused.
    std::optional<std::string> stored;  // nothing: refused
    // Text expected on stdout or stderr.
    std::string said;
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

class RussianTranslationOfAFrenchOriginal : public ::testing::TestWithParam<SourceCase> {};

// `said` is looked for in stdout and stderr together, since accepted rows report on one and
// refused rows on the other. After a write, the same import is run again: the file now holds the
// translation, so nothing more is written.
TEST_P(RussianTranslationOfAFrenchOriginal, ComparesTheSourceInTheOriginalsView) {
    const SourceCase& c = GetParam();
    Quest q;
    const auto before = snapshot(q.game.path());
    const auto run = q.import(c.translation, c.options, c.source);
    EXPECT_TRUE(contains(run.out + run.err, c.said)) << run.out << run.err;
    if (c.stored) {
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(q.record(), *c.stored);
        // Again: the file holds the translation now.
        const auto again = q.import(c.translation, c.options, c.source);
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_TRUE(contains(again.out, "0 records written, 1 already translated")) << again.out;
    } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(snapshot(q.game.path()), before);
    }
}

// In the Russian view a translation is stored as the codes of the keys carrying its letters:
// "Привет" becomes "Ghbdtn". The source must still be the original's French view. With
// --source-letters none, the source is the raw codes, "ch^ne" included.
INSTANTIATE_TEST_SUITE_P(
    SourceLetters, RussianTranslationOfAFrenchOriginal,
    ::testing::Values(
        SourceCase{"RussianLetters", kRussian, Quest::kSource, "Привет, дуб.<0xFE>", "Ghbdtn, le`.\xFE",
                   "1 record written"},
        SourceCase{"RussianLettersFrenchSource", {"--letters", "russian", "--source-letters", "french"},
                   Quest::kSource, "Дуб.<0xFE>", "Le`.\xFE", "1 record written"},
        // The keyboard-code view of the original is not its source any more.
        SourceCase{"KeyboardCodeViewAsSource", kRussian, "Ишчощгк срэту.<0xFE>", "Дуб.<0xFE>", {},
                   "the source text no longer matches"},
        SourceCase{"RussianSourceLetters", {"--letters", "russian", "--source-letters", "russian"}, Quest::kSource,
                   "Дуб.<0xFE>", {}, "the source text no longer matches"},
        SourceCase{"NoSourceLetters", {"--source-letters", "none"}, "Bonjour ch^ne.<0xFE>", "Bonjour.<0xFE>",
                   "Bonjour.\xFE", "1 record written"}),
    rowName<SourceCase>);

// The same bytes "Ashford" read as "Фыращкв" through the Russian keys. --letters alone leaves the
// template's source in the original's view, and --source-letters russian changes it. An import
// whose source is that Russian reading is refused, while one whose source is "Ashford" writes. The
// stored translation then reads back as "Ясень" under --source-letters russian.
TEST(SourceLetters, NamesOfAnEnglishOriginalInARussianTranslation) {
    TempDir dir;
    const std::string archive = dir.file("MAPS.BSA");
    std::vector<arcwright::fixtures::RegionContent> regions(3);
    regions[2] = arcwright::fixtures::regionOf({"Ashford", "Oakford"});
    arcwright::fixtures::writeMapsArchive(archive, regions);
    const std::string context = "region 2 (Glenpoint Foothills), location 0";

    // The first export shows that --letters does not change the template's source.
    ASSERT_EQ(runWright({"maps", "export", archive, "-o", dir.file("m.pot"), "--letters", "russian"}).status, 0);
    EXPECT_EQ(po::readCatalogue(dir.file("m.pot"))[0].source, "Ashford");
    ASSERT_EQ(runWright({"maps", "export", archive, "-o", dir.file("r.pot"), "--source-letters", "russian"}).status, 0);
    EXPECT_EQ(po::readCatalogue(dir.file("r.pot"))[0].source, "Фыращкв");

    const std::string before = readBytes(archive);
    writeBytes(dir.file("m.po"), catalogue({{context, "Фыращкв", "Ясень"}}));
    // The catalogue's source is the Russian reading of the original, which the import's default
    // source view does not show, so the import is refused.
    const auto gibberish = runWright({"maps", "import", archive, dir.file("m.po"), "--letters", "russian"});
    EXPECT_EQ(gibberish.status, 1);
    EXPECT_TRUE(contains(gibberish.err, context + ": the source text no longer matches the file, which holds \"Ashford\""))
        << gibberish.err;
    EXPECT_EQ(readBytes(archive), before);

    // With the original's own view as source, the same translation is written.
    writeBytes(dir.file("m.po"), catalogue({{context, "Ashford", "Ясень"}}));
    const auto run = runWright({"maps", "import", archive, dir.file("m.po"), "--letters", "russian"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "1 name written")) << run.out;
    ASSERT_EQ(runWright({"maps", "export", archive, "-o", dir.file("r.pot"), "--source-letters", "russian"}).status, 0);
    EXPECT_EQ(po::readCatalogue(dir.file("r.pot"))[0].source, "Ясень");
}

// The row's name.
struct OptionMistake {
    const char* name;
    // Extra arguments appended after the command's paths.
    std::vector<std::string> args;  // after the command and its files
    // When true, the row runs `monsters export`; when false, `monsters import`.
    bool exportAction;
};

void PrintTo(const OptionMistake& c, std::ostream* os) { *os << c.name; }

class ImportOptions : public ::testing::TestWithParam<OptionMistake> {};

// A mistake in the options must exit with status 2 before anything is written. The archive keeps
// its bytes and no template file appears.
TEST_P(ImportOptions, AMistakeExitsTwoAndWritesNothing) {
    Monsters m;
    const std::string before = readBytes(m.archive);
    writeBytes(m.dir.file("m.po"), catalogue({{"monster 0", "Monster 0", "Loup"}}));
    std::vector<std::string> args = GetParam().exportAction
                                        ? std::vector<std::string>{"monsters", "export", m.archive, "-o", m.dir.file("m.pot")}
                                        : std::vector<std::string>{"monsters", "import", m.archive, m.dir.file("m.po")};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const auto run = runWright(args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(readBytes(m.archive), before);
    // Only export rows name m.pot, so for import rows this check holds however the run ends.
    EXPECT_FALSE(fs::exists(m.dir.file("m.pot")));
}

// --typography is refused on export, and --letters greek names no view.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, ImportOptions,
    ::testing::Values(OptionMistake{"UnknownTypography", {"--typography", "utf8"}, false},
                      OptionMistake{"TypographyWithoutValue", {"--typography"}, false},
                      OptionMistake{"UnknownSourceLetters", {"--source-letters", "english"}, false},
                      OptionMistake{"ExportWithUnknownLetters", {"--letters", "greek"}, true},
                      OptionMistake{"ExportWithTypography", {"--typography", "ascii"}, true}),
    rowName<OptionMistake>);

}  // namespace
}  // namespace wright::cli

// What an import takes of a translator's text beyond the view's alphabet: a
// character the entry's source already shows, the typography of French and
// the Ё of Russian folded on request; and how its summary counts the
// entries it leaves.

#include "tests/wright/import_game.h"

#include "questwright/quest_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wright::cli {
namespace {

using testing::CatalogueEntry;
using testing::ImportGame;
using testing::monsterContext;
using testing::recordContext;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Names and a record that show characters outside the French view's
// alphabet: a capital É, a cedilla, and a "#" that the French view shows
// as è (the game's code for it).
ImportGame game() {
    return ImportGame({"Sentinel"}, {"\xC9lan", "Wolf", "Rat #2"}, {"C\xE9" "dille \xB8 ici.\xFE", "Deux.\xFE"});
}

struct TextCase {
    const char* name;
    std::string command;
    CatalogueEntry entry;
    std::vector<std::string> options;
    std::optional<std::string> stored;  // what the file shows afterwards, in `view`; nothing: refused
    std::string says;                   // in the refusal, or in the typography line
    std::string view = "french";
};

class ImportText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ImportText, TakesWhatTheGameCanShow) {
    const TextCase& c = GetParam();
    const ImportGame g = game();
    const auto before = g.snapshot();
    const auto run = g.import(c.command, {c.entry}, c.options);
    if (!c.stored) {
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(contains(run.err, c.entry.context + ": " + c.says + "\n")) << run.err;
        EXPECT_TRUE(g.snapshot() == before) << "a game file changed";
        return;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, " 1 " + std::string(c.command == "quests" ? "record" : "name") + " written"))
        << run.out;
    if (!c.says.empty()) {
        EXPECT_TRUE(contains(run.out, g.catalogue() + ": --typography ascii " + c.says + "\n")) << run.out;
    }
    EXPECT_EQ(g.shown(c.command, c.entry.context, c.view), *c.stored);
}

const std::string kNotFrench = " is not in the game's alphabet with --letters french";

INSTANTIATE_TEST_SUITE_P(
    Imports, ImportText,
    ::testing::Values(
        // The source's own characters.
        TextCase{"ACapitalTheSourceShowsIsKept", "monsters", {monsterContext(0), "Élan", "Élan noir"}, {},
                 "Élan noir", ""},
        TextCase{"ACapitalTheSourceLacksIsRefused", "monsters", {monsterContext(1), "Wolf", "Élan"}, {}, std::nullopt,
                 "the character U+00C9 'É' at character 1" + kNotFrench +
                     " (its accented letters are the lower-case à â ç è é ê ë î ï ô ù û)"},
        TextCase{"ACedillaTheRecordShowsIsKept", "quests", {recordContext(0), "Cédille ¸ ici.<0xFE>",
                 "La cédille ¸ est là.<0xFE>"}, {}, "La cédille ¸ est là.<0xFE>", ""},
        TextCase{"ACedillaOfAnotherRecordIsRefused", "quests", {recordContext(1), "Deux.<0xFE>", "Deux ¸.<0xFE>"},
                 {}, std::nullopt, "the character U+00B8 '¸' at character 6" + kNotFrench},
        // A game code stays refused: the game would show another letter.
        TextCase{"AGameCodeTheSourceShowsIsStillRefused", "monsters", {monsterContext(2), "Rat #2", "Rat #3"},
                 {"--source-letters", "none"}, std::nullopt,
                 "the character U+0023 '#' at character 5 is the game's code for U+00E8 'è': the game would show "
                 "that letter"},
        // French typography: the no-break spaces inside guillemets and
        // before ; : ! ? go, the others become spaces.
        TextCase{"GuillemetsLoseTheirInnerSpaces", "monsters", {monsterContext(1), "Wolf", "«\u00A0Loup\u202F»"},
                 {"--typography", "ascii"}, "\"Loup\"",
                 "replaced 2 characters by the game's nearest letters and removed 2 no-break spaces of French "
                 "typography."},
        TextCase{"HighPunctuationLosesItsSpace", "monsters", {monsterContext(1), "Wolf", "Loup\u202F! Où\u00A0?"},
                 {"--typography", "ascii"}, "Loup! Où?",
                 "replaced 0 characters by the game's nearest letters and removed 2 no-break spaces of French "
                 "typography."},
        TextCase{"ColonAndSemicolon", "quests", {recordContext(1), "Deux.<0xFE>", "Deux\u00A0: un\u00A0; trois.<0xFE>"},
                 {"--typography", "ascii"}, "Deux: un; trois.<0xFE>",
                 "replaced 0 characters by the game's nearest letters and removed 2 no-break spaces of French "
                 "typography."},
        TextCase{"OtherNoBreakSpacesBecomeSpaces", "monsters", {monsterContext(1), "Wolf", "Loup 2\u00A0m"},
                 {"--typography", "ascii"}, "Loup 2 m", "replaced 1 character by the game's nearest letters."},
        // Ё: the game's Cyrillic has no such letter.
        TextCase{"YoIsRefusedPointingToYe", "monsters", {monsterContext(1), "Wolf", "Ёж"}, {"--letters", "russian"},
                 std::nullopt,
                 "the character U+0401 'Ё' at character 1 is not in the game's alphabet with --letters russian (the "
                 "game's letters have no Ё: write Е, as --typography ascii does)"},
        TextCase{"SmallYoIsRefusedPointingToYe", "monsters", {monsterContext(1), "Wolf", "ёлка"},
                 {"--letters", "russian"}, std::nullopt,
                 "the character U+0451 'ё' at character 1 is not in the game's alphabet with --letters russian (the "
                 "game's letters have no ё: write е, as --typography ascii does)"},
        TextCase{"YoIsFoldedToYe", "monsters", {monsterContext(1), "Wolf", "Ёж и ёлка"},
                 {"--letters", "russian", "--typography", "ascii"}, "Еж и елка",
                 "replaced 2 characters by the game's nearest letters.", "russian"}),
    [](const auto& info) { return std::string(info.param.name); });

// Fuzzy entries are counted apart from the untranslated ones.
TEST(ImportSummary, CountsFuzzyEntriesApart) {
    const ImportGame g = game();
    const std::vector<CatalogueEntry> monsters{{monsterContext(0), "Élan", "Élan"},
                                               {monsterContext(1), "Wolf", "Loup", true},
                                               {monsterContext(2), "Rat #2", "Rat", true},
                                               {monsterContext(3), "", ""}};
    for (const bool dryRun : {true, false}) {
        const auto run = g.import("monsters", monsters, dryRun ? std::vector<std::string>{"--dry-run"}
                                                                : std::vector<std::string>{});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, g.monsters() + ": " + (dryRun ? "dry run, nothing written: 0 names would be written"
                                                         : "0 names written") +
                               ", 1 already translated, 1 untranslated left as it was, 2 fuzzy left as they "
                               "were.\n");
    }
    const auto one = g.import("quests", {{recordContext(1), "Deux.<0xFE>", "Zwei.<0xFE>", true}});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, g.quests() + ": 0 records written, 0 already translated, 0 untranslated left as they were, "
                                    "1 fuzzy left as it was.\n");
}

}  // namespace
}  // namespace wright::cli

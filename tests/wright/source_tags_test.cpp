// A translation keeps the tags and the game variables of its source: the
// <0xFB=n> tags with their arguments, <0xFE>, and the "%" variables (and in
// quests the "_" and "=" runs), in any order. The line tags may differ. The
// templates' placeholders flag finds the same runs, for translation tools.

#include "tests/wright/import_game.h"

#include "questwright/quest_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace wright::cli {
namespace {

using testing::CatalogueEntry;
using testing::ImportGame;
using testing::locationContext;
using testing::monsterContext;
using testing::recordContext;

// True when part occurs anywhere in text, including the empty part.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The record "Hello _name1, =ct<0xFB=64>%pcn.<0xFD>\nGo on.<0xFE>", one whose
// variable comes twice, and names with a variable.
const std::vector<std::string> kRecords{"Hello _name1, =ct\xFB\x40%pcn.\xFDGo on.\xFE", "Two %nt and %nt.\xFE"};
// The source every record() entry carries, so each record case is checked against these tags and
// runs.
const std::string kRecordSource = "Hello _name1, =ct<0xFB=64>%pcn.<0xFD>\nGo on.<0xFE>";
// The first name holds a "%" variable and the second none; the template test relies on index 0
// having one and index 1 not.
const std::vector<std::string> kMonsters{"Rat %n1", "Wolf"};
const std::vector<std::string> kLocations{"Fort %k2", "Oakford"};

// A new game each call, so each test starts from these names and records.
ImportGame game() {
    return ImportGame(kLocations, kMonsters, kRecords);
}

// Ends each refusal line that --allow-tag-changes could override.
const std::string kMeant = " (--allow-tag-changes takes it if the change is meant)";

// One tag-check case: the import command, its single entry, extra options and the expected
// outcome.
struct TagCase {
    const char* name;
    std::string command;
    CatalogueEntry entry;
    std::vector<std::string> options;
    std::optional<std::string> problem;  // the refusal's line for the entry; nothing: written
    // The one warning line printed when a tag change is taken with the option.
    std::optional<std::string> warning = std::nullopt;
    // Set only for records; otherwise the written name is read back with shown().
    std::optional<std::string> stored = std::nullopt;  // a record's bytes once written
};

class SourceTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(SourceTags, AreKeptInAnyOrderOrTheEntryIsRefused) {
    const TagCase& c = GetParam();
    const ImportGame g = game();
    const auto before = g.snapshot();
    // Imports a catalogue holding just this entry.
    const auto run = g.import(c.command, {c.entry}, c.options);
    if (c.problem) {
        EXPECT_EQ(run.status, 1) << run.out;
        // The refusal lists one problem as "  context: problem" under the "(1 problem)" heading.
        EXPECT_TRUE(contains(run.err, "nothing was written (1 problem):\n  " + c.entry.context + ": " + *c.problem +
                                          "\n"))
            << run.err;
        // A refused import leaves every game file as it was.
        EXPECT_EQ(g.snapshot(), before);
        return;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    // Quests count records and the name commands count names.
    EXPECT_TRUE(contains(run.out, c.command == "quests" ? ": 1 record written" : ": 1 name written")) << run.out;
    if (c.warning) {
        // The warning is exactly one line, prefixed by the catalogue's path.
        EXPECT_EQ(run.err, g.catalogue() + ": warning: " + c.entry.context + ": " + *c.warning + "\n");
    } else {
        EXPECT_EQ(run.err, "");
    }
    if (c.stored) {
        // The first record of QUEST001.QRC, compared as raw bytes.
        EXPECT_EQ(questwright::ReadQuestFile(g.quests() + "/QUEST001.QRC")[0].data, *c.stored);
    } else {
        EXPECT_EQ(g.shown(c.command, c.entry.context), c.entry.translation);
    }
}

// An entry for record 0 whose source is kRecordSource.
CatalogueEntry record(const std::string& translation) {
    return {recordContext(0), kRecordSource, translation};
}

// A tag moved or written in hexadecimal ($40 stores the same bytes as 64) is taken; a lost or
// added tag or variable is refused, each occurrence counted, unless --allow-tag-changes turns it
// into a warning.
INSTANTIATE_TEST_SUITE_P(
    Imports, SourceTags,
    ::testing::Values(
        TagCase{"LostArgumentTag", "quests", record("Salut _name1, =ct%pcn.<0xFD>\nVa.<0xFE>"), {},
                "the translation lacks <0xFB=64> of its source" + kMeant},
        TagCase{"AddedArgumentTag", "quests", record("Salut _name1, =ct<0xFB=64>%pcn.<0xFD>\nVa<0xFB=3>.<0xFE>"), {},
                "the translation adds <0xFB=3>, which its source lacks" + kMeant},
        // The "=64" of the tag is the tag's, never a variable of its own.
        TagCase{"ChangedArgument", "quests", record("Salut _name1, =ct<0xFB=65>%pcn.<0xFD>\nVa.<0xFE>"), {},
                "the translation lacks <0xFB=64> of its source and adds <0xFB=65>, which its source lacks" + kMeant},
        TagCase{"MovedArgumentTag", "quests", record("<0xFB=64>Salut _name1, =ct%pcn.<0xFD>\nVa.<0xFE>"), {},
                std::nullopt, std::nullopt, "\xFB\x40Salut _name1, =ct%pcn.\xFDVa.\xFE"},
        TagCase{"SameArgumentInHexadecimal", "quests", record("Salut _name1, =ct<0xFB=$40>%pcn.<0xFD>\nVa.<0xFE>"),
                {}, std::nullopt, std::nullopt, "Salut _name1, =ct\xFB\x40%pcn.\xFDVa.\xFE"},
        TagCase{"LostEndOfRecord", "quests", record("Salut _name1, =ct<0xFB=64>%pcn.<0xFD>\nVa."), {},
                "the translation lacks <0xFE> of its source" + kMeant},
        TagCase{"LostPercentVariableOfARecord", "quests", record("Salut _name1, =ct<0xFB=64>.<0xFD>\nVa.<0xFE>"), {},
                "the translation lacks %pcn of its source" + kMeant},
        TagCase{"LostUnderscoreRun", "quests", record("Salut, =ct<0xFB=64>%pcn.<0xFD>\nVa.<0xFE>"), {},
                "the translation lacks _name1 of its source" + kMeant},
        TagCase{"LostEqualsRunAndTheTag", "quests", record("Salut _name1, %pcn.<0xFD>\nVa.<0xFE>"), {},
                "the translation lacks =ct and <0xFB=64> of its source" + kMeant},
        TagCase{"AVariableLostTwice", "quests", {recordContext(1), "Two %nt and %nt.<0xFE>", "Deux.<0xFE>"}, {},
                "the translation lacks %nt (twice) of its source" + kMeant},
        // A translation reflows: its line and page tags may differ.
        TagCase{"ReflowedLineTags", "quests", record("Salut _name1,<0xFC>\n=ct<0xFB=64>%pcn. Va.<0xFF>\n<0xFE>"), {},
                std::nullopt, std::nullopt, "Salut _name1,\xFC=ct\xFB\x40%pcn. Va.\xFF\xFE"},
        TagCase{"LostTagTakenOnPurpose", "quests", record("Salut _name1, =ct%pcn.<0xFD>\nVa.<0xFE>"),
                {"--allow-tag-changes"}, std::nullopt,
                "the translation lacks <0xFB=64> of its source; taken with --allow-tag-changes.",
                "Salut _name1, =ct%pcn.\xFDVa.\xFE"},
        TagCase{"LostVariableOfAMonsterName", "monsters", {monsterContext(0), "Rat %n1", "Rat"}, {},
                "the translation lacks %n1 of its source" + kMeant},
        TagCase{"LostVariableOfALocationName", "maps", {locationContext(0), "Fort %k2", "Fort"}, {},
                "the translation lacks %k2 of its source" + kMeant},
        TagCase{"MovedVariableOfAName", "monsters", {monsterContext(0), "Rat %n1", "%n1 le rat"}, {}, std::nullopt},
        // In names only "%" marks a variable, as the converter treats them.
        TagCase{"UnderscoreInANameIsText", "monsters", {monsterContext(0), "Rat %n1", "Gros_rat %n1"}, {}, std::nullopt},
        TagCase{"AddedVariableOfANameTakenOnPurpose", "maps", {locationContext(0), "Fort %k2", "Fort %k2 %x"},
                {"--allow-tag-changes"}, std::nullopt,
                "the translation adds %x, which its source lacks; taken with --allow-tag-changes."}),
    [](const auto& info) { return std::string(info.param.name); });

// A dry run says the same; an entry the file already holds is not checked
// again (it was taken once, perhaps with --allow-tag-changes).
TEST(SourceTagsAgain, AnEntryTheFileHoldsIsTakenWithoutTheOption) {
    const ImportGame g = game();
    const CatalogueEntry lost = record("Salut.<0xFE>");
    // A dry run refuses this entry just as an import would.
    const auto dry = g.import("quests", {lost}, {"--dry-run"});
    EXPECT_EQ(dry.status, 1);
    // All four missing items are listed in one line, joined by commas and "and".
    EXPECT_TRUE(contains(dry.err, "the translation lacks _name1, =ct, <0xFB=64> and %pcn of its source")) << dry.err;
    // Taken once with the option, the translation is now in the file.
    ASSERT_EQ(g.import("quests", {lost}, {"--allow-tag-changes"}).status, 0);
    // Without the option the held entry is not checked again and counts as already translated, not
    // written.
    const auto again = g.import("quests", {lost});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(contains(again.out, "0 records written, 1 already translated")) << again.out;
}

// The templates' placeholders flag: in quests every tag and the variables,
// as one pattern; in names the "%" variables, where a name holds one.
TEST(SourceTagsTemplate, ThePlaceholdersPatternFindsTheTagsAndVariables) {
    const ImportGame g = game();
    const std::string pot = g.dir.file("q.pot");
    ASSERT_EQ(testing::runWright({"quests", "export", g.quests(), "-o", pot}).status, 0);
    const std::string text = testing::readBytes(pot);
    std::smatch flag;
    // Captures the pattern between r" and the closing quote of the template's first placeholders
    // flag.
    ASSERT_TRUE(std::regex_search(text, flag, std::regex(R"re(#, placeholders:r"([^"]*)"\n)re"))) << text;
    // The captured text is compiled as a std::regex, the way a tool would use it.
    const std::regex pattern(flag.str(1));
    // Decoys that must not match: "100%", "= x", "x_", "%A" and the lower-case <0xfc>.
    const std::string sample = "Hi _name1, =ct<0xFB=64>%pcn 100% = x_ %A<0xFD>\n=2b<0xFC><0xfc><0xFE>";
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(sample.begin(), sample.end(), pattern); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    EXPECT_EQ(found, (std::vector<std::string>{"_name1", "=ct", "<0xFB=64>", "%pcn", "<0xFD>", "=2b", "<0xFC>",
                                               "<0xFE>"}));

    // The name templates are checked the same way for maps and monsters.
    for (const std::string command : {"maps", "monsters"}) {
        SCOPED_TRACE(command);
        const std::string names = g.dir.file(command + ".pot");
        ASSERT_EQ(testing::runWright({command, "export", g.target(command), "-o", names}).status, 0);
        const std::vector<po::Entry> entries = po::readCatalogue(names);
        const std::string namesText = testing::readBytes(names);
        const std::string withVariable = command == "maps" ? locationContext(0) : monsterContext(0);
        const std::string without = command == "maps" ? locationContext(1) : monsterContext(1);
        // The flag line must come right before the msgctxt of the name that holds a variable.
        EXPECT_TRUE(contains(namesText, R"(, placeholders:r"%[a-z0-9]+")" "\nmsgctxt \"" + withVariable + "\""))
            << namesText;
        const std::size_t at = namesText.find("msgctxt \"" + without + "\"");
        ASSERT_NE(at, std::string::npos);
        // From the blank line before the variable-free name to its msgctxt: that span must hold no
        // placeholders flag.
        const std::size_t entryStart = namesText.rfind("\n\n", at);
        EXPECT_FALSE(contains(namesText.substr(entryStart, at - entryStart), "placeholders")) << namesText;
    }
}

}  // namespace
}  // namespace wright::cli

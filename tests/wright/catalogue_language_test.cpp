// The catalogue's own language: a catalogue whose Language is written in the
// game's Cyrillic table is read with the Russian view unless --letters says
// otherwise, and the templates say the language of their source text.

#include "tests/wright/import_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace wright::cli {
namespace {

using testing::CatalogueEntry;
using testing::ImportGame;
using testing::monsterContext;
using testing::readBytes;
using testing::runWright;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct LanguageCase {
    const char* name;
    std::string language;  // the header's Language; empty: none
    std::vector<std::string> options;
    std::string translation;             // of "Wolf"
    std::optional<std::string> viewNote;  // the line that says which view was chosen
    std::optional<std::string> problem;   // nothing: written
};

class CatalogueLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(CatalogueLanguage, ChoosesTheViewUnlessLettersIsGiven) {
    const LanguageCase& c = GetParam();
    const ImportGame g({"Sentinel"}, {"Rat", "Wolf"}, {"Hello.\xFE"});
    const auto before = g.snapshot();
    const auto run = g.import("monsters", {{monsterContext(1), "Wolf", c.translation}}, c.options, c.language);
    const std::string note = c.viewNote ? g.catalogue() + ": " + *c.viewNote + "\n" : "";
    if (c.problem) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.substr(0, note.size()), note) << run.err;
        EXPECT_TRUE(contains(run.err, monsterContext(1) + ": " + *c.problem)) << run.err;
        EXPECT_EQ(g.snapshot(), before);
        return;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, note);
    const bool russian = c.viewNote.has_value() ||
                         (c.options.size() == 2 && c.options[0] == "--letters" && c.options[1] == "russian");
    EXPECT_EQ(g.shown("monsters", monsterContext(1), russian ? "russian" : "french"), c.translation);
}

const std::string kRussianNote = "the catalogue's language is ru: its translations are read with --letters russian.";

INSTANTIATE_TEST_SUITE_P(
    Imports, CatalogueLanguage,
    ::testing::Values(
        LanguageCase{"RussianTakesCyrillic", "ru", {}, "Волк", kRussianNote, std::nullopt},
        LanguageCase{"RussianOfACountry", "ru_RU", {}, "Волк",
                     "the catalogue's language is ru_RU: its translations are read with --letters russian.",
                     std::nullopt},
        // Bulgarian's letters are all in the game's Cyrillic table.
        LanguageCase{"Bulgarian", "bg", {}, "Вълк",
                     "the catalogue's language is bg: its translations are read with --letters russian.",
                     std::nullopt},
        LanguageCase{"LettersWinsOverTheLanguage", "ru", {"--letters", "french"}, "Волк", std::nullopt,
                     "the character U+0412 'В' at character 1 is not in the game's alphabet with --letters french "
                     "(--letters russian takes Cyrillic)"},
        LanguageCase{"LettersRussianSaysNothingMore", "ru", {"--letters", "russian"}, "Волк", std::nullopt,
                     std::nullopt},
        LanguageCase{"FrenchKeepsTheFrenchView", "fr", {}, "Loup", std::nullopt, std::nullopt},
        LanguageCase{"NoLanguageKeepsTheFrenchView", "", {}, "Loup", std::nullopt, std::nullopt},
        // Ukrainian has letters the table lacks (і, ї, є, ґ): no view is chosen for it.
        LanguageCase{"UkrainianIsNotGuessed", "uk", {}, "Вовк", std::nullopt,
                     "the character U+0412 'В' at character 1 is not in the game's alphabet with --letters french "
                     "(--letters russian takes Cyrillic)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Templates name the language of their source text for translation tools,
// and leave Language to the translator's tool.
TEST(TemplateLanguage, TemplatesSayTheirSourceLanguage) {
    const ImportGame g({"Sentinel"}, {"Rat"}, {"Hello.\xFE"});
    for (const std::string command : {"maps", "monsters", "quests"}) {
        for (const std::optional<std::string>& language : {std::optional<std::string>(), std::optional<std::string>("fr")}) {
            SCOPED_TRACE(command + " " + language.value_or("(none)"));
            const std::string pot = g.dir.file(command + ".pot");
            std::vector<std::string> args{command, "export", g.target(command), "-o", pot};
            if (language) args.insert(args.end(), {"--source-language", *language});
            ASSERT_EQ(runWright(args).status, 0);
            const std::string text = readBytes(pot);
            EXPECT_TRUE(contains(text, "\"X-Source-Language: " + language.value_or("en") + "\\n\"\n")) << text;
            EXPECT_TRUE(contains(text, "\"Language: \\n\"\n")) << text;
        }
    }
}

// The language options are each an option of their own action, and take
// only a language code.
TEST(TemplateLanguage, MistakenLanguageOptionsAreUsageErrors) {
    const ImportGame g({"Sentinel"}, {"Rat"}, {"Hello.\xFE"});
    testing::writeBytes(g.catalogue(), testing::catalogueText({{monsterContext(0), "Rat", "Rat"}}));
    const std::string pot = g.dir.file("m.pot");
    const std::vector<std::vector<std::string>> cases{
        {"monsters", "export", g.monsters(), "-o", pot, "--source-language", "French"},
        {"monsters", "export", g.monsters(), "-o", pot, "--source-language", "e"},
        {"monsters", "export", g.monsters(), "-o", pot, "--allow-tag-changes"},
        {"monsters", "import", g.monsters(), g.catalogue(), "--source-language", "fr"},
    };
    const auto before = g.snapshot();
    for (const auto& args : cases) {
        SCOPED_TRACE(args[1] + " " + args.back());
        const auto run = runWright(args);
        EXPECT_EQ(run.status, 2) << run.err;
        const auto option = std::find_if(args.begin(), args.end(), [](const std::string& a) { return a.starts_with("--"); });
        EXPECT_TRUE(contains(run.err, *option)) << run.err;
        EXPECT_EQ(g.snapshot(), before);
    }
    EXPECT_FALSE(std::filesystem::exists(pot));
}

}  // namespace
}  // namespace wright::cli

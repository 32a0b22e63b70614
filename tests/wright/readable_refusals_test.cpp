// Refusals a person can read: a file given where the catalogue (or the PNG)
// belongs is named for what it is in one line, with the swapped arguments
// pointed out; a long list of problems is cut after the first twenty, with
// the count of the rest.

#include "tests/wright/import_game.h"

#include "pixwright/img_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace wright::cli {
namespace {

using testing::ImportGame;
using testing::readBytes;
using testing::runWright;
using testing::writeBytes;

// The game's files, a template of each kind and a picture with its PNG.
struct Files {
    // Each Files builds its own game with two location names, two monster names and one record, so
    // no case sees another's files.
    ImportGame game{{"Sentinel", "Oakford"}, {"Rat", "Wolf"}, {"Hello.\xFE"}};
    // The picture and png paths use game.dir, so game must stay declared above them: members are
    // set up in declaration order.
    std::string picture = game.dir.file("PIC.IMG");
    std::string png = game.dir.file("pic.png");

    Files() {
        namespace fx = pixwright::fixtures;
        // The picture and the palette are written before the conversion on the next line runs.
        writeBytes(picture, fx::headeredPicture(4, 3, fx::patternPixels(4, 3)));
        writeBytes(game.dir.file("map.pal"), fx::paletteBytes(fx::rampPalette()));
        // PictureSwapped needs png to be a real PNG, so a failed conversion here is reported,
        // though EXPECT in a constructor does not stop the test.
        EXPECT_EQ(runWright({"img", "png", picture, "-o", png}).status, 0);
        // Each literal is copied into a std::string so it can be joined with ".pot"; every
        // template lands at the path pot(command) names, which the swap cases read back.
        for (const std::string command : {"maps", "monsters", "quests"})
            EXPECT_EQ(runWright({command, "export", game.target(command), "-o", pot(command)}).status, 0);
    }
    std::string pot(const std::string& command) const { return game.dir.file(command + ".pot"); }
};

// One swapped-argument case; args and says are functions of Files because the paths exist only
// once a fixture is built in its own folder.
struct SwapCase {
    const char* name;
    // The arguments of the import, and the one line it answers (after
    // "wright COMMAND: ").
    std::function<std::vector<std::string>(const Files&)> args;
    std::function<std::string(const Files&)> says;
};

class NotACatalogue : public ::testing::TestWithParam<SwapCase> {};

TEST_P(NotACatalogue, IsRefusedInOneLineNamingWhatItIs) {
    const Files f;
    // args runs before the snapshot, so any file a case writes while making its arguments
    // (notes.txt) is part of "before".
    const std::vector<std::string> args = GetParam().args(f);
    const auto before = f.game.snapshot();
    const auto run = runWright(args);
    EXPECT_EQ(run.status, 1);
    // The error is exactly one line: for "maps import", "wright maps: " plus the expected message
    // and a newline.
    EXPECT_EQ(run.err, "wright " + args[0] + ": " + GetParam().says(f) + "\n");
    EXPECT_EQ(run.out, "");
    // Snapshots are compared whole, so any write by the refused import fails this check.
    EXPECT_TRUE(f.game.snapshot() == before) << "a game file changed";
}

// Shared by the three cases where a game file sits in the catalogue's place; it follows the game
// file's path.
const std::string kBinary = " is not a PO catalogue: it holds zero bytes, and a catalogue is text";

INSTANTIATE_TEST_SUITE_P(
    Imports, NotACatalogue,
    ::testing::Values(
        SwapCase{"MapsSwapped",
                 [](const Files& f) { return std::vector<std::string>{"maps", "import", f.pot("maps"), f.game.maps()}; },
                 [](const Files& f) {
                     // The game file is named first, for what it is, then the template, and the
                     // suggested command puts the game file before the catalogue.
                     return f.game.maps() + kBinary + "; " + f.pot("maps") +
                            " is one: are the arguments swapped? Try 'wright maps import " + f.game.maps() + " " +
                            f.pot("maps") + "'.";
                 }},
        SwapCase{"MonstersSwapped",
                 [](const Files& f) {
                     // --dry-run is given here, and the refusal is expected to be the same as
                     // without it.
                     return std::vector<std::string>{"monsters", "import", f.pot("monsters"), f.game.monsters(),
                                                     "--dry-run"};
                 },
                 [](const Files& f) {
                     return f.game.monsters() + kBinary + "; " + f.pot("monsters") +
                            " is one: are the arguments swapped? Try 'wright monsters import " + f.game.monsters() +
                            " " + f.pot("monsters") + "'.";
                 }},
        SwapCase{"QuestsSwapped",
                 [](const Files& f) {
                     return std::vector<std::string>{"quests", "import", f.pot("quests"), f.game.quests()};
                 },
                 [](const Files& f) {
                     // The quests target is a folder, so its part of the message differs from
                     // kBinary.
                     return f.game.quests() + ": is a folder, not a file; " + f.pot("quests") +
                            " is one: are the arguments swapped? Try 'wright quests import " + f.game.quests() + " " +
                            f.pot("quests") + "'.";
                 }},
        SwapCase{"PictureSwapped",
                 [](const Files& f) { return std::vector<std::string>{"img", "import", f.png, f.picture}; },
                 [](const Files& f) {
                     // Here both sides are described: the PNG for what it is, and the picture for
                     // what it is not.
                     return f.png + " is a PNG, not a picture (*.img), and " + f.picture +
                            " is not a PNG: are the arguments swapped? Try 'wright img import " + f.picture + " " +
                            f.png + "'.";
                 }},
        // A game file in the catalogue's place, the other argument right.
        SwapCase{"AGameFileForTheCatalogue",
                 [](const Files& f) {
                     // Only the catalogue slot is wrong, since the maps file is in its place, so
                     // the message is kBinary alone, with no swap hint.
                     return std::vector<std::string>{"maps", "import", f.game.maps(), f.game.monsters()};
                 },
                 [](const Files& f) { return f.game.monsters() + kBinary; }},
        SwapCase{"TextThatIsNoCatalogue",
                 [](const Files& f) {
                     // Written while the arguments are made, and so before the snapshot: a text
                     // file that has no msgid line.
                     writeBytes(f.game.dir.file("notes.txt"), "Sentinel: Sentinelle\nOakford: \"Chênaie\n");
                     return std::vector<std::string>{"maps", "import", f.game.maps(), f.game.dir.file("notes.txt")};
                 },
                 [](const Files& f) {
                     // The refusal names the text file only; the game file is not mentioned.
                     return f.game.dir.file("notes.txt") +
                            " is not a PO catalogue: it has no \"msgid\" line, and it does not read as one";
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// One long-listing case, for import or export.
struct ListingCase {
    const char* name;
    // Makes the files and gives the command that lists its problems.
    std::function<std::vector<std::string>(const ImportGame&)> args;
    // Checked with ends_with, since the line begins with "wright COMMAND: " and a path.
    std::string heading;      // the first line, after "wright COMMAND: " and a path
    std::string firstListed;  // in the first problem listed
    // The total number of problems; the closing line reports problems - 20.
    std::size_t problems;
};

class LongListings : public ::testing::TestWithParam<ListingCase> {};

TEST_P(LongListings, ShowTheFirstTwentyAndTheCountOfTheRest) {
    const ListingCase& c = GetParam();
    // This game holds one location name, not two.
    const ImportGame g({"Sentinel"}, {"Rat", "Wolf"}, {"Hello.\xFE"});
    const std::vector<std::string> args = c.args(g);
    const auto before = g.snapshot();
    const auto run = runWright(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(g.snapshot() == before) << "a game file changed";
    std::vector<std::string> lines;
    // Splits err at each '\n'; a trailing newline sets at to err.size(), so no empty last line is
    // added, and text without one is kept to its end.
    for (std::size_t at = 0; at < run.err.size();) {
        const std::size_t end = run.err.find('\n', at);
        lines.push_back(run.err.substr(at, end - at));
        at = end == std::string::npos ? run.err.size() : end + 1;
    }
    // 22 lines: the heading, twenty problems, and the "... and N more" line; on failure the first
    // 2000 characters are shown.
    ASSERT_EQ(lines.size(), 22u) << run.err.substr(0, 2000);
    EXPECT_TRUE(lines[0].ends_with(c.heading)) << lines[0];
    EXPECT_NE(lines[1].find(c.firstListed), std::string::npos) << lines[1];
    // Each of the twenty is indented two spaces and does not begin with the dots of the closing
    // line.
    for (std::size_t k = 1; k <= 20; ++k) EXPECT_TRUE(lines[k].starts_with("  ") && lines[k][2] != '.') << lines[k];
    // For example, 5000 problems give "  ... and 4980 more", 43 give 23, 25 give 5.
    EXPECT_EQ(lines[21], "  ... and " + std::to_string(c.problems - 20) + " more");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LongListings,
    ::testing::Values(
        ListingCase{"ACatalogueDamagedInFiveThousandPlaces",
                    [](const ImportGame& g) {
                        // A header entry, then 5000 entries each with an unclosed msgid string,
                        // one problem per entry.
                        std::string text = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
                        for (int i = 0; i < 5000; ++i)
                            text += "msgctxt \"monster " + std::to_string(i) + "\"\nmsgid \"x\nmsgstr \"y\"\n\n";
                        writeBytes(g.catalogue(), text);
                        return std::vector<std::string>{"monsters", "import", g.monsters(), g.catalogue()};
                    },
                    "fr.po: not a valid PO file:", "fr.po:6: end-of-line within string", 5000},
        ListingCase{"AnImportWithAProblemInEveryEntry",
                    [](const ImportGame& g) {
                        std::vector<testing::CatalogueEntry> entries;
                        // One entry per monster; only the first two have a source, and every
                        // translation is too long (37 characters for "... champ 0").
                        for (int i = 0; i < arcwright::kMonsterCount; ++i)
                            entries.push_back({testing::monsterContext(i), i == 0 ? "Rat" : i == 1 ? "Wolf" : "",
                                               "Un nom bien trop long pour le champ " + std::to_string(i)});
                        writeBytes(g.catalogue(), testing::catalogueText(entries));
                        return std::vector<std::string>{"monsters", "import", g.monsters(), g.catalogue()};
                    },
                    "fr.po: import refused, nothing was written (43 problems):",
                    "monster 0: the translation has 37 characters; the field holds 24", 43},
        ListingCase{"TwentyFiveDamagedQuestFiles",
                    [](const ImportGame& g) {
                        // Twenty-five one-byte files, BAD10 to BAD34; they exist before the
                        // snapshot, and the case expects BAD10.QRC to be listed first.
                        for (int i = 10; i < 35; ++i) writeBytes(g.quests() + "/BAD" + std::to_string(i) + ".QRC", "x");
                        // An export, not an import: the same twenty-line cut applies to it.
                        return std::vector<std::string>{"quests", "export", g.quests(), "-o", g.dir.file("q.pot")};
                    },
                    "QUESTS: 25 quest files cannot be read or are damaged, no template written:", "BAD10.QRC: ", 25}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wright::cli

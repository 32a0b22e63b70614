// wright maps: the location names of a generated MAPS.BSA dumped to a
// template and translated catalogues written back.

#include "tests/support/temp_dir.h"
#include "tests/wright/run_wright.h"

#include "arcwright/fixtures/archive_fixtures.h"
#include "fileio/write_faults.h"
#include "po/po_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace wright::cli {
namespace {

using arcwright::fixtures::RegionContent;
using arcwright::fixtures::regionOf;
using wright::testing::readBytes;
using wright::testing::runWright;
using wright::testing::writeBytes;

// True when `part` occurs anywhere in `text`; an empty `part` always matches, so the expected
// fragments passed here must not be empty.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Region 2 has a dungeon at its third location, region 5 a French letter
// code and a name of 31 characters.
std::vector<RegionContent> sampleRegions() {
    // Six regions so that indices 2 and 5 exist; the others stay default and are written as they
    // are.
    std::vector<RegionContent> regions(6);
    // The `{2}` gives the third location, Crypt of Ash, its dungeon, which is why an import of
    // location 2 also renames a dungeon in `expectedWith`.
    regions[2] = regionOf({"Sentinel", "Oakford", "Crypt of Ash"}, {2});
    // "Ch^ne" is the stored form that the French view exports as "Chêne"; the 31 L's sit exactly
    // at the field's limit, and the empty third name is left out of the export, so the template
    // has five entries, not six.
    regions[5] = regionOf({"Ch^ne", std::string(31, 'L'), ""});
    return regions;
}

// A catalogue as a translation tool writes it: a filled-in header, translator
// comments, a fuzzy entry, long strings wrapped over several lines.
std::string catalogue(const std::string& entries) {
    // The header and comments are there so that an import has to read past them to the entries, as
    // it would with a real translator's file.
    return "# French translation of the map names.\n"
           "msgid \"\"\n"
           "msgstr \"\"\n"
           "\"Project-Id-Version: MAPS.BSA location names\\n\"\n"
           "\"Last-Translator: Claire <claire@example.org>\\n\"\n"
           "\"Language: fr\\n\"\n"
           "\"MIME-Version: 1.0\\n\"\n"
           "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
           "\"Content-Transfer-Encoding: 8bit\\n\"\n\n" +
           entries;
}

// The three strings go between the quotes unescaped, so a caller can put PO escapes or a line
// continuation in them, as the wrapped Crypt translation and the LineBreak case do.
std::string entry(const std::string& context, const std::string& source, const std::string& translation,
                  bool fuzzy = false) {
    return std::string("# checked against the map\n") + (fuzzy ? "#, fuzzy\n" : "") + "msgctxt \"" + context +
           "\"\nmsgid \"" + source + "\"\nmsgstr \"" + translation + "\"\n\n";
}

class MapsCommand : public ::testing::Test {
protected:
    // Each test starts from a freshly generated archive in its own temporary folder.
    void SetUp() override {
        archive_ = dir_.file("MAPS.BSA");
        arcwright::fixtures::writeMapsArchive(archive_, sampleRegions());
        // The untouched bytes that every "nothing was written" check compares against.
        original_ = readBytes(archive_);
    }

    // The archive as it should be with `name` in all three places of region 2, location k.
    std::string expectedWith(std::size_t k, const std::string& stored) {
        // The expected archive is generated by the same fixture writer rather than patched byte by
        // byte, so tests compare whole files.
        std::vector<RegionContent> regions = sampleRegions();
        // The name list and the location record both take the new name, even when a test gave the
        // record another name beforehand.
        regions[2].names[k] = stored;
        regions[2].locations[k].name = stored;
        for (auto& dungeon : regions[2].dungeons)
            if (dungeon.name == sampleRegions()[2].names[k]) dungeon.name = stored;
        // Written beside the archive under another name, so `archive_` itself is not touched.
        const std::string path = dir_.file("expected.bsa");
        arcwright::fixtures::writeMapsArchive(path, regions);
        return readBytes(path);
    }

    testing::WrightRun import(const std::string& entries, const std::vector<std::string>& extra = {}) {
        // Each call overwrites maps.po, so repeated imports within one test always read the
        // entries passed last.
        writeBytes(dir_.file("maps.po"), catalogue(entries));
        std::vector<std::string> args{"maps", "import", archive_, dir_.file("maps.po")};
        args.insert(args.end(), extra.begin(), extra.end());
        return runWright(args);
    }

    testing::TempDir dir_;
    std::string archive_;
    std::string original_;
};

// Export must leave the archive byte for byte as it was, and every exported translation must be
// empty.
TEST_F(MapsCommand, ExportsEveryNamedLocationWithItsPlaceAndLimit) {
    const auto run = runWright({"maps", "export", archive_, "-o", dir_.file("maps.pot")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(archive_), original_);

    const std::vector<po::Entry> entries = po::readCatalogue(dir_.file("maps.pot"));
    // Five entries: three from region 2 and two from region 5.
    ASSERT_EQ(entries.size(), 5u);  // the empty name of region 5 is not a string to translate
    EXPECT_EQ(entries[0].context, "region 2 (Glenpoint Foothills), location 0");
    EXPECT_EQ(entries[0].source, "Sentinel");
    EXPECT_TRUE(contains(entries[0].extractedComment, "No dungeon"));
    EXPECT_TRUE(contains(entries[2].extractedComment, "Has a dungeon"));
    // Entry 2 is Crypt of Ash, the location with the dungeon; its comment also states the field's
    // limit.
    EXPECT_TRUE(contains(entries[2].extractedComment, "at most 31 characters"));
    EXPECT_EQ(entries[3].context, "region 5 (Dwynnen), location 0");
    EXPECT_EQ(entries[3].source, "Chêne");
    EXPECT_EQ(entries[4].source, std::string(31, 'L'));
    for (const po::Entry& e : entries) EXPECT_TRUE(e.translation.empty());

    // Checks the template with gettext's msgfmt; `std::system` returns 0 only when the command ran
    // and exited with status 0.
    const std::string check = "msgfmt --check -o /dev/null '" + dir_.file("maps.pot") + "' 2>/dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

// With no letter view the stored code comes out unchanged; entry 3 is region 5, location 0.
TEST_F(MapsCommand, ExportWithoutLetterViewShowsTheCodes) {
    ASSERT_EQ(runWright({"maps", "export", archive_, "--source-letters", "none", "-o", dir_.file("m.pot")}).status, 0);
    EXPECT_EQ(po::readCatalogue(dir_.file("m.pot"))[3].source, "Ch^ne");
}

// The location record now disagrees with the name list. Export still takes the list's name as its
// source and mentions the record's name in the extracted comment.
TEST_F(MapsCommand, ALocationRecordOfAnotherNameIsNamedAndTakesTheTranslation) {
    std::vector<RegionContent> regions = sampleRegions();
    regions[2].locations[1].name = "Oakford Mill";
    arcwright::fixtures::writeMapsArchive(archive_, regions);
    ASSERT_EQ(runWright({"maps", "export", archive_, "-o", dir_.file("m.pot")}).status, 0);
    const po::Entry oakford = po::readCatalogue(dir_.file("m.pot"))[1];
    EXPECT_EQ(oakford.source, "Oakford");
    EXPECT_TRUE(contains(oakford.extractedComment, "The location record now names it \"Oakford Mill\"."))
        << oakford.extractedComment;

    // As the editor's copy does, the translation replaces both names.
    ASSERT_EQ(import(entry(oakford.context, "Oakford", "Chênaie")).status, 0);
    // `expectedWith` starts again from `sampleRegions`, so its location record also becomes
    // "Ch^naie": both names are replaced, and ê is stored as ^.
    EXPECT_EQ(readBytes(archive_), expectedWith(1, "Ch^naie"));
}

// A read-only archive can be exported. Importing the untranslated template succeeds because
// nothing has to be written; a real translation then fails with status 1 and names the archive.
TEST_F(MapsCommand, ReadOnlyArchiveIsExportedButNotWritten) {
    ASSERT_EQ(::chmod(archive_.c_str(), 0444), 0);
    ASSERT_EQ(runWright({"maps", "export", archive_, "-o", dir_.file("m.pot")}).status, 0);
    // A catalogue that changes nothing needs no writing.
    EXPECT_EQ(runWright({"maps", "import", archive_, dir_.file("m.pot")}).status, 0);
    const auto run = import(entry("region 2 (Glenpoint Foothills), location 1", "Oakford", "Chênaie"));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, archive_)) << run.err;
    EXPECT_EQ(readBytes(archive_), original_);
}

// The first msgstr is split over two quoted lines, which PO joins into "Crypte de la
// Cendre-Grise". The counts come out as one written (location 2), one fuzzy (location 0) and one
// untranslated (region 5).
TEST_F(MapsCommand, ATranslationReachesNamesLocationAndDungeon) {
    // A fuzzy entry and an untranslated one beside it stay as they are.
    const auto run = import(entry("region 2 (Glenpoint Foothills), location 2", "Crypt of Ash",
                                  "Crypte de la Cendre\"\n\"-Grise") +
                            entry("region 2 (Glenpoint Foothills), location 0", "Sentinel", "Sentinelle", true) +
                            entry("region 5 (Dwynnen), location 0", "Chêne", ""));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "1 name written, 0 already translated, 1 untranslated left as it was, 1 fuzzy "
                                  "left as it was."))
        << run.out;
    // Location 2 has the dungeon, so the expected archive renames it too.
    EXPECT_EQ(readBytes(archive_), expectedWith(2, "Crypte de la Cendre-Grise"));
}

TEST_F(MapsCommand, AccentedLettersAreStoredAsGameCodes) {
    ASSERT_EQ(import(entry("region 2 (Glenpoint Foothills), location 1", "Oakford", "Chênaie")).status, 0);
    EXPECT_EQ(readBytes(archive_), expectedWith(1, "Ch^naie"));
}

TEST_F(MapsCommand, UntranslatedTemplateLeavesEveryByte) {
    ASSERT_EQ(runWright({"maps", "export", archive_, "-o", dir_.file("maps.pot")}).status, 0);
    const auto run = runWright({"maps", "import", archive_, dir_.file("maps.pot")});
    ASSERT_EQ(run.status, 0) << run.err;
    // All five template entries count as untranslated.
    EXPECT_TRUE(contains(run.out, "0 names written, 0 already translated, 5 untranslated")) << run.out;
    EXPECT_EQ(readBytes(archive_), original_);
}

// On the second import both names already hold their translations, so they count as "already
// translated" and the bytes stay identical.
TEST_F(MapsCommand, ImportingTwiceWritesTheSameBytes) {
    const std::string entries = entry("region 5 (Dwynnen), location 0", "Chêne", "Le Chêne") +
                                entry("region 2 (Glenpoint Foothills), location 2", "Crypt of Ash", "Crypte");
    ASSERT_EQ(import(entries).status, 0);
    const std::string once = readBytes(archive_);
    EXPECT_NE(once, original_);
    const auto again = import(entries);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(contains(again.out, "0 names written, 2 already translated")) << again.out;
    EXPECT_EQ(readBytes(archive_), once);
}

TEST_F(MapsCommand, DryRunReportsAndWritesNothing) {
    const auto run = import(entry("region 2 (Glenpoint Foothills), location 1", "Oakford", "Chênaie"), {"--dry-run"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "1 name would be written")) << run.out;
    EXPECT_EQ(readBytes(archive_), original_);
}

// A clean run counts the write calls of a successful save. Each one is then failed in turn, with
// EIO, on a fresh copy of the archive.
TEST_F(MapsCommand, AWriteFailingPartWayPutsEveryFieldBack) {
    // Names of two regions: the failing write may come in either.
    const std::string entries = entry("region 2 (Glenpoint Foothills), location 2", "Crypt of Ash", "Crypte") +
                                entry("region 5 (Dwynnen), location 0", "Chêne", "Le Chêne");
    wright::WriteFaults::disarm();
    ASSERT_EQ(import(entries).status, 0);
    const int calls = wright::WriteFaults::calls();
    const std::string translated = readBytes(archive_);
    // More than four calls ensures the loop fails writes at several distinct steps of the save.
    ASSERT_GT(calls, 4);
    for (int n = 1; n <= calls; ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        // The archive is regenerated on every pass because the last pass leaves the translated
        // bytes behind.
        arcwright::fixtures::writeMapsArchive(archive_, sampleRegions());
        wright::WriteFaults::failAt(n, EIO);
        const auto run = import(entries);
        wright::WriteFaults::disarm();
        // A failed save prints no summary, not even in the status-3 case.
        EXPECT_TRUE(run.out.empty());
        if (n == calls) {
            // The last call syncs the folder once the journal is removed:
            // every name is written, only the removal may not last, and
            // that has an exit status of its own.
            EXPECT_EQ(run.status, 3);
            EXPECT_TRUE(contains(run.err, archive_ + " written, but whether the save lasts is not known: "))
                << run.err;
            EXPECT_TRUE(readBytes(archive_) == translated) << "the written names are not all there";
            continue;
        }
        // Any earlier failure must leave every byte as it was, with status 1 and "not saved".
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(contains(run.err, archive_ + " not saved: ")) << run.err;
        EXPECT_TRUE(readBytes(archive_) == original_) << "the archive changed";
    }
}

// One good entry among them: it is not written either.
const std::string kGoodEntry = entry("region 2 (Glenpoint Foothills), location 1", "Oakford", "Chênaie");

// `context` is expected in stderr followed by ": ", and `reason` anywhere in stderr.
struct ProblemCase {
    const char* name;
    std::string entry;
    std::string context;
    std::string reason;
};

// Lets gtest name a case by its label when printing it, instead of dumping the struct's bytes.
void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

// TooLong is one character over the 31 allowed. StaleSource's msgid differs from the stored name.
// LineBreak's "\\n" becomes an escaped newline inside the msgstr.
const ProblemCase kProblems[] = {
    {"TooLong", entry("region 2 (Glenpoint Foothills), location 0", "Sentinel", std::string(32, 'S')),
     "region 2 (Glenpoint Foothills), location 0", "32 characters; the field holds 31"},
    {"OutsideTheAlphabet", entry("region 5 (Dwynnen), location 0", "Chêne", "Дуб"), "region 5 (Dwynnen), location 0",
     "U+0414 'Д' at character 1 is not in the game's alphabet with --letters french"},
    {"NoSuchLocation", entry("region 2 (Glenpoint Foothills), location 7", "Nowhere", "Nulle part"),
     "region 2 (Glenpoint Foothills), location 7", "matches nothing"},
    {"StaleSource", entry("region 2 (Glenpoint Foothills), location 0", "Sentinal", "Sentinelle"),
     "region 2 (Glenpoint Foothills), location 0", "no longer matches the file, which holds \"Sentinel\""},
    {"LineBreak", entry("region 2 (Glenpoint Foothills), location 0", "Sentinel", "Senti\\nnelle"),
     "region 2 (Glenpoint Foothills), location 0", "line break"},
};

// Each case inherits the fixture, so it gets a fresh archive.
class MapsProblem : public MapsCommand, public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(MapsProblem, IsListedWithItsContextAndNothingWritten) {
    // The good entry comes first, yet the whole import is refused and even its name is not
    // written.
    const auto run = import(kGoodEntry + GetParam().entry);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, GetParam().context + ": ")) << run.err;
    EXPECT_TRUE(contains(run.err, GetParam().reason)) << run.err;
    EXPECT_EQ(readBytes(archive_), original_);
}

INSTANTIATE_TEST_SUITE_P(Cases, MapsProblem, ::testing::ValuesIn(kProblems),
                         [](const auto& info) { return std::string(info.param.name); });

// The problems are given out of order (1, 2, 0); all three must be reported, with a count of
// three.
TEST_F(MapsCommand, EveryProblemIsListedAndNothingWritten) {
    // Three problems of distinct contexts at once.
    const auto run = import(kGoodEntry + kProblems[1].entry + kProblems[2].entry + kProblems[0].entry);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "(3 problems)")) << run.err;
    for (const ProblemCase& c : {kProblems[0], kProblems[1], kProblems[2]})
        EXPECT_TRUE(contains(run.err, c.context + ": ") && contains(run.err, c.reason)) << c.name << ": " << run.err;
    EXPECT_EQ(readBytes(archive_), original_);
}

TEST_F(MapsCommand, RussianTranslatorsTypeCyrillic) {
    // The Russian letter view is chosen at export time; entry 1 is region 2, location 1 (Oakford).
    const auto exported = runWright({"maps", "export", archive_, "--letters", "russian", "-o", dir_.file("r.pot")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const po::Entry first = po::readCatalogue(dir_.file("r.pot"))[1];
    ASSERT_EQ(first.context, "region 2 (Glenpoint Foothills), location 1");
    const auto run = import(entry(first.context, first.source, "Дубрава"), {"--letters", "russian"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The Cyrillic translation must be stored as exactly the bytes `expectedWith` writes for it.
    EXPECT_EQ(readBytes(archive_), expectedWith(1, "Le`hfdf"));
}

// A damaged region stops export with status 1 and no template file. An import reports each of that
// region's entries under its own context and leaves the bytes unchanged.
TEST_F(MapsCommand, DamagedRegionIsRefused) {
    std::vector<RegionContent> regions = sampleRegions();
    // MAPNAMES of region 2 claims more names than its record holds.
    regions[2].raw[arcwright::kNamesSlot] = std::string("\x09\0\0\0", 4) + std::string(40, 'x');
    arcwright::fixtures::writeMapsArchive(archive_, regions);
    const std::string before = readBytes(archive_);
    const auto exported = runWright({"maps", "export", archive_, "-o", dir_.file("m.pot")});
    EXPECT_EQ(exported.status, 1);
    EXPECT_TRUE(contains(exported.err, "region 2: damaged record")) << exported.err;
    EXPECT_FALSE(std::filesystem::exists(dir_.file("m.pot")));

    const auto run = import(entry("region 2 (Glenpoint Foothills), location 0", "Sentinel", "Sentinelle"));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "region 2 (Glenpoint Foothills), location 0: the region's records are damaged"))
        << run.err;
    EXPECT_EQ(readBytes(archive_), before);
}

// A missing archive, a missing catalogue and a file too short to be an archive each give status 1,
// with the file named in the message.
TEST_F(MapsCommand, FilesThatCannotBeReadAreRefusedByName) {
    const auto noArchive = runWright({"maps", "export", dir_.file("missing.bsa"), "-o", dir_.file("m.pot")});
    EXPECT_EQ(noArchive.status, 1);
    EXPECT_TRUE(contains(noArchive.err, "missing.bsa")) << noArchive.err;

    const auto noCatalogue = runWright({"maps", "import", archive_, dir_.file("missing.po")});
    EXPECT_EQ(noCatalogue.status, 1);
    EXPECT_TRUE(contains(noCatalogue.err, "missing.po")) << noCatalogue.err;

    writeBytes(dir_.file("short.bsa"), "tiny");
    const auto notAnArchive = runWright({"maps", "export", dir_.file("short.bsa"), "-o", dir_.file("m.pot")});
    EXPECT_EQ(notAnArchive.status, 1);
    EXPECT_TRUE(contains(notAnArchive.err, "not a map archive")) << notAnArchive.err;
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class WrightUsage : public ::testing::TestWithParam<UsageCase> {};

// A usage mistake gives status 2, distinct from the 1 of a refused file; the message goes to
// stderr and nothing goes to stdout.
TEST_P(WrightUsage, AMistakeExitsWithStatusTwo) {
    const auto run = runWright(GetParam().args);
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(run.err.empty());
    EXPECT_TRUE(run.out.empty());
}

// `--dry-run` belongs only to import and `-o` only to export, so each is a mistake on the other
// action.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, WrightUsage,
    ::testing::Values(UsageCase{"NoCommand", {}}, UsageCase{"UnknownCommand", {"mapz"}},
                      UsageCase{"NoAction", {"maps"}}, UsageCase{"UnknownAction", {"maps", "dump", "MAPS.BSA"}},
                      UsageCase{"ExportWithoutOutput", {"maps", "export", "MAPS.BSA"}},
                      UsageCase{"ExportWithoutArchive", {"maps", "export", "-o", "m.pot"}},
                      UsageCase{"ExportWithAnExtraArgument", {"maps", "export", "MAPS.BSA", "extra", "-o", "m.pot"}},
                      UsageCase{"UnknownLetters", {"maps", "export", "MAPS.BSA", "-o", "m.pot", "--letters", "greek"}},
                      UsageCase{"ExportDryRun", {"maps", "export", "MAPS.BSA", "-o", "m.pot", "--dry-run"}},
                      UsageCase{"ImportWithoutCatalogue", {"maps", "import", "MAPS.BSA"}},
                      UsageCase{"ImportWithOutput", {"monsters", "import", "MONSTER.BSA", "m.po", "-o", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct HelpCase {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class WrightHelp : public ::testing::TestWithParam<HelpCase> {};

// Help, whether asked of the program, a command or an action (including `-h`), exits 0 and writes
// only to stdout.
TEST_P(WrightHelp, GoesToStandardOutput) {
    const auto run = runWright(GetParam().args);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.out, "Usage: wright")) << run.out;
    EXPECT_TRUE(run.err.empty());
}

INSTANTIATE_TEST_SUITE_P(Asked, WrightHelp,
                         ::testing::Values(HelpCase{"Program", {"--help"}}, HelpCase{"Command", {"maps", "--help"}},
                                           HelpCase{"ActionShortOption", {"monsters", "export", "-h"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wright::cli

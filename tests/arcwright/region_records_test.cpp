/*
 * Tests the region record layer over fixture MAPS.BSA archives: loading the names of MAPNAMES, the
 * location names of MAPPITEM and the dungeon names of MAPDITEM, placing dungeons beside location
 * lines, planning saves as lists of field patches, and writing those patches. Load results feed
 * the planners the way callers use them, with the MAPNAMES count bounding the location load and
 * save. Most tests put the content under test in region 1, behind a region 0, and compare whole
 * files, so a write that strays outside its field shows. Damaged or mismatched input must give a
 * refusal with no patches and no change on disk, and loadRegion collects the damage of each record
 * in order.
 */
#include "arcwright/fixtures/archive_fixtures.h"
#include "arcwright/region_load.h"
#include "arcwright/region_records.h"
#include "fileio/little_endian.h"
#include "tests/arcwright/file_bytes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace wright::arcwright {
namespace {

using fixtures::RecordContent;
using fixtures::RegionContent;
using wright::arcwright::testing::fileBytes;
using wright::testing::TempDir;

// With Replace, stored codes become accented letters on load and go back on save ("Ch^ne" loads as
// "Ch\xEAne"); with Keep the bytes stay as stored.
constexpr auto kOn = FrenchLetters::Replace;
constexpr auto kOff = FrenchLetters::Keep;

// 32 characters, as long as the 32-byte name fields read below, so it fills its field with no zero
// after it.
const std::string k32 = "The Old Crossroads of Ironhavens";

// An archive in a temporary folder whose region 1 is `region`.
struct Archive {
    // Region 0 gets its own name so that region 1's records lie behind other data; a write landing
    // in region 0 would change the whole-file comparisons.
    explicit Archive(const RegionContent& region) {
        std::vector<RegionContent> regions(2);
        regions[0] = fixtures::regionOf({"Before"});
        regions[1] = region;
        built = fixtures::writeMapsArchive(path(), regions);
        archive = std::make_unique<MapsArchive>(path());
    }
    std::string path() const { return dir.file("MAPS.BSA"); }
    // The bytes on disk at a record's position.
    std::string onDisk(int slot, std::int64_t at, std::size_t n) const {
        // built offsets are positions in the whole file, so at is counted from the record's first
        // byte.
        return fileBytes(path()).substr(static_cast<std::size_t>(built[1][slot].offset + at), n);
    }
    TempDir dir;
    fixtures::BuiltArchive built;
    std::unique_ptr<MapsArchive> archive;
};

// A name zero-filled to a whole field, the form a save writes; a longer string would be cut to the
// field.
std::string padded(std::string s) {
    s.resize(kNameFieldSize, '\0');
    return s;
}

TEST(RecordName, LiesAfterTheItems) {
    // Each item moves the name 6 bytes further: with 0 items it lies at 75, and with 2 items at 75
    // + 2 × 6 = 87.
    EXPECT_EQ(recordNameOffset(0), 75);
    EXPECT_EQ(recordNameOffset(2), 87);
}

TEST(RegionLoad, NamesLocationsAndDungeonsOfARegion) {
    RegionContent region = fixtures::regionOf({"Sentinel", "Ch^ne", k32, "Oakford"});
    // Different item counts put each location's name at a different offset, so the load must
    // follow each record's own count.
    region.locations[0].items = 0;
    region.locations[1].items = 2;
    region.locations[2].items = 7;
    // Dungeons named after locations 1 and 2, with 3 and 0 items, so their name offsets differ
    // too.
    region.dungeons = {{"Ch^ne", 3}, {k32, 0}};
    Archive a(region);

    const NamesLoad names = loadMapNames(*a.archive, 1, kOn);
    EXPECT_EQ(names.count, 4);
    EXPECT_EQ(names.names, (std::vector<std::string>{"Sentinel", "Ch\xEAne", k32, "Oakford"}));
    EXPECT_TRUE(names.problems.empty());

    // The location load is sized by the MAPNAMES count, and with Keep the "^" stays in the name.
    const NamesLoad locations = loadLocationNames(*a.archive, 1, names.count, kOff);
    EXPECT_EQ(locations.names, (std::vector<std::string>{"Sentinel", "Ch^ne", k32, "Oakford"}));

    const NamesLoad dungeons = loadDungeonNames(*a.archive, 1, kOn);
    EXPECT_EQ(dungeons.count, 2);
    EXPECT_EQ(dungeons.names, (std::vector<std::string>{"Ch\xEAne", k32}));
}

TEST(RegionLoad, ARegionWithoutNames) {
    Archive a(fixtures::regionOf({}));
    const NamesLoad names = loadMapNames(*a.archive, 1, kOn);
    EXPECT_EQ(names.count, 0);
    EXPECT_TRUE(names.names.empty());
    EXPECT_TRUE(loadLocationNames(*a.archive, 1, 0, kOn).names.empty());
    EXPECT_EQ(loadDungeonNames(*a.archive, 1, kOn).count, 0);
    EXPECT_TRUE(planLocationSave(*a.archive, 1, 0, {}, kOn).patches.empty());
    EXPECT_TRUE(planDungeonSave(*a.archive, 1, {}, kOn).patches.empty());
    const SavePlan names0 = planMapNamesSave(*a.archive, 1, 0, {}, kOn);
    ASSERT_FALSE(names0.refusal);
    // An empty region still gets one MAPNAMES patch, which writes its count of 0.
    ASSERT_EQ(names0.patches.size(), 1u);  // the count alone
}

// Names shown in messages as they are stored.
const LetterView kAsStored = [](std::string_view name) { return std::string(name); };

// Builds a NamesLoad as a load would, with each name marked readable, so placement can be tested
// without an archive.
NamesLoad dungeonsNamed(const std::vector<std::string>& names) {
    NamesLoad load;
    load.names = names;
    load.readable.assign(names.size(), true);
    return load;
}

TEST(DungeonPlacement, EachDungeonGoesBesideTheFirstLocationOfItsName) {
    const std::vector<std::string> locations{"A", "B", "C", "Keep", "D", "E", "F", "Keep"};
    const DungeonPlacement placed = placeDungeons(locations, dungeonsNamed({"B", "Keep"}), kAsStored);
    EXPECT_FALSE(placed.unmatched);
    EXPECT_EQ(placed.lines, (std::vector<std::string>{"", "B", "", "Keep", "", "", "", ""}));
}

TEST(DungeonPlacement, AComparisonIsByteForByte) {
    // "keep" matches no location because case counts, so dungeon 1 is reported unmatched.
    const DungeonPlacement placed = placeDungeons({"Keep", "Tower"}, dungeonsNamed({"Tower", "keep"}), kAsStored);
    ASSERT_TRUE(placed.unmatched);
    EXPECT_EQ(*placed.unmatched, 1u);
}

TEST(DungeonPlacement, ADungeonBeforeTheLocationOfTheOneBeforeItIsReported) {
    // The save hands the lines out in order: Oakford's dungeon would get "Sentinel".
    // The problem names the dungeon through the caller's view.
    const LetterView view = [](std::string_view name) {
        std::string shown = "[";
        shown += name;
        shown += ']';
        return shown;
    };
    // Dungeon 0 (Oakford) belongs to location 1 and dungeon 1 (Sentinel) to location 0, which
    // comes before it, so the order cannot be kept.
    const DungeonPlacement placed = placeDungeons({"Sentinel", "Oakford"}, dungeonsNamed({"Oakford", "Sentinel"}), view);
    EXPECT_FALSE(placed.unmatched);
    ASSERT_TRUE(placed.problem);
    EXPECT_EQ(*placed.problem, "MAPDITEM: dungeon record 1 ([Sentinel]) belongs to location 0, before the location of "
                               "the dungeon before it");
    // The same dungeons in location order give no problem.
    EXPECT_FALSE(placeDungeons({"Sentinel", "Oakford"}, dungeonsNamed({"Sentinel", "Oakford"}), view).problem);
}

TEST(DungeonPlacement, NoDungeonsLeavesEveryLineEmpty) {
    const DungeonPlacement placed = placeDungeons({"A", "B"}, dungeonsNamed({}), kAsStored);
    // One line per location, each empty.
    EXPECT_EQ(placed.lines, (std::vector<std::string>{"", ""}));
}

TEST(RegionSave, UnchangedNamesWriteTheSameBytes) {
    Archive a(fixtures::regionOf({"Sentinel", "Ch^ne", k32}, {1}));
    const std::string before = fileBytes(a.path());
    // Two rounds show that what a save writes loads back to the same names, which then save to the
    // same bytes again.
    for (int round = 0; round < 2; ++round) {
        const NamesLoad names = loadMapNames(*a.archive, 1, kOn);
        const SavePlan plan = planMapNamesSave(*a.archive, 1, names.count, names.names, kOn);
        ASSERT_FALSE(plan.refusal);
        writePatches(a.archive->file(), plan.patches);
        const NamesLoad locations = loadLocationNames(*a.archive, 1, names.count, kOn);
        writePatches(a.archive->file(), planLocationSave(*a.archive, 1, names.count, locations.names, kOn).patches);
        // The one dungeon sits beside location 1, so its line is at index 1, given with its
        // accented letter as the window shows it under Replace.
        writePatches(a.archive->file(), planDungeonSave(*a.archive, 1, {"", "Ch\xEAne", ""}, kOn).patches);
        EXPECT_EQ(fileBytes(a.path()), before) << "round " << round;
    }
}

TEST(RegionSave, AnUneditedNameIsWrittenZeroPadded) {
    const RegionContent clean = fixtures::regionOf({"Sentinel", "Oakford"}, {1});
    // A reference file of the same region whose fields hold nothing after a name's zero.
    const std::string zeroPadded = fileBytes(Archive(clean).path());
    RegionContent region = clean;
    // The explicit lengths keep the zero and the junk after it inside the stored name.
    region.names[0] = std::string("Sentinel\0old text", 17);
    region.locations[1].name = std::string("Oakford\0\x01\x02", 10);
    region.dungeons[0].name = region.locations[1].name;
    Archive a(region);
    // Makes sure the junk reached the file, so the comparison below means something.
    ASSERT_NE(fileBytes(a.path()), zeroPadded);
    const std::vector<std::string> shown{"Sentinel", "Oakford"};
    // Both letter modes must give the same clean bytes, the names holding no letter codes.
    for (const FrenchLetters french : {kOff, kOn}) {
        writePatches(a.archive->file(), planMapNamesSave(*a.archive, 1, 2, shown, french).patches);
        writePatches(a.archive->file(), planLocationSave(*a.archive, 1, 2, shown, french).patches);
        writePatches(a.archive->file(), planDungeonSave(*a.archive, 1, {"", "Oakford"}, french).patches);
        // The bytes after each name's zero are no part of it: the fields
        // are written zero-padded, and nothing else changes.
        EXPECT_TRUE(fileBytes(a.path()) == zeroPadded) << "an unedited save kept bytes after a name's zero";
    }
    EXPECT_EQ(a.onDisk(kNamesSlot, 4, 32), padded("Sentinel"));
    // An edited name is stored whole, zero-padded.
    writePatches(a.archive->file(), planMapNamesSave(*a.archive, 1, 2, {"Sentinels", "Oakford"}, kOff).patches);
    EXPECT_EQ(a.onDisk(kNamesSlot, 4, 32), padded("Sentinels"));
}

TEST(RegionSave, EditedNamesReachOnlyTheirFields) {
    RegionContent region = fixtures::regionOf({"Sentinel", "Oakford", "Wayrest"});
    region.locations[1].items = 2;
    Archive a(region);
    std::string expected = fileBytes(a.path());
    // Applies an expected field write to the copy of the file, at a record's file offset plus at.
    const auto put = [&](int slot, std::int64_t at, const std::string& field) {
        expected.replace(static_cast<std::size_t>(a.built[1][slot].offset + at), field.size(), field);
    };

    const std::vector<std::string> edited{"Sentinel", "Cl\xEEtre des Pr\xE9s", "Wayrest"};
    writePatches(a.archive->file(), planMapNamesSave(*a.archive, 1, 3, edited, kOn).patches);
    // Field 1 of MAPNAMES lies after the 4-byte count and the 32 bytes of name 0; under Replace
    // the accented letters are stored as their codes.
    put(kNamesSlot, 4 + 32, padded("Cl}tre des Pr<s"));
    writePatches(a.archive->file(), planLocationSave(*a.archive, 1, 3, edited, kOn).patches);
    // Location record 1 starts after the table and record 0; with 2 items its name is at 87.
    const std::int64_t record1 = 3 * 4 + static_cast<std::int64_t>(fixtures::recordBytes(region.locations[0], 3).size());
    put(kLocationSlot, record1 + 87, padded("Cl}tre des Pr<s"));
    // The whole file matches, so the unchanged names 0 and 2 were rewritten with the same bytes
    // and nothing outside the two edited fields moved.
    EXPECT_EQ(fileBytes(a.path()), expected);
}

TEST(RegionSave, TheDungeonsTakeTheNonEmptyLinesInOrder) {
    RegionContent region = fixtures::regionOf({"A", "B", "Crypt", "C", "D", "Mine"}, {2, 5});
    Archive a(region);
    // Non-empty lines go to dungeon records 0 and 1 in order, even though the new names no longer
    // match any location.
    const SavePlan plan = planDungeonSave(*a.archive, 1, {"", "", "Crypt 2", "", "", "Mine 5"}, kOff);
    ASSERT_FALSE(plan.refusal);
    writePatches(a.archive->file(), plan.patches);
    const NamesLoad dungeons = loadDungeonNames(*a.archive, 1, kOff);
    EXPECT_EQ(dungeons.names, (std::vector<std::string>{"Crypt 2", "Mine 5"}));
    // Dungeon record 0 starts after the count and the table of 2 pairs.
    const std::int64_t record0 = 4 + 2 * 8;
    EXPECT_EQ(a.onDisk(kDungeonSlot, record0 + recordNameOffset(region.dungeons[0].items), 32), padded("Crypt 2"));
}

TEST(RegionSave, LocationLinesBeyondTheCountAreNotWritten) {
    Archive a(fixtures::regionOf({"A", "B"}));
    // Three lines against a count of 2: the extra line is dropped rather than refused, giving one
    // patch per counted location.
    const SavePlan plan = planLocationSave(*a.archive, 1, 2, {"X", "Y", "Z"}, kOff);
    ASSERT_FALSE(plan.refusal);
    EXPECT_EQ(plan.patches.size(), 2u);
}

struct RefusalCase {
    const char* name;
    std::function<SavePlan(MapsArchive&)> plan;
    const char* reason;
};

class RefusedSave : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedSave, PlansNoWrite) {
    // Two dungeons, beside locations 1 and 2, both named Keep, which the last case relies on.
    RegionContent region = fixtures::regionOf({"A", "Keep", "Keep"}, {1, 2});
    Archive a(region);
    const SavePlan plan = GetParam().plan(*a.archive);
    ASSERT_TRUE(plan.refusal);
    EXPECT_TRUE(plan.patches.empty());
    // A substring check, so the refusal may carry more text around the reason.
    EXPECT_NE(plan.refusal->find(GetParam().reason), std::string::npos) << *plan.refusal;
}

// MAPNAMES needs exactly as many lines as it holds names, while the location list refuses only
// fewer lines than records.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSave,
    ::testing::Values(
        RefusalCase{"MoreNamesThanTheRecordHolds",
                    [](MapsArchive& m) { return planMapNamesSave(m, 1, 3, {"A", "B", "C", "D"}, kOn); },
                    "the list has 4 lines and the record holds 3 names"},
        RefusalCase{"FewerNamesThanTheRecordHolds",
                    [](MapsArchive& m) { return planMapNamesSave(m, 1, 3, {"A", "B"}, kOn); },
                    "the list has 2 lines and the record holds 3 names"},
        RefusalCase{"FewerLocationLinesThanRecords",
                    [](MapsArchive& m) { return planLocationSave(m, 1, 3, {"A", "B"}, kOn); },
                    "the location list has 2 lines for 3 location records"},
        // Two dungeons of one name share a line: one line for two records.
        RefusalCase{"FewerDungeonLinesThanDungeons",
                    [](MapsArchive& m) { return planDungeonSave(m, 1, {"", "Keep", ""}, kOn); },
                    "the dungeon list has 1 names for 2 dungeon records"}),
    [](const auto& info) { return std::string(info.param.name); });

// record holds the raw bytes put in place of the slot's record; problem is text expected in the
// first reported problem.
struct DamageCase {
    const char* name;
    int slot;
    std::string record;
    const char* problem;
};

// The 4-byte little-endian encoding of v, as the records store counts and offsets.
std::string i32(std::int32_t v) {
    std::string s;
    wright::appendI32LE(s, v);
    return s;
}

class DamagedRecord : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedRecord, IsReportedAndNotSaved) {
    const DamageCase& c = GetParam();
    RegionContent region = fixtures::regionOf({"A", "B"});
    region.raw[c.slot] = c.record;
    Archive a(region);
    const std::string before = fileBytes(a.path());

    const NamesLoad names = loadMapNames(*a.archive, 1, kOn);
    const NamesLoad locations = loadLocationNames(*a.archive, 1, names.count, kOn);
    const NamesLoad dungeons = loadDungeonNames(*a.archive, 1, kOn);
    // Only the load of the damaged slot is checked; the others may be sound.
    const NamesLoad& damaged = c.slot == kNamesSlot ? names : c.slot == kLocationSlot ? locations : dungeons;
    ASSERT_FALSE(damaged.problems.empty());
    EXPECT_NE(damaged.problems.front().find(c.problem), std::string::npos) << damaged.problems.front();

    // Each save is planned from the damaged record itself; the location and dungeon plans get
    // plausible lines, so the refusal must come from the damage.
    const SavePlan plan = c.slot == kNamesSlot      ? planMapNamesSave(*a.archive, 1, names.count, names.names, kOn)
                          : c.slot == kLocationSlot ? planLocationSave(*a.archive, 1, names.count, {"A", "B"}, kOn)
                                                    : planDungeonSave(*a.archive, 1, {"A", "B"}, kOn);
    EXPECT_TRUE(plan.refusal);
    EXPECT_TRUE(plan.patches.empty());
    EXPECT_EQ(fileBytes(a.path()), before);
}

// Three names would need 4 + 3 × 32 = 100 bytes, but the record holds the count and two names, 4 +
// 2 × 32 = 68 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRecord,
    ::testing::Values(
        DamageCase{"NamesCountBeyondTheRecord", kNamesSlot, i32(3) + padded("A") + padded("B"),
                   "MAPNAMES: 3 names do not fit the record of 68 bytes; 2 do"},
        DamageCase{"NegativeNamesCount", kNamesSlot, i32(-2), "MAPNAMES: the count -2 is negative"},
        DamageCase{"LocationTablePastTheRecord", kLocationSlot, i32(0),
                   "MAPPITEM: the table of 2 locations does not fit the record of 4 bytes"},
        DamageCase{"LocationRecordOutside", kLocationSlot, i32(0) + i32(5000) + fixtures::recordBytes({"A", 0}, 1),
                   "location record 1 starts at 5008"},
        DamageCase{"LocationNameOutside", kLocationSlot,
                   i32(0) + i32(0) + i32(100) + std::string(200, '\x81'),
                   "the name of location record 0 lies at 683 to 715, outside the record of 212 bytes"},
        DamageCase{"DungeonTablePastTheRecord", kDungeonSlot, i32(40), "the table of 40 dungeons does not fit"},
        DamageCase{"DungeonNameOutside", kDungeonSlot, i32(1) + i32(0) + i32(0) + i32(1) + std::string(40, '\x81'),
                   "the name of dungeon record 0 lies at"},
        // Record 1 starts 6 bytes after record 0, inside its items: both hold
        // no items, so their names lie 6 bytes apart. Written whole and
        // zero-padded, the one written last would cut into the other.
        DamageCase{"LocationNamesOverlap", kLocationSlot,
                   i32(0) + i32(6) + i32(0) + "xx" + i32(0) + std::string(103, '\x81'),
                   "MAPPITEM: the name fields of location records 0 and 1 overlap"},
        DamageCase{"DungeonNamesOverlap", kDungeonSlot,
                   i32(2) + i32(0) + i32(0) + i32(6) + i32(0) + i32(0) + "xx" + i32(0) + std::string(103, '\x81'),
                   "MAPDITEM: the name fields of dungeon records 0 and 1 overlap"}),
    [](const auto& info) { return std::string(info.param.name); });

// Fields that are the same field, unlike ones that overlap in part, get the same bytes from either
// record and cannot cut into each other.
TEST(RegionLayout, RecordsSharingOneNameFieldAreSound) {
    // Two table entries for one record: both names are the same field.
    const std::string record = i32(0) + i32(0) + fixtures::recordBytes({"Keep", 0}, 1);
    const NameLayout layout = locationLayout(record, 2);
    EXPECT_TRUE(layout.sound()) << layout.problems.front();
    // Both entries name the record at 8, and with 0 items its name lies at 8 + 75 = 83.
    EXPECT_EQ(layout.positions, (std::vector<std::optional<std::int64_t>>{83, 83}));
}

TEST(RegionSave, AFailingWriteLeavesTheArchiveAsItWas) {
    Archive a(fixtures::regionOf({"Sentinel", "Oakford", "Wayrest"}));
    const std::string before = fileBytes(a.path());
    int writes = 0;
    // The hook runs before each write through the archive's file; the third call throws a write
    // error as a full disk would.
    a.archive->file().setWriteHook([&](std::int64_t, std::size_t) {
        if (++writes == 3) throw wright::FileError(a.path(), FileStep::Write, "No space left on device");
    });
    const SavePlan plan = planMapNamesSave(*a.archive, 1, 3, {"X", "Y", "Z"}, kOff);
    try {
        writePatches(a.archive->file(), plan.patches);
        FAIL() << "the save went through";
    } catch (const SaveError& error) {
        EXPECT_NE(std::string(error.what()).find("No space left on device; the previous bytes were put back"),
                  std::string::npos)
            << error.what();
    }
    // After the put-back the whole file is as it was before the save.
    EXPECT_EQ(fileBytes(a.path()), before);
}

TEST(RegionSave, AFailingRestoreIsSaid) {
    Archive a(fixtures::regionOf({"Sentinel", "Oakford"}));
    int writes = 0;
    // From the second call on every write fails, including those that would put the earlier bytes
    // back.
    a.archive->file().setWriteHook([&](std::int64_t, std::size_t) {
        if (++writes >= 2) throw wright::FileError(a.path(), FileStep::Write, "Input/output error");
    });
    try {
        writePatches(a.archive->file(), planMapNamesSave(*a.archive, 1, 2, {"X", "Y"}, kOff).patches);
        FAIL() << "the save went through";
    } catch (const SaveError& error) {
        EXPECT_NE(std::string(error.what()).find("putting the previous bytes back failed too"), std::string::npos)
            << error.what();
    }
}

// A region loaded whole, as the window and wright load it: what damage
// each kind of region gathers, and whether its names may then be saved.
struct WholeRegionCase {
    std::string name;
    RegionContent region;
    LineBreakNames lineBreaks;
    std::vector<std::string> damage;
};

// Lets gtest name a failing case by its name rather than dumping its region.
void PrintTo(const WholeRegionCase& c, std::ostream* os) {
    *os << c.name;
}

class WholeRegionLoad : public ::testing::TestWithParam<WholeRegionCase> {};

TEST_P(WholeRegionLoad, GathersTheDamageOfEveryRecordInOrder) {
    const WholeRegionCase& c = GetParam();
    Archive a(c.region);
    const RegionLoad load = loadRegion(*a.archive, 1, kOff, kAsStored, c.lineBreaks);
    EXPECT_EQ(load.damage, c.damage);
    // A load is sound exactly when no damage was gathered.
    EXPECT_EQ(load.sound(), c.damage.empty());
    // The names are loaded whole even when the region has damage.
    EXPECT_EQ(load.names.names, c.region.names);
}

RegionContent withDungeons(RegionContent region, std::vector<RecordContent> dungeons) {
    region.dungeons = std::move(dungeons);
    return region;
}

const std::string kLineBreakDamage = "MAPNAMES: name 1 holds a line break, which the names list cannot show";

INSTANTIATE_TEST_SUITE_P(
    Regions, WholeRegionLoad,
    ::testing::Values(
        WholeRegionCase{"SoundWithADungeon", fixtures::regionOf({"Sentinel", "Oakford"}, {1}), LineBreakNames::Damage,
                        {}},
        WholeRegionCase{"ANameWithALineBreakIsDamageForTheList",
                        fixtures::regionOf({"Sentinel", "Oak\r\nford"}), LineBreakNames::Damage, {kLineBreakDamage}},
        WholeRegionCase{"ANameWithALineBreakIsTakenForACatalogue",
                        fixtures::regionOf({"Sentinel", "Oak\r\nford"}), LineBreakNames::Taken, {}},
        WholeRegionCase{"ADungeonWithoutItsLocationComesLast",
                        withDungeons(fixtures::regionOf({"Sentinel", "Oak\nford"}), {{"Nowhere", 1}}),
                        LineBreakNames::Damage,
                        {kLineBreakDamage, "the dungeon \"Nowhere\" has no location of its name"}}),
    [](const ::testing::TestParamInfo<WholeRegionCase>& info) { return info.param.name; });

TEST(WholeRegionProgress, ReportsEachRecordBeforeAndAfterItIsRead) {
    Archive a(withDungeons(fixtures::regionOf({"Sentinel", "Oakford"}), {{"Oakford", 2}, {"Nowhere", 1}}));
    std::vector<std::string> reports;
    RegionLoadProgress progress;
    // Record kinds are reported by their number, so the expected lines name records 0, 1 and 2.
    progress.reading = [&](RegionRecord record) { reports.push_back("reading " + std::to_string(static_cast<int>(record))); };
    progress.read = [&](RegionRecord record, const RegionLoad& soFar, const std::vector<std::string>& damage) {
        reports.push_back("read " + std::to_string(static_cast<int>(record)) + " with " + std::to_string(damage.size()) +
                          " damaged, " + std::to_string(soFar.damage.size()) + " so far");
    };
    // Each record gets a call before it is read and one after, with its own damage and the load's
    // damage so far.
    const RegionLoad load = loadRegion(*a.archive, 1, kOff, kAsStored, LineBreakNames::Damage, progress);
    // The dungeon without its location is told by the load's end alone: the
    // window names it in a line and a message of its own.
    EXPECT_EQ(reports, (std::vector<std::string>{"reading 0", "read 0 with 0 damaged, 0 so far", "reading 1",
                                                 "read 1 with 0 damaged, 0 so far", "reading 2",
                                                 "read 2 with 0 damaged, 0 so far"}));
    // Dungeon 1, "Nowhere", has no location of its name.
    ASSERT_TRUE(load.placement.unmatched);
    EXPECT_EQ(*load.placement.unmatched, 1u);
    // The unmatched dungeon alone makes the load unsound, though no record reported damage.
    EXPECT_FALSE(load.sound());
    // Oakford's dungeon is placed beside location 1; the unmatched one gets no line.
    EXPECT_EQ(load.placement.lines, (std::vector<std::string>{"", "Oakford"}));
}

}  // namespace
}  // namespace wright::arcwright

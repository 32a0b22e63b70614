/*
 * Builds seed inputs for the archive fuzz targets and writes each as a raw byte file under
 * corpus/<target>/<name>. writeArcwrightSeeds makes a scratch directory and calls each builder in
 * turn. The builders that need real archive bytes write a fixture archive into scratch, read back
 * the bytes they need, and delete it before the next builder runs. Every seed is a few leading
 * option, length or size fields followed by payload bytes, in the layout built by the matching
 * helper below.
 */
#include "fuzz/seeds/arcwright_seeds.h"

#include "arcwright/fixtures/archive_fixtures.h"
#include "fileio/rollback_journal.h"
#include "fuzz/arcwright/journal_archives.h"
#include "arcwright/monster_names.h"
#include "fileio/little_endian.h"

#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace wright::arcwright;

namespace {

// Creates the target directory if needed and truncates any earlier file of the same name, so
// running the generator again replaces seeds rather than appending to them.
void seed(const fs::path& corpus, const std::string& target, const std::string& name, const std::string& bytes) {
    fs::create_directories(corpus / target);
    std::ofstream out(corpus / target / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns the whole file as bytes; a file that cannot be opened yields an empty string, because
// the stream iterator starts at its end.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Encodes v with appendI32LE so the size and count fields below can be spliced into records and
// directories in place.
std::string i32(std::int32_t v) {
    std::string bytes;
    wright::appendI32LE(bytes, v);
    return bytes;
}

// The directory of an archive built from these regions.
std::string directoryOf(const fs::path& scratch, const std::vector<fixtures::RegionContent>& regions,
                        bool fillToDirectory) {
    const fs::path path = scratch / "MAPS.BSA";
    fixtures::writeMapsArchive(path.string(), regions, fillToDirectory);
    std::ifstream in(path, std::ios::binary);
    // Only kDirectorySize bytes from kMapsDirectoryOffset are kept; if the archive ends earlier,
    // the unread tail stays zero from the buffer's initial fill.
    in.seekg(kMapsDirectoryOffset);
    std::string bytes(kDirectorySize, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    fs::remove(path);
    return bytes;
}

// The leading byte is 0 for every seed except file_cut_short, which sets it to 1 and carries the
// same directory bytes.
void directorySeeds(const fs::path& corpus, const fs::path& scratch) {
    const std::string target = "fuzz_maps_directory";
    const std::string demo = directoryOf(scratch, fixtures::demoRegions(), true);
    seed(corpus, target, "demo_to_the_directory", std::string(1, '\0') + demo);
    seed(corpus, target, "one_region", std::string(1, '\0') + directoryOf(scratch, {fixtures::regionOf({"Sentinel"})}, false));
    seed(corpus, target, "file_cut_short", std::string(1, '\x01') + demo);
    std::string negative = demo;
    // Overwrites the field 14 bytes into entry 5, which starts at byte 5 * kDirectoryEntrySize,
    // with -8. std::string::replace throws std::out_of_range if that position is past the end of
    // the directory.
    negative.replace(5 * kDirectoryEntrySize + 14, 4, i32(-8));
    seed(corpus, target, "negative_size", std::string(1, '\0') + negative);
    std::string past = demo;
    // Entry 200 must also lie inside kDirectorySize for this replace. 0x7FFFFFF0 is just below
    // INT32_MAX, so adding it to any nonzero offset overflows a 32-bit value.
    past.replace(200 * kDirectoryEntrySize + 14, 4, i32(0x7FFFFFF0));
    seed(corpus, target, "past_the_directory", std::string(1, '\0') + past);
}

// region, options, lead, the four sizes, then the four records back to back.
std::string regionInput(int region, bool french, std::int32_t lead, const fixtures::RegionContent& content) {
    // A slot set in content.raw replaces the record built from content. value_or still evaluates
    // its argument, so each builder runs even when its record is overridden. The unread slot is
    // unreadSize bytes of 0x5A.
    const std::string records[kSlotsPerRegion] = {
        content.raw[kLocationSlot].value_or(fixtures::locationRecords(content.locations)),
        content.raw[kDungeonSlot].value_or(fixtures::dungeonRecords(content.dungeons)),
        content.raw[kUnreadSlot].value_or(std::string(static_cast<std::size_t>(content.unreadSize), '\x5A')),
        content.raw[kNamesSlot].value_or(fixtures::mapNamesRecord(content.names)),
    };
    // Region and the options flag are one byte each, so region values above 255 are truncated. For
    // example, region 61 with french set starts 0x3D 0x01.
    std::string input{static_cast<char>(region), static_cast<char>(french ? 1 : 0)};
    input += i32(lead);
    // Sizes are taken from the final records, so an overridden raw record always gets a size field
    // that matches its length.
    for (const std::string& record : records) input += i32(static_cast<std::int32_t>(record.size()));
    for (const std::string& record : records) input += record;
    return input;
}

void regionSeeds(const fs::path& corpus) {
    const std::string target = "fuzz_region_records";
    const std::vector<std::string> names{"Sentinel", "Ch^ne", std::string(32, 'N'), "Oakford"};
    seed(corpus, target, "names_locations_dungeons", regionInput(0, false, 0, fixtures::regionOf(names, {1, 3})));
    seed(corpus, target, "french_letters", regionInput(5, true, 100, fixtures::regionOf({"Ch^ne", "#le", "Oakford"}, {0})));
    seed(corpus, target, "no_names", regionInput(17, false, 0, fixtures::regionOf({})));
    fixtures::RegionContent damaged = fixtures::regionOf({"Sentinel", "Oakford"});
    // The dungeon record is replaced wholesale, with four encoded integers followed by 40 bytes of
    // 0x81; its size field is still computed from this replacement.
    damaged.raw[kDungeonSlot] = i32(1) + i32(0) + i32(0) + i32(1) + std::string(40, '\x81');
    seed(corpus, target, "dungeon_name_outside", regionInput(61, false, 4, damaged));
    fixtures::RegionContent counted = fixtures::regionOf({"Sentinel"});
    // The names record becomes the value 3 followed by only 32 'A' bytes, so its stated size fits
    // exactly while the content is short.
    counted.raw[kNamesSlot] = i32(3) + std::string(32, 'A');
    seed(corpus, target, "count_past_the_record", regionInput(2, false, 0, counted));
}

// region, options, the edited text after its two-byte length, then the
// region's records as for the unedited saves.
std::string editedRegionInput(int region, bool french, const std::string& edited,
                              const fixtures::RegionContent& content) {
    // The lead is fixed at 0 here, and the lead field stays in the output after the edited text.
    const std::string unedited = regionInput(region, french, 0, content);
    std::string input = unedited.substr(0, 2);
    // The text length is written low byte first and truncated to 16 bits. A 300-byte text gives
    // 0x2C 0x01, and texts of 65536 bytes or more would be misdescribed.
    input.push_back(static_cast<char>(edited.size() & 0xFF));
    input.push_back(static_cast<char>(edited.size() >> 8));
    return input + edited + unedited.substr(2);
}

void editedRegionSeeds(const fs::path& corpus) {
    const std::string target = "fuzz_edited_region_save";
    const std::vector<std::string> names{"Sentinel", "Ch^ne", std::string(32, 'N'), "Oakford"};
    seed(corpus, target, "renamed_with_dungeons",
         editedRegionInput(0, false, "Daggerfall\nChene\n" + std::string(40, 'L') + "\nWayrest",
                           fixtures::regionOf(names, {1, 3})));
    seed(corpus, target, "french_letters",
         editedRegionInput(5, true, "Ch\xEAne d'or\n\xCEle\nOakford", fixtures::regionOf({"Ch^ne", "#le", "Oakford"}, {0})));
    seed(corpus, target, "dungeon_line_emptied",
         editedRegionInput(3, false, "A2\n\nC2", fixtures::regionOf({"A", "B", "C"}, {1, 2})));
    seed(corpus, target, "fewer_lines", editedRegionInput(9, false, "One\nTwo", fixtures::regionOf({"A", "B", "C"})));
    seed(corpus, target, "more_lines",
         editedRegionInput(9, true, "One\nTwo\nThree\nFour", fixtures::regionOf({"A", "B", "C"}, {2})));
    seed(corpus, target, "zero_and_cr_in_a_line",
         editedRegionInput(61, false, std::string("Sen\0tinel\r\nB", 12), fixtures::regionOf({"Sentinel", "B"}, {0})));
}

// options, the edited text after its two-byte length, then the file.
std::string editedMonsterInput(bool french, const std::string& edited, const std::string& file) {
    // The layout matches editedRegionInput, with no region byte; the same 16-bit limit on the
    // edited text applies.
    std::string input{static_cast<char>(french ? 1 : 0), static_cast<char>(edited.size() & 0xFF),
                      static_cast<char>(edited.size() >> 8)};
    return input + edited + file;
}

void monsterSeeds(const fs::path& corpus, const fs::path& scratch) {
    const std::string target = "fuzz_monster_names";
    const fs::path path = scratch / "MONSTER.BSA";
    fixtures::writeMonsterArchive(path.string(), fixtures::demoMonsterNames(), kMonsterMinimumSize);
    const std::string demo = fileBytes(path);
    fs::remove(path);
    seed(corpus, target, "demo_names", std::string(1, '\0') + demo);
    seed(corpus, target, "demo_names_french", std::string(1, '\x01') + demo);
    seed(corpus, target, "one_byte_short", std::string(1, '\0') + demo.substr(0, demo.size() - 1));

    const std::string edited = "fuzz_edited_monster_save";
    std::string renamed;
    // Each of the kMonsterCount lines ends in '\n', so the text also ends with an empty final
    // line.
    for (int i = 0; i < kMonsterCount; ++i) renamed += "Monster " + std::to_string(i) + "\n";
    seed(corpus, edited, "every_name", editedMonsterInput(false, renamed, demo));
    seed(corpus, edited, "french_letters", editedMonsterInput(true, "Li\xE8vre\n\xC9lan\n" + std::string(30, 'X'), demo));
    seed(corpus, edited, "more_lines", editedMonsterInput(false, renamed + "Extra\nAnother", demo));
    // Pairs a short edit with a file one byte below kMonsterMinimumSize.
    seed(corpus, edited, "one_byte_short", editedMonsterInput(false, "Rat", demo.substr(0, demo.size() - 1)));
}

// options, the writes made before the opening, then the journal: whole
// journals of the fixed save of each archive after some of its writes, and
// journals cut short, damaged, or naming bytes outside the name fields.
void journalSeeds(const fs::path& corpus, const fs::path& scratch) {
    const std::string target = "fuzz_journal_recovery";
    for (const bool maps : {false, true}) {
        const fuzzing::JournalArchive archive((scratch / (maps ? "MAPS.BSA" : "MONSTER.BSA")).string(), maps);
        const std::string kind = maps ? "maps" : "monster";
        std::string journal;
        {
            wright::ArchiveFile file(archive.path(), wright::Access::ReadWrite);
            std::vector<wright::JournalField> fields;
            for (const wright::FieldPatch& p : archive.save())
                fields.push_back({p.position, file.readAt(p.position, p.bytes.size()), p.bytes});
            wright::writeJournal(file, fields);
            journal = fileBytes(wright::journalPath(file));
            wright::removeJournal(file);
        }
        // Flags byte: bit 0 marks maps, bit 1 marks read-only, so a read-only maps seed gets 3.
        // The write count is truncated to one byte.
        const auto input = [&](bool readOnly, std::size_t written, const std::string& bytes) {
            return std::string{static_cast<char>((maps ? 1 : 0) | (readOnly ? 2 : 0)), static_cast<char>(written)} +
                   bytes;
        };
        seed(corpus, target, kind + "_whole_before_any_write", input(false, 0, journal));
        seed(corpus, target, kind + "_whole_after_three_writes", input(true, 3, journal));
        seed(corpus, target, kind + "_cut_inside_its_header", input(false, 0, journal.substr(0, 20)));
        seed(corpus, target, kind + "_cut_short", input(true, 2, journal.substr(0, journal.size() - 1)));
        std::string damaged = journal;
        // Flips bit 0x40 of the byte 20 from the end, which assumes the journal is at least 20
        // bytes long.
        damaged[damaged.size() - 20] ^= 0x40;
        seed(corpus, target, kind + "_damaged_after_two_writes", input(false, 2, damaged));
        {
            wright::ArchiveFile file(archive.path(), wright::Access::ReadWrite);
            // Uses the same field order as the save above, so the recorded prior bytes are "EVIL"
            // and the new bytes are the file's own first four.
            wright::writeJournal(file, {{0, "EVIL", file.readAt(0, 4)}});
            seed(corpus, target, kind + "_naming_the_first_bytes", input(true, 0, fileBytes(wright::journalPath(file))));
            wright::removeJournal(file);
        }
        fs::remove(archive.path());
    }
}

}  // namespace

void writeArcwrightSeeds(const fs::path& corpus) {
    // The process id in the name keeps concurrent generators from sharing, and then deleting, each
    // other's scratch directory.
    const fs::path scratch = fs::temp_directory_path() / ("arcwright-seeds-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    directorySeeds(corpus, scratch);
    regionSeeds(corpus);
    editedRegionSeeds(corpus);
    monsterSeeds(corpus, scratch);
    journalSeeds(corpus, scratch);
    fs::remove_all(scratch);
}

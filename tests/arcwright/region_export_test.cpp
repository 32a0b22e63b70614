/*
 * Tests exportRegionRecords, which copies the four records of one region in a MAPS.BSA archive
 * into a folder as MAPPITEM, MAPDITEM, MAPTABLE and MAPNAMES files and reports each step through a
 * line callback. The Exported fixture writes an archive from fixture regions, opens it and
 * collects the reported lines. Each test compares those lines, the folder's listing and the files'
 * bytes against the table of records the fixture says it built. The cases cover an older, longer
 * file in the way, record names that cannot be file names, a target that cannot be written, and an
 * archive cut short while open.
 */
#include "arcwright/fixtures/archive_fixtures.h"
#include "arcwright/region_export.h"
#include "fileio/file_writer.h"
#include "tests/arcwright/file_bytes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace wright::arcwright {
namespace {

using fixtures::RegionContent;
using wright::arcwright::testing::fileBytes;
using wright::testing::TempDir;

// Members are built in declaration order, so dir exists before the constructor body fills built
// and archive, and archive is closed before dir goes away.
struct Exported {
    explicit Exported(std::vector<RegionContent> regions) {
        // The output folder must exist before run() writes into it and before files() lists it.
        std::filesystem::create_directory(out());
        // built keeps each record's name, file offset, size and bytes as written, indexed as
        // built[region][slot].
        built = fixtures::writeMapsArchive(dir.file("MAPS.BSA"), regions);
        archive = std::make_unique<MapsArchive>(dir.file("MAPS.BSA"));
    }
    // Exports one region and returns the reported lines in order; the second callback shows record
    // names exactly as stored.
    std::vector<std::string> run(int region) {
        std::vector<std::string> lines;
        exportRegionRecords(
            *archive, region, out(), [&](const std::string& line) { lines.push_back(line); },
            [](std::string_view name) { return std::string(name); });
        return lines;
    }
    std::string out() const { return dir.file("out"); }
    // Sorted so comparisons do not depend on directory order; a leftover temporary file would show
    // up in this list.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(out())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    TempDir dir;
    fixtures::BuiltArchive built;
    std::unique_ptr<MapsArchive> archive;
};

TEST(ExportRegion, WritesTheFourRecordsByteForByte) {
    std::vector<RegionContent> regions(1, fixtures::regionOf({"Sentinel", "Oakford"}, {1}));
    // The checks below expect the MAPTABLE record of this region to export as 0 bytes.
    regions[0].unreadSize = 0;
    Exported e(regions);
    // MAPPITEM.000 already exists and is longer than the new data, so a leftover tail would fail
    // the byte check below.
    wright::testing::writeBytes(e.out() + "/MAPPITEM.000", "an older file, longer than nothing at all");

    // Each record gets a start line and a completion line with its size, in the order of slots 0
    // to 3 of built.
    EXPECT_EQ(e.run(0), (std::vector<std::string>{
                            "Export Region Data File MAPPITEM.000...",
                            "Export Region Data File MAPPITEM.000 completed. (" + std::to_string(e.built[0][0].size) + " bytes)",
                            "Export Region Data File MAPDITEM.000...",
                            "Export Region Data File MAPDITEM.000 completed. (" + std::to_string(e.built[0][1].size) + " bytes)",
                            "Export Region Data File MAPTABLE.000...",
                            "Export Region Data File MAPTABLE.000 completed. (0 bytes)",
                            "Export Region Data File MAPNAMES.000...",
                            "Export Region Data File MAPNAMES.000 completed. (" + std::to_string(e.built[0][3].size) + " bytes)",
                        }));
    // Slot 2 is left out here because its file is checked to be empty on the next line.
    for (int s : {0, 1, 3}) EXPECT_EQ(fileBytes(e.out() + "/" + e.built[0][s].name), e.built[0][s].bytes);
    EXPECT_EQ(fileBytes(e.out() + "/MAPTABLE.000"), "");
    // Exactly four entries: nothing else, such as a temporary file, was left in the folder.
    EXPECT_EQ(e.files(), (std::vector<std::string>{"MAPDITEM.000", "MAPNAMES.000", "MAPPITEM.000", "MAPTABLE.000"}));
}

// name labels the test instance, recordName goes into slot 1 (MAPDITEM), and why is the reason
// expected in its skip line.
struct NameCase {
    const char* name;
    std::string recordName;
    const char* why;
};

class UnusableName : public ::testing::TestWithParam<NameCase> {};

TEST_P(UnusableName, IsSkippedAndTheNextSlotExported) {
    std::vector<RegionContent> regions(1, fixtures::regionOf({"Sentinel"}));
    regions[0].recordNames[1] = GetParam().recordName;
    Exported e(regions);
    const auto lines = e.run(0);
    // Still eight lines: the bad record keeps its start line, its outcome becomes a skip line, and
    // the slots after it are exported.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[3], "Export Region Data File " + GetParam().recordName + " skipped: " + GetParam().why + ".");
    EXPECT_EQ(e.files(), (std::vector<std::string>{"MAPNAMES.000", "MAPPITEM.000", "MAPTABLE.000"}));
    // For "../escaped" this shows nothing was written beside the output folder.
    EXPECT_FALSE(std::filesystem::exists(e.dir.file("escaped")));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableName,
                         ::testing::Values(NameCase{"Empty", "", "the record has no name"},
                                           NameCase{"Dot", ".", "\".\" names a folder"},
                                           NameCase{"DotDot", "..", "\"..\" names a folder"},
                                           NameCase{"Slash", "../escaped", "the name holds a path separator"},
                                           NameCase{"Backslash", "a\\b", "the name holds a path separator"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportRegion, AFileThatCannotBeWrittenIsReportedAndTheNextSlotGoesOn) {
    Exported e({fixtures::regionOf({"Sentinel"})});
    // A folder named MAPDITEM.000 stands where that file would go, so writing it fails.
    std::filesystem::create_directory(e.out() + "/MAPDITEM.000");
    const auto lines = e.run(0);
    ASSERT_EQ(lines.size(), 8u);
    // rfind at 0 is a prefix check; the system's error text after the prefix varies.
    EXPECT_EQ(lines[3].rfind("Export Region Data File MAPDITEM.000 failed: ", 0), 0u) << lines[3];
    EXPECT_EQ(fileBytes(e.out() + "/MAPNAMES.000"), e.built[0][3].bytes);
    // No temporary file stays behind.
    EXPECT_EQ(e.files(), (std::vector<std::string>{"MAPDITEM.000", "MAPNAMES.000", "MAPPITEM.000", "MAPTABLE.000"}));
}

TEST(ExportRegion, AnArchiveShorterThanARecordGivesWhatItHolds) {
    Exported e({fixtures::regionOf({"Sentinel", "Oakford"})});
    const auto& names = e.built[0][3];
    // Cuts the file 10 bytes into the MAPNAMES record, which is read last, so only that record is
    // short.
    std::filesystem::resize_file(e.dir.file("MAPS.BSA"), names.offset + 10);  // while the archive is open
    const auto lines = e.run(0);
    // Written as far as the archive goes, and not called complete.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[6], "Export Region Data File MAPNAMES.000...");
    EXPECT_EQ(lines[7], "Export Region Data File MAPNAMES.000 incomplete: the archive holds only 10 of its " +
                            std::to_string(names.size) + " bytes, which were written.");
    EXPECT_EQ(fileBytes(e.out() + "/MAPNAMES.000"), names.bytes.substr(0, 10));
}

TEST(ReplaceFile, WritesTheBytesOverAnOldFile) {
    TempDir dir;
    wright::testing::writeBytes(dir.file("Region5.map"), "old names, more of them than now\r\n");
    wright::writeWholeFile(dir.file("Region5.map"), "Ch\xEAne\r\n");
    EXPECT_EQ(fileBytes(dir.file("Region5.map")), "Ch\xEAne\r\n");
    // Only one entry in the folder: writeWholeFile left no temporary file beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
    // The region number is written in plain decimal with no padding, 5 giving Region5.map and 61
    // giving Region61.map.
    EXPECT_EQ(regionMapFileName(5), "Region5.map");
    EXPECT_EQ(regionMapFileName(61), "Region61.map");
}

}  // namespace
}  // namespace wright::arcwright

/*
 * Tests reading and saving quest record files. Such a file is a 2-byte header giving the index
 * length in bytes, then an index of 6-byte entries (an id and an absolute offset), then the record
 * bytes. Each record runs from its offset to the next offset, and the last runs to the end of the
 * file. parseQuestFile and ReadQuestFile validate that layout and throw QuestFileError with a
 * reason. questFileImage, WriteQuestFile and saveQuestFile rebuild the index from the record data.
 * saveQuestFile updates the table's offsets only when the save succeeds. Fault tests use
 * FileSizeLimit and WriteFaults to fail each write step, then check that the old file, the offsets
 * and the folder's listing are unchanged.
 */
#include "fileio/write_faults.h"
#include "questwright/fixtures/quest_fixtures.h"
#include "questwright/quest_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/posix_only.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace wright::questwright {
namespace {

using fixtures::IndexEntry;
using fixtures::questImage;
using fixtures::rawQuestImage;
using wright::testing::readBytes;
using wright::testing::TempDir;
using wright::testing::writeBytes;

// The names of the files in a folder, hidden ones too, in order: what a
// save left beside the quest.
std::vector<std::string> fileNames(const std::string& folder) {
    // Subfolders are skipped and the names are sorted, so the result can be compared with an exact
    // list.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (!entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The expected id, absolute offset and bytes of one parsed record.
struct Layout {
    std::uint16_t id;
    std::uint32_t offset;
    std::string data;
};

void expectTable(const RecordTable& table, const std::vector<Layout>& expected) {
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table[i].id, expected[i].id) << "record " << i;
        EXPECT_EQ(table[i].offset, expected[i].offset) << "record " << i;
        EXPECT_EQ(table[i].data, expected[i].data) << "record " << i;
    }
}

TEST(QuestFileRead, HeaderOfThirteenIsTwoRecordsAndIsWrittenBackAsTwelve) {
    // Header 13 holds two whole 6-byte entries plus one stray byte; the records start at 2 + 12 =
    // 14, so 14..17 gives "abc" and 17..end gives "defg".
    const std::string image = rawQuestImage(13, {{7, 14}, {9, 17}}, "abcdefg");
    const RecordTable table = parseQuestFile(image);
    expectTable(table, {{7, 14, "abc"}, {9, 17, "defg"}});
    std::string expected = image;
    // On write the header becomes 12, two entries times 6, and every other byte is unchanged.
    expected[0] = 12;
    EXPECT_EQ(questFileImage(table), expected);
}

TEST(QuestFileRead, EqualOffsetsGiveAnEmptyRecordAndTheLastRunsToTheEnd) {
    // Three records; the middle one is empty, the last takes the trailing bytes.
    const std::string image = rawQuestImage(18, {{1, 20}, {2, 22}, {3, 22}}, std::string("ab" "trailing\0\xFF", 12));
    expectTable(parseQuestFile(image), {{1, 20, "ab"}, {2, 22, ""}, {3, 22, std::string("trailing\0\xFF", 10)}});
}

struct RefusalCase {
    const char* name;
    std::string image;
    const char* reason;  // a part of the message
};

class QuestFileRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(QuestFileRefusal, IsRefusedWithItsReason) {
    const RefusalCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("BAD.QRC");
    writeBytes(path, c.image);
    // Pass 0 parses the bytes in memory and pass 1 reads the same bytes from disk; both must
    // refuse with the same reason.
    for (int pass = 0; pass < 2; ++pass) {
        try {
            if (pass == 0) {
                parseQuestFile(c.image);
            } else {
                ReadQuestFile(path);
            }
            ADD_FAILURE() << "accepted, pass " << pass;
        } catch (const QuestFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuestFileRefusal,
    ::testing::Values(
        RefusalCase{"EmptyFile", "", "ends inside its 2-byte header"},
        RefusalCase{"OneByte", "\x06", "ends inside its 2-byte header"},
        // A header below one entry gives no record, whatever follows it.
        RefusalCase{"HeaderOnly", rawQuestImage(0, {}, ""), "an index of 0 bytes, less than one 6-byte entry"},
        RefusalCase{"HeaderZeroBeforeText", rawQuestImage(0, {}, "important text"),
                    "index of 0 bytes, less than one 6-byte entry: the file holds no record"},
        RefusalCase{"HeaderOne", rawQuestImage(1, {}, "important text"), "an index of 1 bytes"},
        RefusalCase{"HeaderFive", rawQuestImage(5, {}, "important text"), "an index of 5 bytes"},
        RefusalCase{"IndexPastTheEnd", rawQuestImage(12, {{1, 14}}, ""), "beyond the end of the file"},
        RefusalCase{"OffsetInsideTheIndex", rawQuestImage(12, {{1, 13}, {2, 14}}, "ab"), "before the end of the index"},
        RefusalCase{"OffsetsDescending", rawQuestImage(12, {{1, 16}, {2, 15}}, "abcd"), "not ascending"},
        RefusalCase{"OffsetBeyondTheEnd", rawQuestImage(12, {{1, 14}, {2, 19}}, "abcd"), "beyond the end of the file"},
        RefusalCase{"RecordOverTenThousand", rawQuestImage(6, {{1, 8}}, std::string(10001, 'a')),
                    "10001 bytes long, more than 10000"},
        RefusalCase{"MiddleRecordOverTenThousand",
                    rawQuestImage(12, {{1, 14}, {2, 10015}}, std::string(10002, 'a')), "record 0 is 10001 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// A sparse file: as long as asked, with no disk blocks behind it, so a reader
// that took it whole would show in the test's memory.
void sparseQuest(const std::string& path, std::uint64_t length) {
    // The file starts as a valid one-record quest, then resize_file pads it with zeros to the
    // length asked.
    writeBytes(path, questImage({{1, "x"}}));
    std::filesystem::resize_file(path, length);
}

TEST(QuestFileRead, AFileLongerThanAnyQuestIsRefusedFromItsLength) {
    TempDir dir;
    const std::string path = dir.file("HUGE.QRC");
    // The second length, 4 GiB, does not fit in 32 bits.
    for (const std::uint64_t length : {kMaxQuestFileSize + 1, std::uint64_t{4} << 30}) {
        sparseQuest(path, length);
        try {
            ReadQuestFile(path);
            ADD_FAILURE() << "accepted " << length;
        } catch (const QuestFileError& error) {
            EXPECT_EQ(std::string(error.what()), "the file is " + std::to_string(length) +
                                                     " bytes long, more than a quest file can be (109285534 bytes)");
        }
    }
    // At the bound the length alone does not refuse it; its one record does.
    sparseQuest(path, kMaxQuestFileSize);
    try {
        ReadQuestFile(path);
        ADD_FAILURE() << "accepted";
    } catch (const QuestFileError& error) {
        EXPECT_NE(std::string(error.what()).find("record 0 is 109285526 bytes long"), std::string::npos) << error.what();
    }
}

TEST(QuestFileRead, ARecordOfExactlyTenThousandBytesIsRead) {
    const std::string record(kMaxRecordSize, 'z');
    EXPECT_EQ(parseQuestFile(questImage({{1, record}})).at(0).data, record);
}

// Each case expects the whole message, not just a part of it.
TEST(QuestFileRead, AMissingFileAFolderOrAPipeIsRefused) {
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> cases{
        {dir.file("NONE.QRC"), "cannot open the file: No such file or directory"},
        {dir.path(), "it is a folder"},
    };
    // Opened, a FIFO would wait for a writer; Windows has none.
    if (wright::testing::makeFifo(dir.file("PIPE.QRC")) != ENOSYS) {
        ASSERT_TRUE(std::filesystem::is_fifo(dir.file("PIPE.QRC")));
        cases.push_back({dir.file("PIPE.QRC"), "it is not a regular file"});
    }
    for (const auto& [path, reason] : cases) {
        try {
            ReadQuestFile(path);
            ADD_FAILURE() << "accepted " << path;
        } catch (const QuestFileError& error) {
            EXPECT_EQ(std::string(error.what()), reason);
        }
    }
}

TEST(QuestFileRead, ReportsTheHeaderStepAndTheRecordsStepOnlyWhenTheIndexIsValid) {
    TempDir dir;
    std::vector<ReadStep> steps;
    auto record = [&steps](ReadStep s) { steps.push_back(s); };
    writeBytes(dir.file("A.QRC"), questImage({{1, "x"}}));
    // The callback is optional; here it records each step reported.
    ReadQuestFile(dir.file("A.QRC"), record);
    EXPECT_EQ(steps, (std::vector<ReadStep>{ReadStep::Header, ReadStep::Records}));
    steps.clear();
    writeBytes(dir.file("B.QRC"), rawQuestImage(12, {{1, 16}, {2, 15}}, "abcd"));
    // Descending offsets fail after the header is read but before the records are, so only Header
    // is reported.
    EXPECT_THROW(ReadQuestFile(dir.file("B.QRC"), record), QuestFileError);
    EXPECT_EQ(steps, std::vector<ReadStep>{ReadStep::Header});
}

TEST(QuestFileRead, AReadOnlyFileIsReadAndItsSaveIsRefused) {
    TempDir dir;
    const std::string path = dir.file("RO.QRC");
    const std::string image = questImage({{5, "hello"}, {6, "world"}});
    writeBytes(path, image);
    // Write permission is removed for everyone; reading still succeeds.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    RecordTable table = ReadQuestFile(path);
    ASSERT_EQ(table.size(), 2u);
    table[0].data = "changed";
    try {
        saveQuestFile(path, table);
        ADD_FAILURE() << "saved over a read-only file";
    } catch (const QuestFileError& error) {
        EXPECT_STREQ(error.what(), "the file is read-only");
    }
    // The refused save changed nothing on disk.
    EXPECT_EQ(readBytes(path), image);
}

TEST(QuestFileWrite, ByteIdenticalRoundTripWithDuplicateAndUnorderedIds) {
    TempDir dir;
    const std::string path = dir.file("QUEST.QRC");
    auto records = fixtures::gameQuest(3, 40);
    records[5].id = records[2].id;   // duplicate
    records[6].id = 1;               // out of order
    records[7].bytes.clear();        // empty
    const std::string image = questImage(records);
    writeBytes(path, image);
    RecordTable table = ReadQuestFile(path);
    // A save neither sorts the ids, nor merges duplicates, nor drops empty records: the bytes come
    // back identical.
    saveQuestFile(path, table);
    EXPECT_EQ(readBytes(path), image);
}

TEST(QuestFileWrite, ASizeChangeMovesOnlyTheLaterOffsets) {
    TempDir dir;
    const std::string path = dir.file("Q.QRC");
    writeBytes(path, questImage({{1, "aaaa"}, {2, "bbbb"}, {3, "cccc"}, {4, "dddd"}}));
    RecordTable table = ReadQuestFile(path);
    // Four records: 2 + 4 × 6 = 26, then one every 4 bytes.
    const std::vector<std::uint32_t> before{26, 30, 34, 38};
    for (std::size_t i = 0; i < 4; ++i) ASSERT_EQ(table[i].offset, before[i]);
    table[1].data = "bbbbbbb";  // +3
    table[2].data.clear();     // -4: written with the same offset as the record after it
    saveQuestFile(path, table);
    // Record 2 starts 3 bytes later, at 37; being empty, it shares offset 37 with record 3.
    // Records 0 and 1 keep theirs.
    const std::vector<std::uint32_t> after{26, 30, 37, 37};
    // saveQuestFile wrote the new offsets back into the caller's table.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(table[i].offset, after[i]) << i;
    expectTable(ReadQuestFile(path), {{1, 26, "aaaa"}, {2, 30, "bbbbbbb"}, {3, 37, ""}, {4, 37, "dddd"}});
}

TEST(QuestFileWrite, AGapBeforeTheFirstRecordIsClosedSoTheFileStaysConsistent) {
    // The records start 5 bytes after the index; written back, they follow it.
    const RecordTable table = parseQuestFile(rawQuestImage(12, {{1, 19}, {2, 21}}, "GAP!!" "abcde"));
    expectTable(table, {{1, 19, "ab"}, {2, 21, "cde"}});
    const std::string written = questFileImage(table);
    EXPECT_EQ(written, questImage({{1, "ab"}, {2, "cde"}}));
    // Without the gap the offsets become 14 and 16.
    expectTable(parseQuestFile(written), {{1, 14, "ab"}, {2, 16, "cde"}});
}

TEST(QuestFileWrite, EveryWrittenOffsetAgreesWithTheRecordsAfterIt) {
    RecordTable table = parseQuestFile(questImage(fixtures::gameQuest(9, 30)));
    // Every third record grows by its own index in bytes (0, 3, 6, …), so the offsets after it
    // shift by different amounts.
    for (std::size_t i = 0; i < table.size(); i += 3) table[i].data += std::string(i, 'x');
    const RecordTable reread = parseQuestFile(questFileImage(table));
    ASSERT_EQ(reread.size(), table.size());
    // firstRecordOffset gives the offset just after the header and index for that many records.
    EXPECT_EQ(reread.front().offset, firstRecordOffset(table.size()));
    for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(reread[i].data, table[i].data) << i;
}

struct RecordingSink final : ByteSink {
    std::string bytes;
    // npos never fails; a smaller value throws once the total would pass it, before the chunk is
    // appended.
    std::size_t failAt = std::string::npos;
    void write(std::string_view chunk) override {
        if (bytes.size() + chunk.size() > failAt) throw QuestFileError("disk full");
        bytes.append(chunk);
    }
};

TEST(QuestFileWrite, TheIndexIsWrittenBeforeTheRecordsStepIsReported) {
    const RecordTable table = parseQuestFile(questImage({{1, "abc"}, {2, "de"}}));
    RecordingSink sink;
    std::size_t writtenAtStep = 0;
    WriteQuestFile(table, sink, [&](WriteStep step) {
        // The lambda accepts only IndexWritten. If it were never called, writtenAtStep would stay
        // 0 and the check below would fail.
        EXPECT_EQ(step, WriteStep::IndexWritten);
        writtenAtStep = sink.bytes.size();
    });
    // 14 = the 2-byte header plus two 6-byte entries: no record byte has been written yet.
    EXPECT_EQ(writtenAtStep, 14u);
    EXPECT_EQ(sink.bytes, questImage({{1, "abc"}, {2, "de"}}));
}

TEST(QuestFileWrite, AnOversizedRecordIsRefusedBeforeAnyByteIsWritten) {
    RecordTable table = parseQuestFile(questImage({{1, "abc"}}));
    table[0].data.assign(kMaxRecordSize + 1, 'a');
    RecordingSink sink;
    // The size check runs before the first write to the sink.
    EXPECT_THROW(WriteQuestFile(table, sink), QuestFileError);
    EXPECT_TRUE(sink.bytes.empty());
}

TEST(QuestFileWrite, SaveKeepsThePermissionsOfTheFile) {
    WRIGHT_POSIX_ONLY("Windows keeps no permission bits beyond read-only");
    TempDir dir;
    const std::string path = dir.file("P.QRC");
    writeBytes(path, questImage({{1, "abc"}}));
    namespace fs = std::filesystem;
    // Owner read and write plus group read, with no other bits set.
    const auto perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path, perms);
    RecordTable table = ReadQuestFile(path);
    table[0].data = "abcdef";
    saveQuestFile(path, table);
    // The replaced file has the same permission bits as the old one.
    EXPECT_EQ(fs::status(path).permissions(), perms);
    EXPECT_EQ(readBytes(path), questImage({{1, "abcdef"}}));
}

using wright::testing::FileSizeLimit;

TEST(QuestFileWrite, AFailedSaveLeavesTheFileAndTheOffsetsAsTheyWere) {
    WRIGHT_POSIX_ONLY(wright::testing::kNeedsFileSizeLimit);
    TempDir dir;
    const std::string path = dir.file("BIG.QRC");
    const std::string image = questImage(fixtures::gameQuest(4, 60));
    writeBytes(path, image);
    RecordTable table = ReadQuestFile(path);
    table[0].data += "grown";
    const std::uint32_t lastOffset = table.back().offset;
    {
        // The limit ends with this block, so later reads and listings run without it.
        FileSizeLimit limit(1000);
        EXPECT_THROW(saveQuestFile(path, table), QuestFileError);
    }
    EXPECT_EQ(readBytes(path), image);
    // A failed save leaves the table's offsets unchanged, so the table still matches the file on
    // disk.
    EXPECT_EQ(table.back().offset, lastOffset);
    EXPECT_EQ(fileNames(dir.path()), std::vector<std::string>{"BIG.QRC"});
}

class QuestSaveFaults : public ::testing::Test {
protected:
    // Disarming here keeps an armed fault from reaching the next test, even one that failed.
    void TearDown() override { WriteFaults::disarm(); }

    std::vector<std::string> entries() const { return fileNames(dir.path()); }

    // Members initialise in declaration order, so dir exists before path and image use it.
    TempDir dir;
    const std::string path = dir.file("FAULT.QRC");
    const std::string image = questImage(fixtures::gameQuest(3, 40));
};

TEST_F(QuestSaveFaults, AFailureAtEveryWriteLeavesTheQuestAsItWas) {
    writeBytes(path, image);
    RecordTable table = ReadQuestFile(path);
    table[1].data = "changed";
    // Count the write-side steps of one save, then fail each in turn.
    RecordTable probe = table;
    const std::string probePath = dir.file("PROBE.QRC");
    writeBytes(probePath, image);
    WriteFaults::disarm();
    saveQuestFile(probePath, probe);
    // The last step, the folder's sync, follows the rename: the save is done by then.
    const int steps = WriteFaults::calls() - 1;
    ASSERT_GT(steps, 2);
    std::filesystem::remove(probePath);
    // Each step from 1 to steps fails in turn with ENOSPC, and every one must leave the file, the
    // offsets and the listing as they were.
    for (int n = 1; n <= steps; ++n) {
        WriteFaults::failAt(n, ENOSPC);
        const std::uint32_t lastOffset = table.back().offset;
        EXPECT_THROW(saveQuestFile(path, table), QuestFileError) << "step " << n;
        EXPECT_EQ(readBytes(path), image) << "step " << n;
        EXPECT_EQ(table.back().offset, lastOffset) << "step " << n;
        EXPECT_EQ(entries(), std::vector<std::string>{"FAULT.QRC"}) << "a temporary file was left at step " << n;
    }
    // Failing the step just after the counted ones hits the folder sync. The save then returns
    // normally and reports the failure in folderSyncFailure.
    WriteFaults::failAt(steps + 1, EIO);
    const QuestSaved saved = saveQuestFile(path, table);
    WriteFaults::disarm();
    // The data is on disk even though the folder sync failed.
    EXPECT_EQ(ReadQuestFile(path)[1].data, "changed");
    ASSERT_TRUE(saved.folderSyncFailure) << "a failed folder sync was not told";
    EXPECT_EQ(saved.folderSyncFailure->errorNumber(), EIO);
}

TEST_F(QuestSaveFaults, AFolderThatRefusesTheTemporaryFileLeavesTheQuest) {
    WRIGHT_POSIX_ONLY(wright::testing::kNeedsReadOnlyFolder);
    writeBytes(path, image);
    RecordTable table = ReadQuestFile(path);
    table[0].data = "changed";
    const auto folder = std::filesystem::path(dir.path());
    // Without write permission on the folder, no temporary file can be created beside the quest.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_THROW(saveQuestFile(path, table), QuestFileError);
    // Full rights are given back before the checks so the folder can be read and listed.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(readBytes(path), image);
    EXPECT_EQ(entries(), std::vector<std::string>{"FAULT.QRC"});
}

TEST_F(QuestSaveFaults, AQuestRemovedBeforeTheSaveIsWrittenAgainWhole) {
    writeBytes(path, image);
    RecordTable table = ReadQuestFile(path);
    std::filesystem::remove(path);
    // With the target gone, the save creates it afresh from the table.
    saveQuestFile(path, table);
    EXPECT_EQ(readBytes(path), image);
}

}  // namespace
}  // namespace wright::questwright

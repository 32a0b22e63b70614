/*
 * Tests the monster name archive: the fixed table of name fields, reading with the French letter
 * option on and off, saving each line into the field at its position, zero padding, extra lines, a
 * file too short for the last field, and a failing write. Each test builds its own archive in a
 * temporary folder through Monsters and compares the file's bytes whole, so any change outside the
 * name fields also fails.
 */
#include "arcwright/fixtures/archive_fixtures.h"
#include "arcwright/monster_names.h"
#include "tests/arcwright/file_bytes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace wright::arcwright {
namespace {

using wright::arcwright::testing::fileBytes;
using wright::testing::TempDir;

constexpr auto kOn = FrenchLetters::Replace;
constexpr auto kOff = FrenchLetters::Keep;

// Field 32 falls at 10773 + 74 × 31 = 13067 and field 41 at 23886 + 74 × 8 = 24478; 0x6138 is
// 24888, the last field's offset, so the minimum size ends exactly at the last field's 24 bytes.
TEST(MonsterNameOffsets, OneFieldTwoRunsOf74AndALastOne) {
    EXPECT_EQ(MonsterNameOffsets[0], 4285);
    for (int i = 1; i <= 32; ++i) EXPECT_EQ(MonsterNameOffsets[i], 10773 + 74 * (i - 1)) << i;
    for (int i = 33; i <= 41; ++i) EXPECT_EQ(MonsterNameOffsets[i], 23886 + 74 * (i - 33)) << i;
    EXPECT_EQ(MonsterNameOffsets[42], 24888);
    EXPECT_EQ(kMonsterMinimumSize, 0x6138 + 24);
}

struct Monsters {
    // By default the file runs 100 bytes past the last field, so a cut file is built only where a
    // size is passed.
    explicit Monsters(std::int64_t size = kMonsterMinimumSize + 100) {
        names = fixtures::demoMonsterNames();
        // Exactly 24 characters leave the field with no terminating zero.
        names[3] = "Twenty-four characters!!";  // fills the field
        fixtures::writeMonsterArchive(path(), names, size);
    }
    std::string path() const { return dir.file("MONSTER.BSA"); }
    TempDir dir;
    std::vector<std::string> names;
};

TEST(MonsterArchive, ListsTheFortyThreeNames) {
    Monsters m;
    MonsterArchive archive(m.path());
    const auto names = archive.readNames(kOff);
    EXPECT_EQ(names, m.names);
    const auto shown = archive.readNames(kOn);
    EXPECT_EQ(shown[28], "Ch\xEAne Sp\xE9" "ctral");
    EXPECT_EQ(shown[3], "Twenty-four characters!!");
}

TEST(MonsterArchive, SavesEveryFieldByPositionAndNothingElse) {
    Monsters m;
    std::string expected = fileBytes(m.path());
    MonsterArchive archive(m.path());
    std::vector<std::string> lines = archive.readNames(kOn);
    // Each later name moves one field back, so field i must then hold the original name i + 1.
    lines.erase(lines.begin() + 1);                   // every later name moves one field back
    // Only the first 24 characters, "A name longer than twent", fit the field.
    lines[0] = "A name longer than twenty-four";        // cut
    lines.resize(40);                                    // the last three are written empty
    archive.saveNames(lines, kOn);

    // Field 0 holds the cut name; fields 1 to 39 the names that stood one
    // field later, in their game codes, zero-padded; the last three are empty.
    const auto field = [](const std::string& name) { return (name + std::string(24, '\0')).substr(0, 24); };
    // The expected bytes start from the untouched file, and only the 43 fields are replaced.
    for (int i = 0; i < kMonsterCount; ++i) {
        const std::string bytes = i == 0 ? std::string("A name longer than twent")
                                  : i < 40 ? field(m.names[static_cast<std::size_t>(i) + 1])
                                           : std::string(24, '\0');
        expected.replace(static_cast<std::size_t>(MonsterNameOffsets[i]), kMonsterNameSize, bytes);
    }
    EXPECT_EQ(fileBytes(m.path()), expected);
    EXPECT_EQ(MonsterArchive(m.path()).readNames(kOff)[0], "A name longer than twent");
    EXPECT_EQ(MonsterArchive(m.path()).readNames(kOff)[27], "Ch^ne Sp<ctral");
}

TEST(MonsterArchive, AnUneditedNameIsWrittenZeroPadded) {
    Monsters m;
    m.names[2] = "Rat";
    fixtures::writeMonsterArchive(m.path(), m.names, kMonsterMinimumSize + 100);
    const std::string zeroPadded = fileBytes(m.path());
    // The bytes after the zero must not be read as part of the name.
    m.names[2] = std::string("Rat\0left over", 14);
    fixtures::writeMonsterArchive(m.path(), m.names, kMonsterMinimumSize + 100);
    MonsterArchive archive(m.path());
    std::vector<std::string> lines = archive.readNames(kOff);
    EXPECT_EQ(lines[2], "Rat");
    archive.saveNames(lines, kOff);
    // The bytes after the zero are no part of the name: the field is written
    // zero-padded, and nothing else changes.
    EXPECT_TRUE(fileBytes(m.path()) == zeroPadded) << "an unedited save kept the bytes after the name's zero";
    lines[2] = "Bat";
    archive.saveNames(lines, kOff);
    // "Bat" is 3 bytes, so the 24-byte field holds 21 zeros after it.
    EXPECT_EQ(fileBytes(m.path()).substr(static_cast<std::size_t>(MonsterNameOffsets[2]), kMonsterNameSize),
              std::string("Bat") + std::string(21, '\0'));
}

TEST(MonsterArchive, LinesAfterTheFortyThirdAreIgnored) {
    Monsters m;
    MonsterArchive archive(m.path());
    std::vector<std::string> lines = archive.readNames(kOff);
    lines.push_back("Extra");
    const std::string before = fileBytes(m.path());
    archive.saveNames(lines, kOff);
    EXPECT_EQ(fileBytes(m.path()), before);
}

// Saving with Keep writes ê and é as they stand instead of turning them back into game codes.
TEST(MonsterArchive, SavedWithTheOptionOffKeepsTheAccentedByte) {
    Monsters m;
    MonsterArchive archive(m.path());
    std::vector<std::string> lines = archive.readNames(kOn);
    archive.saveNames(lines, kOff);
    EXPECT_EQ(archive.readNames(kOff)[28], "Ch\xEAne Sp\xE9" "ctral");
}

TEST(MonsterArchive, AFileEndingBeforeTheLastFieldIsRefused) {
    {
        // One byte short of the last field's end is refused when the archive is constructed.
        Monsters m(kMonsterMinimumSize - 1);
        EXPECT_THROW(MonsterArchive archive(m.path()), ArchiveRejected);
    }
    Monsters exact(kMonsterMinimumSize);
    EXPECT_EQ(MonsterArchive(exact.path()).readNames(kOff).back(), exact.names.back().substr(0, 24));
}

TEST(MonsterArchive, AFailingWriteLeavesTheFileAsItWas) {
    Monsters m;
    const std::string before = fileBytes(m.path());
    MonsterArchive archive(m.path());
    int writes = 0;
    archive.file().setWriteHook([&](std::int64_t, std::size_t) {
        // The 20th write throws partway through the save; the test expects a SaveError and every
        // byte of the file as it was before.
        if (++writes == 20) throw wright::FileError(m.path(), FileStep::Write, "No space left on device");
    });
    EXPECT_THROW(archive.saveNames(std::vector<std::string>(43, "Wolf"), kOff), SaveError);
    EXPECT_EQ(fileBytes(m.path()), before);
}

}  // namespace
}  // namespace wright::arcwright

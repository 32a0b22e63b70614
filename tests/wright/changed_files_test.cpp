// wright never writes over what another program wrote since it read a file:
// a picture or a quest changed by another program between wright's reading
// and its writing is refused, and keeps the other program's bytes.

#include "tests/support/temp_dir.h"
#include "tests/wright/run_wright.h"

#include "fileio/write_faults.h"
#include "pixwright/img_fixtures.h"
#include "po/fixtures/catalogue_fixtures.h"
#include "po/po_file.h"
#include "questwright/fixtures/quest_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace wright::cli {
namespace {

using testing::readBytes;
using testing::runWright;
using testing::TempDir;
using testing::writeBytes;

class ChangedFiles : public ::testing::Test {
protected:
    // Disarming after every test keeps a pause armed by one test from firing during the tests that
    // run after it.
    void TearDown() override { WriteFaults::disarm(); }
    TempDir dir;
};

// The picture is exported and then changed, so that the PNG asks for other pixels than the file
// holds. The pause lets another writer change the file between wright's read and its write. The
// import must then fail with status 1 and leave that writer's bytes in place.
TEST_F(ChangedFiles, APictureChangedByAnotherProgramMeanwhileIsNotWrittenOver) {
    namespace fx = pixwright::fixtures;
    const std::string picture = dir.file("TOWN.IMG"), png = dir.file("town.png");
    writeBytes(dir.file("map.pal"), fx::paletteBytes(fx::rampPalette()));
    writeBytes(picture, fx::headeredPicture(16, 8, fx::patternPixels(16, 8, 1)));
    ASSERT_EQ(runWright({"img", "png", picture, "-o", png}).status, 0);
    // The PNG asks for other pixels: the import would write.
    writeBytes(picture, fx::headeredPicture(16, 8, fx::patternPixels(16, 8, 2)));
    // The other program's version differs from what wright read by one bit of the last byte, so
    // its size stays the same and only its contents change.
    const std::string theirs = [&] {
        std::string bytes = readBytes(picture);
        // XOR with 1 flips the lowest bit: a last byte of 0x02 becomes 0x03, and 0x03 becomes
        // 0x02.
        bytes[bytes.size() - 1] = static_cast<char>(bytes[bytes.size() - 1] ^ 1);
        return bytes;
    }();
    // The callback runs when wright reaches its stamp check, after it read the file and before it
    // writes, and plays the other program's write.
    WriteFaults::pauseAt(WriteMoment::StampCheck, [&] { writeBytes(picture, theirs); });
    const auto run = runWright({"img", "import", picture, png});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("it was changed by another program since it was read"), std::string::npos) << run.err;
    EXPECT_EQ(readBytes(picture), theirs);
}

// Two quest files are exported and every entry is translated, so the import would write both of
// them. Only Q2.QRC is changed meanwhile.
TEST_F(ChangedFiles, AQuestChangedByAnotherProgramMeanwhileRefusesTheWholeImport) {
    const std::string quests = dir.file("QUESTS");
    std::filesystem::create_directory(quests);
    writeBytes(quests + "/Q1.QRC", questwright::fixtures::questImage({{1, "Un.\xFE"}, {2, "Deux.\xFE"}}));
    writeBytes(quests + "/Q2.QRC", questwright::fixtures::questImage({{1, "Trois.\xFE"}}));
    ASSERT_EQ(runWright({"quests", "export", quests, "-o", dir.file("q.pot")}).status, 0);
    std::vector<po::Entry> entries = po::readCatalogue(dir.file("q.pot"));
    // "Autre " before each source makes every translation differ from what the files hold, so each
    // file has something to write.
    for (po::Entry& e : entries) e.translation = "Autre " + e.source;
    po::fixtures::writeCatalogue(dir.file("q.po"), "changed files", entries);
    const std::string q1 = readBytes(quests + "/Q1.QRC");
    const std::string theirs = questwright::fixtures::questImage({{1, "Leur texte.\xFE"}});
    WriteFaults::pauseAt(WriteMoment::StampCheck, [&] { writeBytes(quests + "/Q2.QRC", theirs); });
    const auto run = runWright({"quests", "import", quests, dir.file("q.po")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Q2.QRC: write failed: it was changed by another program since it was read"),
              std::string::npos)
        << run.err;
    // Q1.QRC was not changed by anyone, yet it keeps its bytes: one changed file refuses the
    // writes of the whole folder.
    EXPECT_EQ(readBytes(quests + "/Q1.QRC"), q1);
    EXPECT_EQ(readBytes(quests + "/Q2.QRC"), theirs);
}

}  // namespace
}  // namespace wright::cli

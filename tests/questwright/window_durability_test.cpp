// The quest window and other programs on the same folder: a save over a
// quest that another program changed since it was loaded writes nothing, and
// listing a folder finishes what an import killed part way left there.

#include "tests/questwright/window_fixture.h"

#include "fileio/file_writer.h"
#include "fileio/write_faults.h"
#include "tests/support/crash_child.h"

#include <filesystem>

namespace wright::questwright {
namespace {

namespace fs = std::filesystem;
using fixtures::gameQuest;
using fixtures::questImage;

class QuestDurability : public QuestWindow {
protected:
    void TearDown() override {
        WriteFaults::disarm();
        QuestWindow::TearDown();
    }
};

TEST_F(QuestDurability, ASaveOverAQuestAnotherProgramChangedSinceItWasLoadedWritesNothing) {
    put("QUEST1.QRC", questImage(gameQuest(1, 4, 100)));
    listFolder();
    selectRecord(1);
    edit(QStringLiteral("Mon texte.<0xFE>"));
    click("BStoreDialogs");

    // Another program (an import, another window) saves the quest meanwhile.
    const std::string theirs = questImage(gameQuest(2, 4, 100));
    put("QUEST1.QRC", theirs);
    click("BSaveQRCFile");
    EXPECT_EQ(log().constLast(), "Cannot save QUEST1.QRC: it was changed by another program since it was loaded");
    ASSERT_EQ(script_.messages().size(), 1);
    EXPECT_EQ(script_.messages()[0].text,
              "QUEST1.QRC was not saved: it was changed by another program since it was loaded.\n"
              "The file on disk is unchanged.");
    EXPECT_EQ(bytesOf("QUEST1.QRC"), theirs);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"QUEST1.QRC"});
}

TEST_F(QuestDurability, SavingTwiceAfterLoadingIsNoChangeByAnotherProgram) {
    put("QUEST1.QRC", questImage(gameQuest(1, 4, 100)));
    listFolder();
    for (const char* text : {"Premier.<0xFE>", "Second.<0xFE>"}) {
        selectRecord(1);
        edit(QString::fromLatin1(text));
        click("BStoreDialogs");
        click("BSaveQRCFile");
        EXPECT_EQ(log().constLast(), "File QUEST1.QRC saved.") << text;
    }
    EXPECT_EQ(ReadQuestFile(file("QUEST1.QRC"))[1].data, "Second.\xFE");
}

TEST_F(QuestDurability, ListingAFolderFinishesASetOfQuestsAKilledWriterCommitted) {
    WRIGHT_POSIX_ONLY(wright::testing::kNeedsFork);
    const std::vector<std::string> names{"QUEST1.QRC", "QUEST2.QRC", "QUEST3.QRC"};
    std::vector<FileContents> files;
    for (std::size_t i = 0; i < names.size(); ++i) {
        put(names[i], questImage(gameQuest(static_cast<unsigned>(i), 3, 100)));
        files.push_back({file(names[i]), questImage(gameQuest(static_cast<unsigned>(i) + 10, 3, 100))});
    }
    // Killed after the first rename: one quest new, two waiting beside it.
    bool killedPartWay = false;
    for (int n = 1; n < 40 && !killedPartWay; ++n) {
        for (std::size_t i = 0; i < names.size(); ++i) put(names[i], questImage(gameQuest(static_cast<unsigned>(i), 3, 100)));
        for (const auto& e : fs::directory_iterator(dir_.path()))
            if (e.path().filename().string()[0] == '.') fs::remove(e.path());
        const auto end = wright::testing::runCrashingAfter(n, [&] {
            writeWholeFiles(files);
            return true;
        });
        ASSERT_NE(end, wright::testing::ChildEnd::Failed);
        killedPartWay = bytesOf("QUEST1.QRC") == files[0].bytes && bytesOf("QUEST2.QRC") != files[1].bytes;
    }
    ASSERT_TRUE(killedPartWay) << "no kill fell between the first and the second rename";

    listFolder();
    const QStringList logged = log();
    ASSERT_GE(logged.size(), 1);
    EXPECT_EQ(logged[0], folder() + ": the interrupted write of a set of 3 files was finished (QUEST2.QRC, QUEST3.QRC "
                                    "put in place).");
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(bytesOf(names[i]), files[i].bytes) << names[i];
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"QUEST1.QRC", "QUEST2.QRC", "QUEST3.QRC"}));
}

}  // namespace
}  // namespace wright::questwright

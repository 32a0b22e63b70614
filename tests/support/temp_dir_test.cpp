// The test programs' temporary folder goes whole at the end, whatever a test
// left in it: a name that is not UTF-8 (a game name's bytes, as an export
// writes them), a folder made read-only to see a refusal, a link out of it.

#include "tests/support/posix_only.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace wright::testing {
namespace {

namespace fs = std::filesystem;

TEST(TempDir, GoesWholeWithWhatATestLeftInIt) {
    WRIGHT_POSIX_ONLY("a name that is not UTF-8, a read-only folder and links: none can be made on Windows");
    TempDir outside;
    const std::string kept = outside.file("kept");
    writeBytes(kept, "not the folder's");
    std::string path;
    {
        TempDir dir;
        path = dir.path();
        EXPECT_TRUE(fs::is_directory(path));
        fs::create_directory(dir.file("jos\xC3\xA9"));
        writeBytes(dir.file("jos\xC3\xA9/CH\xC2TEAU.000"), "an export's bytes");
        fs::create_directory(dir.file("locked"));
        writeBytes(dir.file("locked/inside"), "x");
        fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
        fs::create_directory_symlink(outside.path(), dir.file("link"));
        fs::create_symlink(kept, dir.file("file link"));
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    EXPECT_EQ(readBytes(kept), "not the folder's");
}

TEST(TempDir, IsNamedAfterTheProgramInTheSystemsTemporaryFolder) {
    TempDir one, two;
    EXPECT_NE(one.path(), two.path());
    // The same folder, compared by name: MinGW's equivalent() cannot tell two
    // folders apart on Windows.
    const auto folder = [](fs::path path) {
        path = path.lexically_normal();
        if (!path.has_filename()) path = path.parent_path();
        return path.make_preferred();
    };
    EXPECT_EQ(folder(utf8Path(one.path()).parent_path()), folder(fs::temp_directory_path())) << one.path();
    EXPECT_EQ(utf8Path(one.path()).filename().string().rfind("test_support_tests-", 0), 0u) << one.path();
    EXPECT_EQ(one.file("A.QRC"), one.path() + "/A.QRC");
}

}  // namespace
}  // namespace wright::testing

/*
 * Checks the little-endian load and append helpers, then BinaryFile. For BinaryFile it covers
 * opening by fopen-style mode, seeking, short and exact reads, writing in place, and the FileError
 * it throws, which carries the path, the step and the system's reason. The second part checks
 * WriteFaults, a process-wide seam that counts each write-side call of a BinaryFile. It can fail
 * the nth call once or every call from the nth on. Its tests disarm it in TearDown, so an armed
 * fault never reaches the next test.
 */
#include "fileio/binary_file.h"
#include "fileio/little_endian.h"
#include "fileio/write_faults.h"
#include "tests/support/posix_only.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace wright {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

TEST(LittleEndian, LoadsAndStores) {
    const unsigned char bytes[4] = {0x30, 0x99, 0x51, 0x01};
    // From bytes 30 99 51 01, the first two give 0x9930, low byte first. All four give 0x01519930,
    // which is 22124848 read as signed; four 0xFF bytes are -1 in two's complement.
    EXPECT_EQ(loadU16LE(bytes), 0x9930);
    EXPECT_EQ(loadU32LE(bytes), 0x01519930u);
    EXPECT_EQ(loadI32LE(bytes), 22124848);
    const unsigned char minus[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(loadI32LE(minus), -1);
    std::string out;
    appendI32LE(out, -2);
    appendU16LE(out, 0x1234);
    // -2 is stored as FE FF FF FF, and 0x1234 as 34 12.
    EXPECT_EQ(out, std::string("\xFE\xFF\xFF\xFF\x34\x12", 6));
}

// Starting from "0123456789", reading 3 bytes at 4 gives "456" and leaves the position at 7.
// Writing "ab" at 2 overwrites "23", so the file reads "01ab456789".
TEST(BinaryFile, SeeksReadsAndWritesInPlace) {
    TempDir dir;
    const std::string path = dir.file("a.bin");
    writeBytes(path, std::string("0123456789"));
    {
        BinaryFile f(path, "rb+");
        EXPECT_EQ(f.size(), 10);
        f.seek(4);
        char got[3];
        f.readExact(got, 3);
        EXPECT_EQ(std::string(got, 3), "456");
        EXPECT_EQ(f.position(), 7);
        f.seek(2);
        f.write(std::string("ab"));
        f.flush();
        f.close();
        EXPECT_FALSE(f.isOpen());
    }
    EXPECT_EQ(readBytes(path), "01ab456789");
}

TEST(BinaryFile, ShortReadsAreCountedAndExactReadsRefused) {
    TempDir dir;
    const std::string path = dir.file("short.bin");
    writeBytes(path, std::string("\x01\x02\x03", 3));
    BinaryFile f(path, "rb");
    char buffer[8];
    // readSome returns how many bytes it got: 3 of the 8 asked. From offset 1 only 2 bytes remain,
    // so readExact of 4 throws while readExact of 2 succeeds.
    EXPECT_EQ(f.readSome(buffer, sizeof buffer), 3u);
    f.seek(1);
    EXPECT_THROW(f.readExact(buffer, 4), FileError);
    f.seek(1);
    f.readExact(buffer, 2);
    EXPECT_EQ(std::string(buffer, 2), std::string("\x02\x03", 2));
}

TEST(BinaryFile, OpenFailureNamesTheFileAndTheReason) {
    TempDir dir;
    const std::string path = dir.file("missing.bin");
    try {
        // "rb+" never creates a file, so a missing one fails at the Open step with ENOENT's
        // reason.
        BinaryFile f(path, "rb+");
        FAIL() << "opened a missing file";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), path);
        EXPECT_EQ(e.step(), FileStep::Open);
        EXPECT_EQ(e.reason(), systemReason(ENOENT));
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
}

TEST(BinaryFile, ReadOnlyFileRefusesUpdate) {
    TempDir dir;
    const std::string path = dir.file("ro.bin");
    writeBytes(path, "x");
    namespace fs = std::filesystem;
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // A process that may write files without write bits opens it anyway, and the test is then
    // skipped.
    if (FILE* probe = std::fopen(path.c_str(), "rb+")) {
        std::fclose(probe);
        GTEST_SKIP() << "this process may write read-only files";
    }
    EXPECT_THROW(BinaryFile(path, "rb+"), FileError);
    EXPECT_NO_THROW(BinaryFile(path, "rb"));
}

TEST(BinaryFile, WriteToAFullDeviceIsReported) {
    WRIGHT_POSIX_ONLY("/dev/full is a Linux device");
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Writes to /dev/full fail with ENOSPC. A buffered write may fail only at the flush, so both
    // calls sit inside the one EXPECT_THROW.
    BinaryFile f("/dev/full", "wb");
    const std::string block(1 << 16, 'x');
    EXPECT_THROW(
        {
            f.write(block);
            f.flush();
        },
        FileError);
}

TEST(BinaryFile, NegativeSeekIsRefused) {
    TempDir dir;
    const std::string path = dir.file("n.bin");
    writeBytes(path, "abc");
    BinaryFile f(path, "rb");
    EXPECT_THROW(f.seek(-1), FileError);
}

}  // namespace
}  // namespace wright

namespace wright {
namespace {

class WriteFaultsTest : public ::testing::Test {
protected:
    // Disarms the process-wide seam even when a test fails midway.
    void TearDown() override { WriteFaults::disarm(); }
};

TEST_F(WriteFaultsTest, FailsTheNthWriteSideCallOnce) {
    testing::TempDir dir;
    const std::string path = dir.file("f.bin");
    BinaryFile f(path, "wb");
    // Counting runs as follows: 'a' is call 1, 'b' is call 2 and fails, 'c' is call 3, and the
    // close is call 4. Only a and c reach the file.
    WriteFaults::failAt(2, ENOSPC);
    f.write(std::string("a"));
    try {
        f.write(std::string("b"));
        FAIL() << "the second write went through";
    } catch (const FileError& e) {
        EXPECT_EQ(e.step(), FileStep::Write);
        EXPECT_EQ(e.reason(), systemReason(ENOSPC));
    }
    f.write(std::string("c"));
    f.close();
    EXPECT_EQ(WriteFaults::calls(), 4);
    EXPECT_EQ(testing::readBytes(path), "ac");
}

TEST_F(WriteFaultsTest, StickyFailureKeepsFailingAndCloseStillReleasesTheFile) {
    testing::TempDir dir;
    BinaryFile f(dir.file("g.bin"), "wb");
    // Every call from the first fails with EIO. The close throws too, yet it still leaves the file
    // closed.
    WriteFaults::failFrom(1, EIO);
    EXPECT_THROW(f.write(std::string("a")), FileError);
    EXPECT_THROW(f.flush(), FileError);
    EXPECT_THROW(f.close(), FileError);
    EXPECT_FALSE(f.isOpen());
}

TEST_F(WriteFaultsTest, DisarmedSeamCountsButNeverFails) {
    testing::TempDir dir;
    WriteFaults::disarm();
    BinaryFile f(dir.file("h.bin"), "wb");
    f.write(std::string("abc"));
    f.flush();
    f.close();
    // Counting goes on while disarmed: write, flush and close give 3, and opening the file is not
    // among them.
    EXPECT_EQ(WriteFaults::calls(), 3);
}

}  // namespace
}  // namespace wright

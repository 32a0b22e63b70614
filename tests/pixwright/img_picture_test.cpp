/*
 * Tests the loader and drawer of IMG pictures: naming raw pictures by file length alone, loading
 * headered pictures with a map.pal from a separate folder, refusing or padding short and
 * unreadable files, writing pixels back into a file's bytes, turning palette entries into colours,
 * and drawing at twice the size. PictureFolders builds the pics/ and pal/ layout in a temporary
 * folder and wraps LoadIMG, so each load's reported steps are checked against its log lines
 * through stepsOf. loadLines builds the log expected of a load that succeeds, and
 * expectDrawnBlocks checks every drawn pixel. The refusal cases first load a picture and then
 * check that the refused load left it as it was.
 */
#include "pixwright/img_fixtures.h"
#include "pixwright/img_picture.h"
#include "tests/support/posix_only.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace wright::pixwright {
namespace {

using fixtures::headerBytes;
using fixtures::headeredPicture;
using fixtures::paletteBytes;
using fixtures::patternPixels;
using fixtures::rampPalette;
using testing::TempDir;
using testing::writeBytes;
using Lines = std::vector<std::string>;

// The step a line of the log is reported as: the five progress lines are the
// steps of their names, the last line of a load that fails says why it
// stopped, and every other line is a note on what the file lacked.
std::vector<LoadStep> stepsOf(const Lines& log, bool loaded) {
    // Each entry is a prefix that must stand at the very start of a line, so "Image size: 990
    // bytes" is Measured.
    const std::pair<const char*, LoadStep> progress[] = {
        {"Loading File ", LoadStep::Opening},
        {"Image size: ", LoadStep::Measured},
        {"Load Image Characteristics...", LoadStep::Identifying},
        {"Read image data...", LoadStep::ReadingPixels},
        {"IMG File load completed.", LoadStep::Completed},
    };
    // Every line starts out as a Note, and a matching progress prefix then overwrites that.
    std::vector<LoadStep> steps;
    for (const std::string& line : log) {
        steps.push_back(LoadStep::Note);
        // rfind(start, 0) == 0 only holds when the line begins with start.
        for (const auto& [start, step] : progress)
            if (line.rfind(start, 0) == 0) steps.back() = step;
    }
    // On a failed load the last line becomes Stopped whatever prefix it has. For example, a log of
    // "Loading File gone.img ..." then "Cannot open ..." gives Opening then Stopped. An empty log
    // stays empty.
    if (!loaded && !steps.empty()) steps.back() = LoadStep::Stopped;
    return steps;
}

// Pictures live in pics/, map.pal in pal/; a different map.pal beside the
// pictures shows a load that looks in the wrong folder.
class PictureFolders {
public:
    // A map.pal built from rampPalette(200) goes in pics/, so a load that read its palette from
    // there would give a palette unlike the one each test writes in pal/.
    PictureFolders() {
        std::filesystem::create_directory(pics());
        std::filesystem::create_directory(pal());
        writeBytes(pics() + "/map.pal", paletteBytes(rampPalette(200)));
    }
    // The paths are rebuilt from dir_ on each call; the folders exist from the constructor on.
    std::string pics() const { return dir_.file("pics"); }
    std::string pal() const { return dir_.file("pal"); }

    // Every load's steps are checked against its lines: the command line
    // tells the user a load's notes and its reason to stop by their steps.
    bool load(IMGPicture& picture, const std::string& name, Lines& log) const {
        std::vector<LoadStep> steps;
        Lines lines;
        const bool loaded = LoadIMG(picture, pics(), name, pal(), [&](LoadStep step, const std::string& line) {
            steps.push_back(step);
            lines.push_back(line);
        });
        // PrintToString puts the lines in the failure message, so a step mismatch shows which line
        // it came from.
        EXPECT_EQ(steps, stepsOf(lines, loaded)) << ::testing::PrintToString(lines);
        log.insert(log.end(), lines.begin(), lines.end());
        return loaded;
    }

private:
    // The temporary root that holds both pics/ and pal/.
    TempDir dir_;
};

// A successful load logs three opening lines, then the notes that come before reading, then "Read
// image data...", then the notes that come after reading, then the completion line. For example,
// loadLines("pic.img", 24, {}, {note}) gives six lines.
Lines loadLines(const std::string& name, std::int64_t size, const Lines& afterCharacteristics = {},
                const Lines& afterRead = {}) {
    Lines lines{"Loading File " + name + " ...", "Image size: " + std::to_string(size) + " bytes",
                "Load Image Characteristics..."};
    lines.insert(lines.end(), afterCharacteristics.begin(), afterCharacteristics.end());
    lines.push_back("Read image data...");
    lines.insert(lines.end(), afterRead.begin(), afterRead.end());
    lines.push_back("IMG File load completed.");
    return lines;
}

// Copies at most palette.size() bytes and leaves the rest zero. This matches a load that
// zero-fills a short map.pal and uses only the front of a long one.
Palette paletteOf(const std::string& bytes) {
    Palette palette{};
    for (std::size_t i = 0; i < palette.size() && i < bytes.size(); ++i) palette[i] = static_cast<std::uint8_t>(bytes[i]);
    return palette;
}

std::vector<std::uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// Draws the picture onto a surface with a border of sentinel pixels and checks
// every 2 x 2 block against the expected indices (index 0 beyond them) and
// that nothing outside the doubled picture was touched.
void expectDrawnBlocks(const IMGPicture& picture, const std::string& expectedIndices) {
    constexpr std::uint32_t Sentinel = 0x12345678;
    // The surface is 3 columns wider and 2 rows taller than the doubled picture, so a write past
    // the right or bottom edge lands on a sentinel. Each row is sw * 4 bytes.
    const int w = 2 * picture.IMGWidth, h = 2 * picture.IMGHeight;
    const int sw = w + 3, sh = h + 2;
    std::vector<std::uint32_t> pixels(std::size_t(sw) * sh, Sentinel);
    DrawIMG2x(picture, PixelSurface{reinterpret_cast<std::uint8_t*>(pixels.data()), sw, sh,
                                    std::ptrdiff_t(sw * sizeof(std::uint32_t))});
    int wrong = 0;
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            std::uint32_t expected = Sentinel;
            if (x < w && y < h) {
                // Maps a drawn pixel back to its source pixel (x / 2, y / 2) in row-major order.
                // With IMGWidth 9, drawn pixel (0, 2) maps to source byte 9.
                const std::size_t i = std::size_t(y / 2) * picture.IMGWidth + x / 2;
                // Source pixels past the end of expectedIndices are expected to be index 0, as in
                // a picture whose data size is smaller than width times height.
                const auto index = static_cast<std::uint8_t>(i < expectedIndices.size() ? expectedIndices[i] : 0);
                expected = packPixel(PalToColor(picture.IMGPalette, index));
            }
            // wrong counts every bad pixel, but only the first three are reported, so one broken
            // case does not flood the output.
            if (pixels[std::size_t(y) * sw + x] != expected && ++wrong <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
        }
    EXPECT_EQ(wrong, 0);
}

// ---- Pictures known by their length ----

struct KnownCase {
    const char* name;
    // The exact file length that IdentifyIMG must recognise.
    std::int64_t length;
    std::uint16_t width, height;
    // Bytes of pixel data, read from byte zero. It is smaller than length only when the palette
    // follows the pixels.
    std::uint32_t dataSize;
    // Whether the palette comes from the file's tail rather than from map.pal.
    bool palInFile;
};

// Shows a case by its name in gtest messages.
void PrintTo(const KnownCase& c, std::ostream* os) { *os << c.name; }

class KnownLength : public ::testing::TestWithParam<KnownCase> {};

TEST_P(KnownLength, IsIdentifiedAndDecodedFromByteZero) {
    const KnownCase& c = GetParam();
    // The picture is identified from its length alone, before any byte is read.
    const std::optional<KnownIMGSize> row = IdentifyIMG(c.length);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->width, c.width);
    EXPECT_EQ(row->height, c.height);
    EXPECT_EQ(row->dataSize, c.dataSize);
    EXPECT_EQ(row->palette == PaletteSource::InFile, c.palInFile);

    PictureFolders folders;
    // A ramp unlike both kPal and the decoy in pics/, so the palette the picture gets shows where
    // it came from.
    const std::string mapPal = paletteBytes(rampPalette(17));
    writeBytes(folders.pal() + "/map.pal", mapPal);
    // Whole-file pattern: every byte differs from its neighbours, including a
    // would-be header at the front and the palette at the end.
    std::string file;
    // Consecutive bytes differ by 7, or by 8 where i crosses a multiple of 251, taken mod 256. For
    // example, byte 250 is 214 and byte 251 is 222.
    for (std::int64_t i = 0; i < c.length; ++i) file.push_back(static_cast<char>((i * 7 + i / 251) & 0xFF));
    writeBytes(folders.pics() + "/pic.img", file);

    IMGPicture picture;
    Lines log;
    ASSERT_TRUE(folders.load(picture, "pic.img", log));
    // A listed length logs no notes: nothing is read as a header, so nothing is short.
    EXPECT_EQ(log, loadLines("pic.img", c.length));
    EXPECT_EQ(picture.IMGFileSize, c.length);
    EXPECT_EQ(picture.IMGWidth, c.width);
    EXPECT_EQ(picture.IMGHeight, c.height);
    EXPECT_EQ(picture.IMGDataSize, c.dataSize);
    EXPECT_EQ(picture.PalInFile, c.palInFile);
    // The pixels are the file's front, with no header skipped. For L64768 that is 64000 bytes, and
    // the 768 after them are the palette checked next.
    EXPECT_EQ(picture.IMGData, bytesOf(file.substr(0, c.dataSize)));
    EXPECT_EQ(picture.IMGPalette, c.palInFile ? paletteOf(file.substr(c.dataSize)) : paletteOf(mapPal));
    expectDrawnBlocks(picture, file.substr(0, c.dataSize));
}

// L64768 is the only row with its palette in the file: 64000 pixels plus 768 palette bytes. Each
// test is named after its case.
INSTANTIATE_TEST_SUITE_P(
    EveryRow, KnownLength,
    ::testing::Values(KnownCase{"L720", 720, 9, 80, 720, false}, KnownCase{"L990", 990, 45, 22, 990, false},
                      KnownCase{"L1720", 1720, 43, 40, 1720, false}, KnownCase{"L2140", 2140, 107, 20, 2140, false},
                      KnownCase{"L2916", 2916, 81, 36, 2916, false}, KnownCase{"L3200", 3200, 40, 80, 3200, false},
                      KnownCase{"L3938", 3938, 179, 22, 3938, false}, KnownCase{"L4280", 4280, 107, 40, 4280, false},
                      KnownCase{"L4508", 4508, 322, 14, 4508, false},
                      KnownCase{"L20480", 20480, 320, 64, 20480, false},
                      KnownCase{"L26496", 26496, 184, 144, 26496, false},
                      KnownCase{"L64000", 64000, 320, 200, 64000, false},
                      KnownCase{"L64768", 64768, 320, 200, 64000, true},
                      KnownCase{"L68800", 68800, 320, 215, 68800, false},
                      KnownCase{"L112128", 112128, 512, 219, 112128, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Scanning every length from 0 to 120000 shows that the table holds exactly these fifteen lengths.
// The lengths beside some of them, and a negative length, are not recognised either.
TEST(IdentifyIMG, EveryOtherLengthNeedsTheHeader) {
    std::vector<std::int64_t> listed;
    for (std::int64_t length = 0; length <= 120000; ++length)
        if (IdentifyIMG(length)) listed.push_back(length);
    EXPECT_EQ(listed, (std::vector<std::int64_t>{720, 990, 1720, 2140, 2916, 3200, 3938, 4280, 4508, 20480, 26496,
                                                 64000, 64768, 68800, 112128}));
    for (std::int64_t length : {719, 721, 64001, 64767, 112129, -720}) EXPECT_FALSE(IdentifyIMG(length)) << length;
}

// ---- Pictures read through a header, and every way a load can go short or wrong ----

IMGHeader header(std::uint16_t w, std::uint16_t h, std::uint16_t dataSize) {
    // Besides width, height and dataSize, every field gets a non-zero value, so the cases run with
    // a header whose every field is filled.
    IMGHeader hd;
    hd.first = 0xA1B2;
    hd.second = 0xC3D4;
    hd.width = w;
    hd.height = h;
    hd.byte8 = 0xE5;
    hd.byte9 = 0xF6;
    hd.dataSize = dataSize;
    return hd;
}

struct LoadCase {
    const char* name;
    std::string file;
    std::optional<std::string> mapPal;  // nothing: no map.pal in the palette folder
    // Whether LoadIMG returns true. The size and data fields below are only checked when it does.
    bool loads;
    std::uint16_t width = 0, height = 0;
    std::uint32_t dataSize = 0;
    std::string data;      // the pixel buffer expected, IMGDataSize bytes
    Lines log;             // "{pics}" and "{pal}" stand for the folders
};

// The map.pal shared by most headered cases, told apart from the decoy by its ramp.
const std::string kPal = paletteBytes(rampPalette(5));

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains from is not
    // scanned again and the loop ends.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class HeaderedLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(HeaderedLoad, DecodesOrRefuses) {
    const LoadCase& c = GetParam();
    PictureFolders folders;
    writeBytes(folders.pics() + "/pic.img", c.file);
    if (c.mapPal) writeBytes(folders.pal() + "/map.pal", *c.mapPal);

    // A picture already loaded, which a refused load must leave as it was.
    writeBytes(folders.pics() + "/before.img", patternPixels(9, 80, 3));
    IMGPicture picture;
    Lines ignored;
    // When a case has no map.pal, one exists only for the earlier load and is removed again before
    // pic.img is tried.
    if (!c.mapPal) writeBytes(folders.pal() + "/map.pal", kPal);
    ASSERT_TRUE(folders.load(picture, "before.img", ignored));
    if (!c.mapPal) std::filesystem::remove(folders.pal() + "/map.pal");
    const std::vector<std::uint8_t> dataBefore = picture.IMGData;

    Lines log;
    EXPECT_EQ(folders.load(picture, "pic.img", log), c.loads);
    Lines expectedLog;
    for (const std::string& line : c.log)
        expectedLog.push_back(replaceAll(replaceAll(line, "{pics}", folders.pics()), "{pal}", folders.pal()));
    EXPECT_EQ(log, expectedLog);
    // A refused load must keep the earlier picture's width and pixels.
    if (!c.loads) {
        EXPECT_EQ(picture.IMGWidth, 9);
        EXPECT_EQ(picture.IMGData, dataBefore);
        return;
    }
    EXPECT_EQ(picture.IMGFileSize, std::int64_t(c.file.size()));
    EXPECT_EQ(picture.IMGWidth, c.width);
    EXPECT_EQ(picture.IMGHeight, c.height);
    EXPECT_EQ(picture.IMGDataSize, c.dataSize);
    EXPECT_FALSE(picture.PalInFile);
    EXPECT_EQ(picture.IMGData, bytesOf(c.data));
    // value_or only serves the type here: every case that loads has a map.pal.
    EXPECT_EQ(picture.IMGPalette, paletteOf(c.mapPal.value_or("")));
    expectDrawnBlocks(picture, c.data);
}

// The pixel patterns are sized to each picture: 20 x 35 gives 700 bytes and 1 x 709 gives 709.
const std::string kP700 = patternPixels(20, 35, 1);
const std::string kP709 = patternPixels(1, 709, 2);
const std::string kP12 = patternPixels(4, 3, 4);
const std::string kP100 = patternPixels(10, 10, 5);

// In these cases, EndsInTheHeader keeps 6 header bytes, so the missing height reads 0 and the
// picture is 3 x 0. EndsInThePixelData has 72 - 12 = 60 of 100 pixels, so 40 are zero. ShortMapPal
// gives 300 bytes, so 768 - 300 = 468 are missing. At twice its size, 8192 is 16384 pixels and is
// accepted, while 8193 is 16386 and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderedLoad,
    ::testing::Values(
        // 721 bytes are not listed: the first twelve are a header.
        LoadCase{"Unlisted721", headerBytes(header(20, 35, 709)) + kP709, kPal, true, 20, 35, 709, kP709,
                 loadLines("pic.img", 721)},
        LoadCase{"DataSizeAboveWidthTimesHeight", headerBytes(header(4, 3, 20)) + kP12 + "TAILTAIL", kPal, true, 4, 3,
                 20, kP12 + "TAILTAIL", loadLines("pic.img", 32)},
        LoadCase{"DataSizeBelowWidthTimesHeight", headerBytes(header(4, 3, 5)) + kP12, kPal, true, 4, 3, 5,
                 kP12.substr(0, 5),
                 loadLines("pic.img", 24, {},
                           {"The header gives 5 bytes of pixel data for 4 x 3 pixels: the other 7 pixels are index 0."})},
        LoadCase{"WidthZero", headerBytes(header(0, 7, 0)), kPal, true, 0, 7, 0, "", loadLines("pic.img", 12)},
        LoadCase{"HeightZero", headerBytes(header(7, 0, 3)) + "abc", kPal, true, 7, 0, 3, "abc",
                 loadLines("pic.img", 15)},
        LoadCase{"EndsInTheHeader", headerBytes(header(3, 2, 6)).substr(0, 6), kPal, true, 3, 0, 0, "",
                 loadLines("pic.img", 6,
                           {"pic.img ends 6 bytes short of its header: the missing header bytes are 0."})},
        LoadCase{"EndsInThePixelData", headeredPicture(10, 10, kP100).substr(0, 12 + 60), kPal, true, 10, 10, 100,
                 kP100.substr(0, 60) + std::string(40, '\0'),
                 loadLines("pic.img", 72, {},
                           {"pic.img ends 40 bytes short of its pixel data: the missing pixels are index 0."})},
        LoadCase{"ShortMapPal", headeredPicture(4, 3, kP12), kPal.substr(0, 300), true, 4, 3, 12, kP12,
                 loadLines("pic.img", 24, {},
                           {"map.pal ends 468 bytes short of its palette: the missing palette entries are 0."})},
        LoadCase{"LongMapPalUsesItsFirst768Bytes", headeredPicture(4, 3, kP12), kPal + std::string(500, '\x3F'), true,
                 4, 3, 12, kP12, loadLines("pic.img", 24)},
        LoadCase{"LargestAcceptedSide", headeredPicture(8192, 1, patternPixels(8192, 1, 6)), kPal, true, 8192, 1,
                 8192, patternPixels(8192, 1, 6), loadLines("pic.img", 12 + 8192)},
        LoadCase{"TooWideToDraw", headeredPicture(8193, 1, patternPixels(8193, 1)), kPal, false, 0, 0, 0, "",
                 {"Loading File pic.img ...", "Image size: 8205 bytes", "Load Image Characteristics...",
                  "The picture is 8193 x 1 pixels: at twice its size it exceeds 16384 pixels on a side and is not "
                  "drawn."}},
        LoadCase{"TooHighToDraw", headerBytes(header(2, 60000, 0)), kPal, false, 0, 0, 0, "",
                 {"Loading File pic.img ...", "Image size: 12 bytes", "Load Image Characteristics...",
                  "The picture is 2 x 60000 pixels: at twice its size it exceeds 16384 pixels on a side and is not "
                  "drawn."}},
        LoadCase{"NoMapPal", headeredPicture(4, 3, kP12), std::nullopt, false, 0, 0, 0, "",
                 {"Loading File pic.img ...", "Image size: 24 bytes", "Load Image Characteristics...",
                  "Read image data...", "Cannot open {pal}/map.pal: No such file or directory."}}),
    [](const auto& info) { return std::string(info.param.name); });

// 24 headered bytes (a 12-byte header and 12 pixels) plus 696 filler bytes make 720, a listed
// length. The picture is therefore read raw as 9 x 80, and the 3 x 4 in its header plays no part.
TEST(LoadIMG, AListedLengthIsRawEvenWhenItBeginsWithAHeader) {
    PictureFolders folders;
    writeBytes(folders.pal() + "/map.pal", kPal);
    const std::string file = headeredPicture(3, 4, patternPixels(3, 4)) + std::string(720 - 24, '\x07');
    writeBytes(folders.pics() + "/pic.img", file);
    IMGPicture picture;
    Lines log;
    ASSERT_TRUE(folders.load(picture, "pic.img", log));
    EXPECT_EQ(picture.IMGWidth, 9);
    EXPECT_EQ(picture.IMGHeight, 80);
    // The twelve header bytes are the first twelve pixels.
    EXPECT_EQ(picture.IMGData, bytesOf(file));
}

// A picture's pixels written back into the bytes of its file: where they
// go, how many fit, and what stays as it was.
struct WriteBackCase {
    std::string name;
    // Only the size fields are set, as measured() fills them; the picture carries no pixels.
    IMGPicture picture;  // as its load measured it
    std::string file;
    std::uint8_t index;  // every pixel written back
    std::string expected;
    // How many bytes of the file differ after the write-back.
    std::size_t changed;
};

void PrintTo(const WriteBackCase& c, std::ostream* os) {
    *os << c.name;
}

// Fills only the four measured fields, which is all the write-back and shortfall checks need.
IMGPicture measured(std::int64_t fileSize, std::uint16_t width, std::uint16_t height, std::uint32_t dataSize) {
    IMGPicture picture;
    picture.IMGFileSize = fileSize;
    picture.IMGWidth = width;
    picture.IMGHeight = height;
    picture.IMGDataSize = dataSize;
    return picture;
}

// A headered 4 x 2 picture holding `dataSize` bytes of pixels, all `index`,
// and a tail the pixel data does not reach.
std::string headered(std::uint16_t dataSize, char index = '\x01') {
    // Only width, height and dataSize are set. The file is 12 + dataSize + 4 bytes, and the 4-byte
    // tail must come through a write-back unchanged.
    IMGHeader header;
    header.width = 4;
    header.height = 2;
    header.dataSize = dataSize;
    std::string file = headerBytes(header);
    file.append(dataSize, index);
    file += "tail";
    return file;
}

class PixelWriteBack : public ::testing::TestWithParam<WriteBackCase> {};

TEST_P(PixelWriteBack, ReplacesThePixelDataAlone) {
    const WriteBackCase& c = GetParam();
    // One index per pixel, all the same. A 4 x 2 picture gets 8 of them.
    const PixelsWrittenBack back =
        writeBackPixels(c.file, c.picture, std::vector<std::uint8_t>(c.picture.pixelCount(), c.index));
    EXPECT_EQ(back.file, c.expected);
    EXPECT_EQ(back.changed, c.changed);
}

// A listed length is written from byte zero. A headered one is written after byte 12. With
// dataSize 5, only 5 of the 8 pixels have a place, and writing index 1 over index 1 changes 0
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PixelWriteBack,
    ::testing::Values(
        WriteBackCase{"AKnownLengthFromByteZero", measured(1720, 43, 40, 1720), std::string(1720, '\x01'), 9,
                      std::string(1720, '\x09'), 1720},
        WriteBackCase{"AHeaderedPictureAfterItsHeader", measured(12 + 8 + 4, 4, 2, 8), headered(8), 9,
                      headered(8, '\x09'), 8},
        WriteBackCase{"PixelsPastTheDataSizeHaveNoPlace", measured(12 + 5 + 4, 4, 2, 5), headered(5), 9,
                      headered(5, '\x09'), 5},
        WriteBackCase{"OnlyTheIndicesThatDifferAreCounted", measured(12 + 8 + 4, 4, 2, 8), headered(8), 1,
                      headered(8), 0}),
    [](const ::testing::TestParamInfo<WriteBackCase>& info) { return info.param.name; });

TEST(PixelWriteBackRefusal, AFileShortOfItsPixelsOrTheWrongCountOfPixels) {
    // The file is exactly a 12-byte header plus 8 pixels, with the tail cut off, so it lacks
    // nothing.
    const IMGPicture picture = measured(12 + 8, 4, 2, 8);
    const std::string file = headered(8).substr(0, 12 + 8);
    EXPECT_EQ(pixelDataShortfall(picture, file.size()), 0u);
    // Cutting 3 bytes leaves a shortfall of 3, and the write-back then refuses by throwing.
    EXPECT_EQ(pixelDataShortfall(picture, file.size() - 3), 3u);
    EXPECT_THROW(writeBackPixels(file.substr(0, file.size() - 3), picture, std::vector<std::uint8_t>(8, 9)),
                 std::invalid_argument);
    // 7 indices for a picture of 8 pixels is refused as well.
    EXPECT_THROW(writeBackPixels(file, picture, std::vector<std::uint8_t>(7, 9)), std::invalid_argument);
    EXPECT_NO_THROW(writeBackPixels(file, picture, std::vector<std::uint8_t>(8, 9)));
}

// With no file, the log stops after its opening line with the reason, and the picture's fields
// stay as they were.
TEST(LoadIMG, AMissingPictureIsNamedWithTheReasonAndKeepsThePicture) {
    PictureFolders folders;
    IMGPicture picture;
    picture.IMGWidth = 5;
    picture.IMGData = {1, 2, 3};
    Lines log;
    EXPECT_FALSE(folders.load(picture, "gone.img", log));
    EXPECT_EQ(log, (Lines{"Loading File gone.img ...",
                          "Cannot open " + folders.pics() + "/gone.img: No such file or directory."}));
    EXPECT_EQ(picture.IMGWidth, 5);
    EXPECT_EQ(picture.IMGData, (std::vector<std::uint8_t>{1, 2, 3}));
}

// A picture or map.pal that is there but cannot be read: a folder or a pipe
// of that name, or a file without read permission. The load names the file
// and the reason, and the picture loaded before stays as it was.
enum class Unreadable { Folder, Pipe, NoPermission };

struct UnreadableCase {
    const char* name;
    bool palette;  // map.pal, not the picture
    Unreadable how;
    std::string reason;  // the end of the last line, after the path
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class UnreadableFile : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableFile, IsNamedWithTheReasonAndKeepsThePicture) {
    const UnreadableCase& c = GetParam();
    if (c.how == Unreadable::Pipe) WRIGHT_POSIX_ONLY(testing::kNeedsFifo);
    if (c.how == Unreadable::NoPermission) WRIGHT_POSIX_ONLY(testing::kNeedsUnreadableFile);
    namespace fs = std::filesystem;
    PictureFolders folders;
    writeBytes(folders.pal() + "/map.pal", kPal);
    writeBytes(folders.pics() + "/before.img", patternPixels(45, 22, 8));
    IMGPicture picture;
    Lines ignored;
    ASSERT_TRUE(folders.load(picture, "before.img", ignored));
    // A copy kept to compare every field after the refused load.
    const IMGPicture before = picture;

    const std::string path = c.palette ? folders.pal() + "/map.pal" : folders.pics() + "/pic.img";
    // Clears the path so the folder or pipe can be created there. For palette cases it removes the
    // map.pal written above.
    fs::remove(path);
    if (c.how == Unreadable::Folder) {
        ASSERT_TRUE(fs::create_directory(path));
    } else if (c.how == Unreadable::Pipe) {
        ASSERT_EQ(testing::makeFifo(path), 0);
    } else {
        writeBytes(path, c.palette ? kPal : patternPixels(9, 80, 9));
        fs::permissions(path, fs::perms::none);
        // If the file can still be opened, this user reads past permissions and the case cannot be
        // shown, so it is skipped.
        if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
            std::fclose(probe);
            GTEST_SKIP() << "this user reads files without read permission";
        }
    }
    // Palette cases need a readable picture so the load gets as far as map.pal.
    if (c.palette) writeBytes(folders.pics() + "/pic.img", patternPixels(9, 80, 9));

    Lines log;
    EXPECT_FALSE(folders.load(picture, "pic.img", log));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Loading File pic.img ...");
    EXPECT_EQ(log.back().rfind("Cannot ", 0), 0u) << log.back();
    EXPECT_NE(log.back().find(" " + path + ": " + c.reason), std::string::npos) << log.back();
    EXPECT_EQ(std::count(log.begin(), log.end(), "IMG File load completed."), 0);
    // A picture that cannot be read has no size to show (a folder's would be
    // the largest file offset).
    if (!c.palette) {
        // Only the opening line and the Cannot line: no "Image size" line comes before the
        // failure.
        EXPECT_EQ(log.size(), 2u) << log[1];
    }
    EXPECT_EQ(picture.IMGWidth, before.IMGWidth);
    EXPECT_EQ(picture.IMGHeight, before.IMGHeight);
    EXPECT_EQ(picture.IMGFileSize, before.IMGFileSize);
    EXPECT_EQ(picture.IMGData, before.IMGData);
    EXPECT_EQ(picture.IMGPalette, before.IMGPalette);
    // Gives the file back read and write permission once the checks are done.
    fs::permissions(path, fs::perms(0644));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableFile,
    ::testing::Values(UnreadableCase{"PictureIsAFolder", false, Unreadable::Folder, "it is a folder."},
                      UnreadableCase{"PictureIsAPipe", false, Unreadable::Pipe, "it is not a regular file."},
                      UnreadableCase{"PictureWithoutReadPermission", false, Unreadable::NoPermission,
                                     "Permission denied."},
                      UnreadableCase{"MapPalIsAFolder", true, Unreadable::Folder, "it is a folder."},
                      UnreadableCase{"MapPalIsAPipe", true, Unreadable::Pipe, "it is not a regular file."},
                      UnreadableCase{"MapPalWithoutReadPermission", true, Unreadable::NoPermission,
                                     "Permission denied."}),
    [](const auto& info) { return std::string(info.param.name); });

// Makes a file refuse writing even to root: no write permission (on Windows
// the read-only attribute), and on Linux the immutable flag where the file
// system allows it. Undone on destruction.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(std::string path) : path_(std::move(path)) {
        std::filesystem::permissions(path_, std::filesystem::perms(0444));
        // Remembers whether the flag was set, so the destructor clears it only then.
        immutable_ = setImmutable(true);
    }
    // The immutable flag is cleared first because Linux refuses a permission change on an
    // immutable file.
    ~ReadOnlyFile() {
        if (immutable_) setImmutable(false);
        std::filesystem::permissions(path_, std::filesystem::perms(0644));
    }
    bool refusesWriting() const {
        // Opening for reading and writing fails when writing is refused.
        std::FILE* probe = std::fopen(path_.c_str(), "rb+");
        if (probe) std::fclose(probe);
        return probe == nullptr;
    }

private:
    // Reads the file's flags, sets or clears the immutable bit and writes them back, closing the
    // descriptor either way. It returns false where the system or the user's rights do not allow
    // it, and then only the permission bits apply.
    bool setImmutable([[maybe_unused]] bool on) {
#ifndef __linux__
        return false;
#else
        const int fd = ::open(path_.c_str(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
#endif
    }

    std::string path_;
    bool immutable_ = false;
};

// Loading needs only read access. 45 x 22 is 990 bytes, a listed length, so the log has no notes.
TEST(LoadIMG, ReadOnlyPictureAndPaletteAreShown) {
    PictureFolders folders;
    writeBytes(folders.pics() + "/pic.img", patternPixels(45, 22));
    writeBytes(folders.pal() + "/map.pal", kPal);
    const ReadOnlyFile picture(folders.pics() + "/pic.img");
    const ReadOnlyFile palette(folders.pal() + "/map.pal");
    // If either file still opens for writing, the test cannot show anything and is skipped.
    if (!picture.refusesWriting() || !palette.refusesWriting()) GTEST_SKIP() << "cannot make a file read-only here";
    IMGPicture loaded;
    Lines log;
    ASSERT_TRUE(folders.load(loaded, "pic.img", log));
    EXPECT_EQ(log, loadLines("pic.img", 990));
    EXPECT_EQ(loaded.IMGData, bytesOf(patternPixels(45, 22)));
    EXPECT_EQ(loaded.IMGPalette, paletteOf(kPal));
}

// ---- Colours and drawing ----

struct ColourCase {
    const char* name;
    std::uint8_t r, g, b;
    DisplayColor expected;
    // Alpha is always 0xFF in these cases.
    std::uint32_t pixel;  // the 32-bit pixel drawn: 0xFFRRGGBB
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class PaletteColour : public ::testing::TestWithParam<ColourCase> {};

// Each component is shifted left by 2 and kept to 8 bits: 63 gives 252, 64 gives 256, which wraps
// to 0, and 65 gives 260, which wraps to 4.
TEST_P(PaletteColour, ShiftsEachComponentKeepingTheLowEightBits) {
    const ColourCase& c = GetParam();
    EXPECT_EQ(PalToColor(c.r, c.g, c.b), c.expected);
    Palette palette{};
    // Entry 200 starts at byte 600: three bytes, red, green, blue, per entry.
    palette[3 * 200 + 0] = c.r;
    palette[3 * 200 + 1] = c.g;
    palette[3 * 200 + 2] = c.b;
    EXPECT_EQ(PalToColor(palette, 200), c.expected);
    // packPixel puts the components into 0xFFRRGGBB order.
    EXPECT_EQ(packPixel(c.expected), c.pixel);
}

INSTANTIATE_TEST_SUITE_P(Cases, PaletteColour,
                         ::testing::Values(ColourCase{"Zero", 0, 0, 0, {0, 0, 0}, 0xFF000000},
                                           ColourCase{"Top63Is252", 63, 63, 63, {252, 252, 252}, 0xFFFCFCFC},
                                           ColourCase{"Over64WrapsTo0", 64, 64, 64, {0, 0, 0}, 0xFF000000},
                                           ColourCase{"Over65WrapsTo4", 65, 65, 65, {4, 4, 4}, 0xFF040404},
                                           ColourCase{"RedGreenBlueInOrder", 1, 63, 65, {4, 252, 4}, 0xFF04FC04},
                                           ColourCase{"BlueLast", 0, 64, 63, {0, 0, 252}, 0xFF0000FC},
                                           ColourCase{"RedFirst", 62, 1, 0, {248, 4, 0}, 0xFFF80400}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only width, height, data and palette are set, which is all DrawIMG2x is shown to read here.
IMGPicture makePicture(std::uint16_t w, std::uint16_t h, const std::string& data) {
    IMGPicture picture;
    picture.IMGWidth = w;
    picture.IMGHeight = h;
    picture.IMGDataSize = static_cast<std::uint32_t>(data.size());
    picture.IMGData = bytesOf(data);
    picture.IMGPalette = rampPalette(11);
    return picture;
}

TEST(DrawIMG2x, NineByEightyBecomesEighteenByOneHundredSixtyInBlocks) {
    std::string data(720, '\0');
    // i % 251 keeps every index different across any short stretch, so a block drawn from the
    // wrong source pixel shows.
    for (int i = 0; i < 720; ++i) data[i] = static_cast<char>(i % 251);
    const IMGPicture picture = makePicture(9, 80, data);
    expectDrawnBlocks(picture, data);

    // Source byte 9 is the first pixel of the second row: the block at (0, 2).
    std::vector<std::uint32_t> pixels(18 * 160);
    // 18 pixels of 4 bytes give a 72-byte row.
    DrawIMG2x(picture, PixelSurface{reinterpret_cast<std::uint8_t*>(pixels.data()), 18, 160, 18 * 4});
    const std::uint32_t ninth = packPixel(PalToColor(picture.IMGPalette, 9));
    for (int y : {2, 3})
        for (int x : {0, 1}) EXPECT_EQ(pixels[y * 18 + x], ninth) << x << ", " << y;
    // Drawn pixel (2, 2) comes from source pixel 10, whose index is 10, not 9.
    EXPECT_NE(pixels[2 * 18 + 2], ninth);
    // Drawn pixel (0, 0) comes from source pixel 0.
    EXPECT_NE(pixels[0], ninth);
}

TEST(DrawIMG2x, AnEmptyPictureSetsNoPixel) {
    // A 4 x 4 surface with 16-byte rows, filled with a marker value that must survive.
    std::vector<std::uint32_t> pixels(16, 0xDEADBEEF);
    // One picture has zero width and one zero height. The second carries 4 data bytes, yet it
    // still has no pixel to draw.
    for (const IMGPicture& picture : {makePicture(0, 4, ""), makePicture(4, 0, "abcd")}) {
        DrawIMG2x(picture, PixelSurface{reinterpret_cast<std::uint8_t*>(pixels.data()), 4, 4, 16});
        EXPECT_EQ(pixels, std::vector<std::uint32_t>(16, 0xDEADBEEF));
    }
}

// A 3 x 2 picture needs at least 6 x 4 pixels and 24-byte rows. Each refused surface falls short
// in one of these: width 5, height 3 or 20-byte rows.
TEST(DrawIMG2x, RefusesASurfaceSmallerThanTwiceThePicture) {
    const IMGPicture picture = makePicture(3, 2, "abcdef");
    std::vector<std::uint32_t> pixels(6 * 4);
    const auto surface = [&](int w, int h, std::ptrdiff_t bpl) {
        return PixelSurface{reinterpret_cast<std::uint8_t*>(pixels.data()), w, h, bpl};
    };
    EXPECT_THROW(DrawIMG2x(picture, surface(5, 4, 24)), std::invalid_argument);
    EXPECT_THROW(DrawIMG2x(picture, surface(6, 3, 24)), std::invalid_argument);
    EXPECT_THROW(DrawIMG2x(picture, surface(6, 4, 20)), std::invalid_argument);
    EXPECT_NO_THROW(DrawIMG2x(picture, surface(6, 4, 24)));
}

}  // namespace
}  // namespace wright::pixwright

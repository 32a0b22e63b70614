// wright img png|import: pictures of every kind to indexed PNG, read back with
// libpng here and with a second decoder, libspng, and PNGs (edited or not,
// scaled or not) back into pictures.

#include "tests/support/temp_dir.h"
#include "tests/wright/run_wright.h"

#include "pixwright/img_fixtures.h"
#include "pixwright/img_picture.h"
#include "fileio/write_faults.h"

#include <gtest/gtest.h>
#include <png.h>
#include <spng.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

namespace {

namespace fs = std::filesystem;
namespace fx = wright::pixwright::fixtures;
using wright::pixwright::Palette;
using wright::pixwright::PalToColor;
using wright::testing::readBytes;
using wright::testing::runWright;
using wright::testing::TempDir;
using wright::testing::writeBytes;

// ---- PNG files made and read with libpng directly -------------------------

struct TestPng {
    // Size in pixels; set it before samples are sized, since rowBytes and at depend on it.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // A libpng colour-type constant; channels and set read it.
    int colourType = PNG_COLOR_TYPE_PALETTE;
    // Must be 8 or 16 for at and set. writePng also takes depths below 8, packing them from one
    // byte a pixel.
    int bitDepth = 8;
    // When true, writePng asks libpng for Adam7 interlacing; readPng reports whether the file had
    // any.
    bool interlaced = false;
    // PLTE entries, written only when not empty; readPng leaves this empty when the file has no
    // PLTE.
    std::vector<png_color> palette;
    std::vector<std::uint8_t> samples;  // rows of width x channels samples, one byte a sample (two, big-endian, at 16 bits)

    // Palette and grey images have one sample a pixel, so only the three other types are listed.
    int channels() const {
        switch (colourType) {
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        default: return 1;
        }
    }
    // For example, RGBA at 16 bits is 4 x 2 = 8 bytes a pixel.
    std::size_t pixelBytes() const { return static_cast<std::size_t>(channels()) * (bitDepth == 16 ? 2 : 1); }
    std::size_t rowBytes() const { return width * pixelBytes(); }
    // The first byte of pixel (x, y): the index of a palette pixel, or the high byte of its first
    // sample at 16 bits. Rows have no padding.
    std::uint8_t& at(std::uint32_t x, std::uint32_t y) { return samples[std::size_t{y} * rowBytes() + x * pixelBytes()]; }
    // Sets every sample of the pixel: red, green, blue and alpha as far as
    // the colour type has them (grey takes red), each 0 to 65535 at 16 bits,
    // else 0 to 255.
    void set(std::uint32_t x, std::uint32_t y, std::array<std::uint16_t, 4> rgba) {
        std::uint8_t* p = &at(x, y);
        // Grey types take only rgba[0], then alpha if the type has it, in the order PNG stores
        // them.
        const bool colour = colourType & PNG_COLOR_MASK_COLOR;
        std::vector<std::uint16_t> values{rgba[0]};
        if (colour) values.insert(values.end(), {rgba[1], rgba[2]});
        if (colourType & PNG_COLOR_MASK_ALPHA) values.push_back(rgba[3]);
        for (const std::uint16_t v : values) {
            // At 16 bits the high byte comes first, as PNG stores samples big-endian: 0xABCD
            // becomes 0xAB then 0xCD.
            if (bitDepth == 16) *p++ = static_cast<std::uint8_t>(v >> 8);
            *p++ = static_cast<std::uint8_t>(v);
        }
    }
};

// libpng's default error handling: an error prints its reason and jumps back
// to the step that called libpng, whose frame holds nothing to destroy.
template <class Step>
[[gnu::noinline]] bool pngStep(png_structp png, const Step& step) {
    // setjmp returns nonzero when libpng's error handler jumps back here. pngStep then reports
    // failure, and its caller still destroys the libpng structs and closes the file.
    if (setjmp(png_jmpbuf(png))) return false;
    step();
    return true;
}

// Writes the image with libpng as given, with no checks of its own. It returns false when the file
// cannot be opened, libpng reports an error, or the close fails.
bool writePng(const std::string& path, const TestPng& image) {
    std::vector<png_bytep> rows;
    // libpng takes non-const row pointers, so they point into this copy rather than into the
    // image's samples.
    std::vector<std::uint8_t> samples = image.samples;
    for (std::uint32_t y = 0; y < image.height; ++y)
        rows.push_back(samples.data() + std::size_t{y} * image.rowBytes());
    std::FILE* const file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool written = pngStep(png, [&] {
        png_init_io(png, file);
        png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colourType,
                     image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // Only palette images carry a palette here; an RGB or grey image has an empty one and gets
        // no PLTE.
        if (!image.palette.empty())
            png_set_PLTE(png, info, image.palette.data(), static_cast<int>(image.palette.size()));
        // Some cases need indices beyond the palette.
        png_set_check_for_invalid_index(png, 0);
        png_write_info(png, info);
        // Set after the header, so rows of one byte a pixel are packed by libpng into the header's
        // smaller depth, as the 4-bit case needs.
        if (image.bitDepth < 8) png_set_packing(png);
        png_write_image(png, rows.data());
        png_write_end(png, info);
    });
    // Runs whether or not the step failed. The file is closed after it, and both the step and the
    // close must succeed for true.
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && written;
}

// Reads the file with libpng and no transform, so samples come as stored: indices stay indices,
// 16-bit samples stay big-endian, and depths below 8 stay packed. Gives nullopt when the file
// cannot be opened or libpng reports an error.
std::optional<TestPng> readPng(const std::string& path) {
    std::FILE* const file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_uint_32 width = 0, height = 0;
    int colourType = 0, bitDepth = 0, interlace = 0, entries = 0;
    png_colorp plte = nullptr;
    png_bytepp rows = nullptr;
    std::size_t rowBytes = 0;
    const bool read = pngStep(png, [&] {
        png_init_io(png, file);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
        // Without a PLTE chunk, entries is set back to 0, so the palette stays empty.
        if (!(png_get_PLTE(png, info, &plte, &entries) & PNG_INFO_PLTE)) entries = 0;
        // The stored row length from libpng, which for packed depths is less than a byte a pixel.
        rowBytes = png_get_rowbytes(png, info);
        rows = png_get_rows(png, info);
    });
    std::optional<TestPng> image;
    if (read) {
        image.emplace();
        image->width = width;
        image->height = height;
        image->colourType = colourType;
        image->bitDepth = bitDepth;
        image->interlaced = interlace != PNG_INTERLACE_NONE;
        image->palette.assign(plte, plte + entries);
        // The rows belong to libpng's structs, so they are copied before those structs are
        // destroyed below.
        for (std::uint32_t y = 0; y < height; ++y)
            image->samples.insert(image->samples.end(), rows[y], rows[y] + rowBytes);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return image;
}

// The display colours of the first entries indices, in index order, as PLTE entries; by default
// all 256.
std::vector<png_color> plteOf(const Palette& palette, int entries = 256) {
    std::vector<png_color> colours;
    for (int i = 0; i < entries; ++i) {
        const auto c = PalToColor(palette, static_cast<std::uint8_t>(i));
        colours.push_back({c.red, c.green, c.blue});
    }
    return colours;
}

// png_color has no equality operator, so entries are compared a component at a time; lists of
// different lengths differ.
bool samePlte(const std::vector<png_color>& a, const std::vector<png_color>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].red != b[i].red || a[i].green != b[i].green || a[i].blue != b[i].blue) return false;
    return true;
}

// A palette PNG of the given indices at a scale, with a full PLTE of palette.
TestPng indexedPng(std::uint32_t width, std::uint32_t height, const std::string& pixels, const Palette& palette,
                   std::uint32_t scale = 1) {
    // Picture indices are repeated as scale x scale blocks. At scale 2 a 9 x 80 picture gives 18 x
    // 160, and PNG pixel (11, 7) takes the index of picture pixel (5, 3), which is pixels[3 * 9 +
    // 5].
    TestPng image;
    image.width = width * scale;
    image.height = height * scale;
    // Always a full 256-entry PLTE; callers cut it when a case needs fewer.
    image.palette = plteOf(palette);
    image.samples.resize(std::size_t{image.width} * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x)
            image.at(x, y) = static_cast<std::uint8_t>(pixels[(y / scale) * width + x / scale]);
    return image;
}

// ---- a second decoder, apart from libpng ------------------------------------

// The PNG as a second decoder reads it: libspng, not libpng, which wright
// writes with. It checks the signature and every chunk's CRC, and gives the
// header, the palette, the indices (the raw samples) and the colours the
// palette puts on them.
struct DecodedPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    // PLTE entries as libspng gives them: red, green, blue.
    std::vector<std::array<std::uint8_t, 3>> palette;
    std::string indices;  // a byte a pixel, row after row
    std::string colours;  // three bytes a pixel, red, green, blue
};

::testing::AssertionResult decodeWithSpng(const std::string& bytes, int format, std::string& pixels,
                                          DecodedPng* header) {
    // The unique_ptr frees the context on every return.
    const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> context(spng_ctx_new(0), spng_ctx_free);
    if (!context) return ::testing::AssertionFailure() << "libspng has no memory for a context";
    // Each step runs only while error is 0, so the first failure's code is the one reported.
    int error = spng_set_png_buffer(context.get(), bytes.data(), bytes.size());
    spng_ihdr ihdr{};
    if (!error) error = spng_get_ihdr(context.get(), &ihdr);
    std::size_t size = 0;
    // libspng gives the buffer size for the format: a byte a pixel for raw 8-bit indices, three
    // for RGB8.
    if (!error) error = spng_decoded_image_size(context.get(), format, &size);
    if (!error) {
        pixels.assign(size, '\0');
        error = spng_decode_image(context.get(), pixels.data(), size, format, 0);
    }
    // Only the call that asks for the header reads the PLTE, so the palette is never pushed twice.
    // A PNG whose PLTE libspng cannot give fails here.
    if (!error && header) {
        spng_plte plte{};
        error = spng_get_plte(context.get(), &plte);
        for (std::uint32_t i = 0; !error && i < plte.n_entries; ++i)
            header->palette.push_back({plte.entries[i].red, plte.entries[i].green, plte.entries[i].blue});
        header->width = ihdr.width;
        header->height = ihdr.height;
        header->bitDepth = ihdr.bit_depth;
        header->colourType = ihdr.color_type;
    }
    if (error) return ::testing::AssertionFailure() << "libspng: " << spng_strerror(error);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult decodePng(const std::string& bytes, DecodedPng& png) {
    // Decodes the bytes twice: raw for the indices, header and palette, then RGB8 for the colours
    // the palette puts on those indices.
    if (auto raw = decodeWithSpng(bytes, SPNG_FMT_RAW, png.indices, &png); !raw) return raw;
    return decodeWithSpng(bytes, SPNG_FMT_RGB8, png.colours, nullptr);
}

// An 8-bit indexed image of the picture's size times scale whose every pixel
// is the picture's index (each as a scale x scale block) and whose colour
// table is the palette's display colours in order, so each pixel shows its
// index's colour.
void expectASecondDecoderReadsTheIndices(const std::string& path, std::uint32_t width, std::uint32_t height,
                                          const std::string& indices, const Palette& palette, std::uint32_t scale = 1) {
    DecodedPng png;
    ASSERT_TRUE(decodePng(readBytes(path), png)) << path;
    ASSERT_EQ(png.colourType, SPNG_COLOR_TYPE_INDEXED);
    ASSERT_EQ(png.bitDepth, 8);
    ASSERT_EQ(png.width, width * scale);
    ASSERT_EQ(png.height, height * scale);
    ASSERT_EQ(png.indices.size(), std::size_t{png.width} * png.height);
    ASSERT_EQ(png.colours.size(), 3 * png.indices.size());
    // The PNG must carry all 256 palette entries, not just those the picture uses.
    ASSERT_EQ(png.palette.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        const auto c = PalToColor(palette, static_cast<std::uint8_t>(i));
        EXPECT_EQ(png.palette[i], (std::array<std::uint8_t, 3>{c.red, c.green, c.blue})) << "index " << i;
    }
    // Mismatches are counted rather than checked one by one, so a wrong image gives two failures
    // instead of one a pixel.
    std::size_t wrongIndex = 0, wrongColour = 0;
    for (std::uint32_t y = 0; y < png.height; ++y)
        for (std::uint32_t x = 0; x < png.width; ++x) {
            // Uses the same block mapping as indexedPng: PNG pixel (x, y) shows picture pixel (x /
            // scale, y / scale).
            const auto index = static_cast<std::uint8_t>(indices[(y / scale) * width + x / scale]);
            const auto c = PalToColor(palette, index);
            const std::size_t at = std::size_t{y} * png.width + x;
            wrongIndex += static_cast<std::uint8_t>(png.indices[at]) != index;
            wrongColour += png.colours.compare(3 * at, 3, std::string{static_cast<char>(c.red),
                                                                      static_cast<char>(c.green),
                                                                      static_cast<char>(c.blue)}) != 0;
        }
    EXPECT_EQ(wrongIndex, 0u);
    EXPECT_EQ(wrongColour, 0u);
}

// ---- pictures -----------------------------------------------------------

// A header-less picture of a known length, with its own palette when the
// kind carries one.
std::string knownPicture(std::int64_t length, int seed, const Palette& own = fx::rampPalette(96)) {
    // The length must be one IdentifyIMG knows, since known is used without a check. 720 gives the
    // 9 x 80 kind the tests use.
    const auto known = wright::pixwright::IdentifyIMG(length);
    std::string bytes = fx::patternPixels(known->width, known->height, seed);
    // The pattern is cut, or padded with index 0, to the kind's pixel data size.
    bytes.resize(known->dataSize, '\0');
    // Only a kind whose palette is in the file gets own appended; for that kind, map.pal is not
    // what the PNG carries.
    if (known->palette == wright::pixwright::PaletteSource::InFile) bytes += fx::paletteBytes(own);
    return bytes;
}

// Every byte value, components above 63 too (their display colour wraps).
Palette widePalette() {
    Palette palette{};
    // i * 7 + 3 wraps in a byte: i = 9 gives 66, above 63, and i = 40 gives 283 - 256 = 27.
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return palette;
}

std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    // Lists only the folder's own names, not recursively. Comparing the sets before and after
    // shows that no file, temporary ones included, was left or added.
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

ino_t inodeOf(const std::string& path) {
    struct stat info {};
    // Gives 0 when stat fails. An unchanged inode shows the file was not replaced, even by the
    // same bytes.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class ImgCommandTest : public ::testing::Test {
protected:
    // Paths are inside the test's own temporary folder.
    std::string at(const std::string& name) const { return dir.file(name); }

    // Writes the picture and map.pal, exports it to pic.png; the PNG as read back.
    TestPng exported(const std::string& picture, const Palette& mapPal, int scale = 1) {
        writeBytes(at("pic.img"), picture);
        writeBytes(at("map.pal"), fx::paletteBytes(mapPal));
        // --scale is always passed, 1 by default.
        const auto run =
            runWright({"img", "png", at("pic.img"), "-o", at("pic.png"), "--scale", std::to_string(scale)});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::optional<TestPng> png = readPng(at("pic.png"));
        EXPECT_TRUE(png.has_value());
        // Gives an empty image when reading failed, so later checks fail rather than reading
        // through an empty optional.
        return png.value_or(TestPng{});
    }

    // A fresh folder for each test.
    TempDir dir;
};

// ---- png ------------------------------------------------------------------

// A row's name in the test's name, and in its messages.
template <class Case>
std::string rowName(const ::testing::TestParamInfo<Case>& info) {
    // Names each row after its case, so the name must suit a gtest test name.
    return std::string(info.param.name);
}

// The same size, pattern and seed that knownPicture(720, 1) draws, so its cases compare the PNG
// against these indices.
const std::string kPixels720 = fx::patternPixels(9, 80, 1);
// Likewise for knownPicture(64768, 8), the 320 x 200 kind.
const std::string kPixels64768 = fx::patternPixels(320, 200, 8);
// The pixels of the 64 x 48 headered picture.
const std::string kHeaderedPixels = fx::patternPixels(64, 48, 9);

struct PngCase {
    const char* name;
    // The bytes written as pic.img.
    std::string file;
    // The PNG's expected size in pixels.
    std::uint16_t width, height;
    std::string shown;   // the indices as the viewer shows them
    Palette expected;    // the palette the PNG must carry
    bool paletteOption;  // --palette other/colours.pal holding widePalette()
    const char* note;    // the one line in stderr (the load's progress is not), or empty
};

void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

std::vector<PngCase> pngCases() {
    // The header asks for 3072 bytes of pixels; the file holds 1000.
    const std::string shortFile = fx::headeredPicture(64, 48, kHeaderedPixels).substr(0, 12 + 1000);
    // The PNG shows the 1000 pixels the file holds and index 0 for the 3072 - 1000 = 2072 missing,
    // as the note says.
    std::string shortShown = kHeaderedPixels.substr(0, 1000);
    shortShown.resize(64 * 48, '\0');
    // The expected palette follows where the picture's colours come from: map.pal's ramp beside
    // the file, the file's own rampPalette(96) even when --palette is given, or widePalette from
    // --palette.
    return {
        {"KnownLengthMapPalBeside", knownPicture(720, 1), 9, 80, kPixels720, fx::rampPalette(), false, ""},
        {"TheKindWithItsOwnPalette", knownPicture(64768, 8), 320, 200, kPixels64768, fx::rampPalette(96), false, ""},
        {"OwnPaletteWinsOverPaletteOption", knownPicture(64768, 8), 320, 200, kPixels64768, fx::rampPalette(96), true,
         ""},
        {"Headered", fx::headeredPicture(64, 48, kHeaderedPixels), 64, 48, kHeaderedPixels, fx::rampPalette(), false,
         ""},
        {"PaletteOption", knownPicture(720, 1), 9, 80, kPixels720, widePalette(), true, ""},
        {"EndsEarly", shortFile, 64, 48, shortShown, fx::rampPalette(), false,
         "pic.img ends 2072 bytes short of its pixel data: the missing pixels are index 0."},
    };
}

class PngOfEveryKind : public ImgCommandTest, public ::testing::WithParamInterface<PngCase> {};

// Exports each kind and checks the PNG with libpng and with libspng. Also checks that the picture
// is left as it was and that no other file appears.
TEST_P(PngOfEveryKind, HoldsThePictureIndicesAndItsPaletteInOrder) {
    const PngCase& c = GetParam();
    // other/colours.pal is written in every row, used or not, so the set of files checked at the
    // end is the same for all rows.
    fs::create_directory(at("other"));
    writeBytes(at("other/colours.pal"), fx::paletteBytes(widePalette()));
    writeBytes(at("pic.img"), c.file);
    writeBytes(at("map.pal"), fx::paletteBytes(fx::rampPalette()));
    std::vector<std::string> args{"img", "png", at("pic.img"), "-o", at("pic.png")};
    if (c.paletteOption) args.insert(args.end(), {"--palette", at("other/colours.pal")});
    const auto run = runWright(args);
    ASSERT_EQ(run.status, 0) << run.err;
    // A row with an empty note expects nothing on stderr; otherwise it expects exactly its line
    // after "wright img: ".
    EXPECT_EQ(run.err, *c.note ? "wright img: " + std::string(c.note) + "\n" : std::string());

    const std::optional<TestPng> png = readPng(at("pic.png"));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->width, c.width);
    EXPECT_EQ(png->height, c.height);
    EXPECT_EQ(png->colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png->bitDepth, 8);
    EXPECT_TRUE(samePlte(png->palette, plteOf(c.expected)));
    EXPECT_EQ(std::string(png->samples.begin(), png->samples.end()), c.shown);
    expectASecondDecoderReadsTheIndices(at("pic.png"), c.width, c.height, c.shown, c.expected);
    // Export only reads the picture.
    EXPECT_EQ(readBytes(at("pic.img")), c.file);
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"map.pal", "other", "pic.img", "pic.png"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PngOfEveryKind, ::testing::ValuesIn(pngCases()), rowName<PngCase>);

class PngScale : public ImgCommandTest, public ::testing::WithParamInterface<int> {};

// At scale s, each picture pixel must fill an s x s block; scale 16 gives 144 x 1280.
TEST_P(PngScale, RepeatsEachPixelAsABlock) {
    const int scale = GetParam();
    const TestPng png = exported(knownPicture(720, 1), fx::rampPalette(), scale);
    ASSERT_EQ(png.width, 9u * scale);
    ASSERT_EQ(png.height, 80u * scale);
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < png.height; ++y)
        for (std::uint32_t x = 0; x < png.width; ++x)
            wrong += png.samples[std::size_t{y} * png.width + x] !=
                     static_cast<std::uint8_t>(kPixels720[(y / scale) * 9 + x / scale]);
    EXPECT_EQ(wrong, 0u);
    expectASecondDecoderReadsTheIndices(at("pic.png"), 9, 80, kPixels720, fx::rampPalette(), scale);
}

// 16 is the largest scale the command takes; 17 is refused further down.
INSTANTIATE_TEST_SUITE_P(Scales, PngScale, ::testing::Values(2, 16),
                         [](const auto& info) { return "Scale" + std::to_string(info.param); });

struct PngRefusal {
    const char* name;
    std::string file;  // empty: no picture file
    // Whether map.pal is written beside the picture.
    bool mapPal;
    // The output's name within the folder.
    const char* output;
    // Text the error must contain.
    const char* reason;
};

void PrintTo(const PngRefusal& c, std::ostream* os) { *os << c.name; }

class PngRefused : public ImgCommandTest, public ::testing::WithParamInterface<PngRefusal> {};

TEST_P(PngRefused, WritesNothing) {
    const PngRefusal& c = GetParam();
    if (!c.file.empty()) writeBytes(at("pic.img"), c.file);
    if (c.mapPal) writeBytes(at("map.pal"), fx::paletteBytes(fx::rampPalette()));
    // Taken after the inputs are written, so any file the command leaves, a temporary one
    // included, shows as a difference.
    const std::set<std::string> before = filesIn(dir.path());
    const auto run = runWright({"img", "png", at("pic.img"), "-o", at(c.output)});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(filesIn(dir.path()), before);
    if (!c.file.empty()) {
        EXPECT_EQ(readBytes(at("pic.img")), c.file);
    }
}

// NoMapPal has a picture of a kind that needs map.pal, with none beside it. TooLargeToDraw must
// name its size in the reason. OutputOverThePicture must refuse to write the PNG over its own
// input and leave pic.img as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, PngRefused,
    ::testing::Values(
        PngRefusal{"NoPicture", "", true, "pic.png", "No such file"},
        PngRefusal{"NoMapPal", knownPicture(720, 1), false, "pic.png", "map.pal"},
        PngRefusal{"TooLargeToDraw", fx::headerBytes({0, 0, 9000, 10, 0, 0, 100}) + std::string(100, '\1'), true,
                   "pic.png", "9000 x 10"},
        PngRefusal{"NoPixels", fx::headeredPicture(0, 5, ""), true, "pic.png", "no pixels"},
        PngRefusal{"OutputInAMissingFolder", knownPicture(720, 1), true, "missing/pic.png", "missing/pic.png"},
        PngRefusal{"OutputOverThePicture", knownPicture(720, 1), true, "pic.img", "the picture itself"}),
    rowName<PngRefusal>);

// The limit applies after scaling: the 1100 x 1 picture draws at scale 1, but at 16 it is 1100 x
// 16 = 17600 wide, beyond 16384.
TEST_F(ImgCommandTest, AScaleWiderThanTheViewerDrawsIsRefused) {
    writeBytes(at("wide.img"), fx::headeredPicture(1100, 1, fx::patternPixels(1100, 1)));
    writeBytes(at("map.pal"), fx::paletteBytes(fx::rampPalette()));
    const auto wide = runWright({"img", "png", at("wide.img"), "-o", at("w.png"), "--scale", "16"});
    EXPECT_EQ(wide.status, 1);
    EXPECT_NE(wide.err.find("17600 x 16 pixels; at most 16384 on a side"), std::string::npos) << wide.err;
    EXPECT_FALSE(fs::exists(at("w.png")));
}

// ---- import ---------------------------------------------------------------

struct RoundTripCase {
    const char* name;
    std::string file;
    // The scale the picture is exported at before it is imported back.
    int scale;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class ExportedPng : public ImgCommandTest, public ::testing::WithParamInterface<RoundTripCase> {};

// An exported PNG taken back in changes no pixel. The picture must keep both its bytes and its
// inode, so import does not replace a file when it has nothing to change.
TEST_P(ExportedPng, ImportsBackWithoutWritingAnything) {
    const RoundTripCase& c = GetParam();
    exported(c.file, fx::rampPalette(), c.scale);
    const ino_t inode = inodeOf(at("pic.img"));
    const auto run = runWright({"img", "import", at("pic.img"), at("pic.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("no pixel changed, nothing written"), std::string::npos) << run.out;
    EXPECT_EQ(readBytes(at("pic.img")), c.file);
    EXPECT_EQ(inodeOf(at("pic.img")), inode);
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"map.pal", "pic.img", "pic.png"}));
}

// The scaled cases show that import reads each block back as one pixel; OwnPaletteScaled gives the
// own palette components above 63.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportedPng,
    ::testing::Values(RoundTripCase{"KnownLength", knownPicture(720, 1), 1},
                      RoundTripCase{"OwnPaletteScaled", knownPicture(64768, 8, widePalette()), 2},
                      RoundTripCase{"HeaderedScaled", fx::headeredPicture(64, 48, kHeaderedPixels), 3}),
    rowName<RoundTripCase>);

struct EditCase {
    const char* name;
    std::string file;
    std::uint16_t width, height;
    // Offset of the pixel data in the file: 0 without a header, 12 after one.
    std::size_t dataStart;
    // Scale of the edited PNG.
    std::uint32_t scale;
    bool interlaced;
    int bitDepth;  // bit depth 4 with a PLTE of the first 16 colours
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// Every index is cut to below 16, so a 4-bit PNG can hold the picture.
std::string lowIndices() {
    std::string pixels = kHeaderedPixels;
    for (char& p : pixels) p = static_cast<char>(p & 0x0F);
    return pixels;
}

class EditedPng : public ImgCommandTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditedPng, WritesExactlyThoseIndices) {
    const EditCase& c = GetParam();
    // Picture pixels given new indices (all below 16).
    const std::vector<std::pair<std::size_t, std::size_t>> edits{{0, 0}, {5, 3}, {8, 47}};
    writeBytes(at("pic.img"), c.file);
    writeBytes(at("map.pal"), fx::paletteBytes(fx::rampPalette()));
    ::chmod(at("pic.img").c_str(), 0640);
    // The edited PNG must carry the picture's palette: the own widePalette for the 64768-byte
    // kind, map.pal's ramp for the others.
    const Palette palette = c.file.size() == 64768 ? widePalette() : fx::rampPalette();

    std::string pixels = c.file.substr(c.dataStart, std::size_t{c.width} * c.height);
    std::string expected = c.file;
    for (const auto& [column, row] : edits) {
        const std::size_t i = row * c.width + column;
        // (p + 7) & 0x0F is below 16 and never equals p, so each edit is a change. p = 12 gives 19
        // & 15 = 3, and any p of 16 or more gives an index under 16. Hence three pixels change.
        const char index = static_cast<char>((pixels[i] + 7) & 0x0F);
        pixels[i] = index;
        expected[c.dataStart + i] = index;
    }
    TestPng png = indexedPng(c.width, c.height, pixels, palette, c.scale);
    png.interlaced = c.interlaced;
    png.bitDepth = c.bitDepth;
    // At 4 bits the PLTE is cut to the 16 entries the indices use.
    if (c.bitDepth == 4) png.palette.resize(16);
    ASSERT_TRUE(writePng(at("edited.png"), png));

    // A dry run reports the count but must leave the picture as it was.
    const auto dry = runWright({"img", "import", at("pic.img"), at("edited.png"), "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("3 pixels would change"), std::string::npos) << dry.out;
    EXPECT_EQ(readBytes(at("pic.img")), c.file);

    const auto run = runWright({"img", "import", at("pic.img"), at("edited.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("3 pixels changed"), std::string::npos) << run.out;
    // Only the three edited bytes differ; any header or own palette around the pixels is kept.
    EXPECT_EQ(readBytes(at("pic.img")), expected);
    struct stat info {};
    ASSERT_EQ(::stat(at("pic.img").c_str(), &info), 0);
    // The mode 0640 set above must survive the replacement.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // edited.png is the only file beside the inputs; no temporary file stays.
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"edited.png", "map.pal", "pic.img"}));

    // Taken a second time, it finds the pixels already there.
    const auto again = runWright({"img", "import", at("pic.img"), at("edited.png")});
    EXPECT_NE(again.out.find("no pixel changed"), std::string::npos) << again.out;
    EXPECT_EQ(readBytes(at("pic.img")), expected);
}

// Each row combines a picture kind with a PNG form: scaled, interlaced, or 4-bit with a 16-entry
// PLTE.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditedPng,
    ::testing::Values(
        EditCase{"KnownLength", knownPicture(720, 1), 9, 80, 0, 1, false, 8},
        EditCase{"OwnPaletteKeptScaled2x", knownPicture(64768, 8, widePalette()), 320, 200, 0, 2, false, 8},
        EditCase{"HeaderKeptInterlaced", fx::headeredPicture(64, 48, kHeaderedPixels), 64, 48, 12, 1, true, 8},
        EditCase{"BitDepth4ShortPlteScaled3x", fx::headeredPicture(64, 48, lowIndices()), 64, 48, 12, 3, false, 4}),
    rowName<EditCase>);

// A PNG of the 9 x 80 picture's indices in its ramp palette, at a scale,
// changed before it is written.
using PngMaker = std::function<void(const std::string& path)>;

// The change runs on the image before writePng; a failed write fails the test from inside the
// PngMaker.
PngMaker rampPng(std::function<void(TestPng&)> change, std::uint32_t scale = 1) {
    return [=](const std::string& path) {
        TestPng image = indexedPng(9, 80, kPixels720, fx::rampPalette(), scale);
        change(image);
        ASSERT_TRUE(writePng(path, image));
    };
}

struct ImportRefusal {
    const char* name;
    std::string picture;  // empty: no picture file
    // Writes edited.png at the given path; some rows instead leave nothing there or put something
    // else there.
    PngMaker makePng;
    // Text stderr must contain.
    std::string reason;
};

void PrintTo(const ImportRefusal& c, std::ostream* os) { *os << c.name; }

std::vector<ImportRefusal> importRefusals() {
    // The header asks for 1000 bytes of pixels; the file holds 600.
    const std::string wholePicture = fx::headeredPicture(9, 80, std::string(1000, '\3'));
    // 12 header bytes and 600 of the 1000 pixel bytes, so the file ends 1000 - 600 = 400 bytes
    // short.
    const std::string shortPicture = wholePicture.substr(0, 612);
    // Only 500 of the 720 pixels are in the file.
    const std::string partial = fx::headeredPicture(9, 80, kPixels720.substr(0, 500));
    // Each row spoils the picture or the PNG in one way; the reason gives the first place found,
    // in picture pixels.
    return {
        {"NotAPng", knownPicture(720, 1), [](const std::string& p) { writeBytes(p, "GIF89a, not a PNG"); },
         "not a PNG file"},
        {"WrongSize", knownPicture(720, 1),
         [](const std::string& p) {
             TestPng image = indexedPng(9, 80, kPixels720, fx::rampPalette());
             // Only the header width and the sample count change, so the rows are re-cut to 8
             // pixels wide.
             image.width = 8;
             image.samples.resize(8 * 80);
             ASSERT_TRUE(writePng(p, image));
         },
         "the PNG is 8 x 80 pixels; the picture is 9 x 80"},
        {"NotTheSameMultipleOnBothSides", knownPicture(720, 1),
         [](const std::string& p) {
             TestPng image = indexedPng(9, 80, kPixels720, fx::rampPalette(), 2);
             // The width stays 18, twice 9, while the height is 80, once 80, so no single scale
             // fits both sides.
             image.height = 80;
             image.samples.resize(18 * 80);
             ASSERT_TRUE(writePng(p, image));
         },
         "the PNG is 18 x 80 pixels"},
        {"AScaledBlockOfTwoIndices", knownPicture(720, 1), rampPng([](TestPng& image) { image.at(11, 7) ^= 1; }, 2),
         "1 block of 2 x 2 pixels holds more than one index, the first at picture pixel (5, 3)"},
        {"ARecolouredPaletteEntry", knownPicture(720, 1),
         rampPng([](TestPng& image) { image.palette[static_cast<std::uint8_t>(kPixels720[0])].red ^= 4; }),
         "of a colour the picture's palette does not hold, the first at picture pixel (0, 0)"},
        {"AnIndexBeyondThePlte", knownPicture(720, 1), rampPng([](TestPng& image) {
             // Indices are cut below 16 to fit the 16 entries, except the one 200 at (2, 2).
             image.palette.resize(16);
             for (std::uint8_t& s : image.samples) s &= 0x0F;
             image.at(2, 2) = 200;
         }),
         "the PNG's palette has 16 entries, and it uses the indices 200 beyond them"},
        {"APixelWhereTheFileHoldsNone", partial, rampPng([](TestPng& image) {
             // Pixels from 500 on become 0, except (8, 79), pixel 79 * 9 + 8 = 719, which is made
             // 9.
             std::fill(image.samples.begin() + 500, image.samples.end(), 0);
             image.at(8, 79) = 9;
         }),
         "1 pixel beyond the file's 500 bytes of pixel data is not index 0"},
        {"APictureThatEndsEarly", shortPicture, rampPng([](TestPng&) {}), "ends 400 bytes short of its pixel data"},
        {"APictureOneByteShort", wholePicture.substr(0, 12 + 999), rampPng([](TestPng&) {}),
         "the file ends 1 byte short of its pixel data"},
        {"APngCutShort", knownPicture(720, 1),
         [](const std::string& p) {
             ASSERT_TRUE(writePng(p, indexedPng(9, 80, kPixels720, fx::rampPalette())));
             const std::string whole = readBytes(p);
             // Keeps half the PNG's bytes, so libpng runs out before the image ends.
             writeBytes(p, whole.substr(0, whole.size() / 2));
         },
         "edited.png: the file ends early"},
        {"NoPng", knownPicture(720, 1), [](const std::string&) {}, "No such file"},
        {"AFolderForThePng", knownPicture(720, 1), [](const std::string& p) { fs::create_directory(p); },
         "edited.png"},
        {"NoPicture", "", rampPng([](TestPng&) {}), "No such file"},
    };
}

class RefusedPng : public ImgCommandTest, public ::testing::WithParamInterface<ImportRefusal> {};

// Both a real import and a dry run must exit 1 with the reason, print nothing on stdout, and leave
// the picture and the folder's files as they were.
TEST_P(RefusedPng, LeavesThePictureAsItWas) {
    const ImportRefusal& c = GetParam();
    writeBytes(at("map.pal"), fx::paletteBytes(fx::rampPalette()));
    if (!c.picture.empty()) writeBytes(at("pic.img"), c.picture);
    c.makePng(at("edited.png"));
    const std::set<std::string> before = filesIn(dir.path());
    for (const bool dryRun : {false, true}) {
        SCOPED_TRACE(dryRun ? "dry run" : "import");
        std::vector<std::string> args{"img", "import", at("pic.img"), at("edited.png")};
        if (dryRun) args.push_back("--dry-run");
        const auto run = runWright(args);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        if (!c.picture.empty()) {
            EXPECT_EQ(readBytes(at("pic.img")), c.picture);
        }
        EXPECT_EQ(filesIn(dir.path()), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedPng, ::testing::ValuesIn(importRefusals()), rowName<ImportRefusal>);

// The picture is replaced through the file writer: each of its write-side
// calls failing once, then the disk failing from each call on, leaves the
// picture's old bytes and no temporary file, and says so. Only the last
// call, the folder's sync after the rename, comes when the picture is
// already in place: that is told apart (status 3), never as a change done.
TEST_F(ImgCommandTest, APictureThatCannotBeWrittenKeepsItsBytes) {
    const std::string pixels = fx::patternPixels(9, 80, 1);
    const std::string before = knownPicture(720, 1);
    writeBytes(at("map.pal"), fx::paletteBytes(fx::rampPalette()));
    std::string edited = pixels;
    // (p + 1) & 0x7F always differs from p, so the import has a change to write. The picture has
    // no header, so pixel 0 is byte 0.
    edited[0] = static_cast<char>((edited[0] + 1) & 0x7F);
    ASSERT_TRUE(writePng(at("edited.png"), indexedPng(9, 80, edited, fx::rampPalette())));
    std::string after = before;
    after[0] = edited[0];

    writeBytes(at("pic.img"), before);
    // A clean run with no fault armed counts the write-side calls the import makes.
    wright::WriteFaults::disarm();
    const auto unarmed = runWright({"img", "import", at("pic.img"), at("edited.png")});
    const int calls = wright::WriteFaults::calls();
    ASSERT_EQ(unarmed.status, 0) << unarmed.err;
    ASSERT_EQ(readBytes(at("pic.img")), after);
    ASSERT_GT(calls, 0);
    const std::set<std::string> files = filesIn(dir.path());
    // When stays is false, only call n fails; when true, call n and every call after it fail.
    for (const bool stays : {false, true}) {
        // (The first calls counted are the closes of the files read, refused
        // before anything is written.)
        int writesRefused = 0;
        for (int n = 1; n <= calls; ++n) {
            SCOPED_TRACE((stays ? "from call " : "call ") + std::to_string(n));
            // Each run starts from the old bytes, since a run whose last call fails leaves the new
            // ones in place.
            writeBytes(at("pic.img"), before);
            if (stays) wright::WriteFaults::failFrom(n, ENOSPC);
            else wright::WriteFaults::failAt(n, ENOSPC);
            const auto run = runWright({"img", "import", at("pic.img"), at("edited.png")});
            wright::WriteFaults::disarm();
            EXPECT_EQ(run.err.rfind("wright img: ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(std::strerror(ENOSPC)), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(filesIn(dir.path()), files) << "a temporary file stayed behind";
            // The last call is the folder's sync after the rename, so the new bytes are already in
            // place and the status is 3, not 0 or 1.
            if (n == calls) {
                EXPECT_EQ(run.status, 3);
                EXPECT_NE(run.err.find(at("pic.img") + ": written, but whether it lasts is not known: "),
                          std::string::npos)
                    << run.err;
                EXPECT_EQ(readBytes(at("pic.img")), after);
                continue;
            }
            EXPECT_EQ(run.status, 1);
            // Counts the runs whose failure reached the picture's writing, as this message shows.
            writesRefused += run.err.find(at("pic.img") + ": not written: ") != std::string::npos;
            EXPECT_EQ(readBytes(at("pic.img")), before);
        }
        // More than one is needed, so the test cannot pass on failures of the reads' closes alone.
        EXPECT_GT(writesRefused, 1) << "no failure reached the picture's writing";
    }
}

// One PNG holds three faults. Flipping at(1, 0) puts two indices in the block at picture pixel (0,
// 0). The block at picture pixel (0, 2) is index 230, beyond the 100-entry PLTE. Entry 1 has
// another blue. Import must list all three, not stop at the first.
TEST_F(ImgCommandTest, EveryReasonIsListed) {
    const std::string pixels = fx::patternPixels(9, 80, 1);
    writeBytes(at("pic.img"), knownPicture(720, 1));
    writeBytes(at("map.pal"), fx::paletteBytes(fx::rampPalette()));
    TestPng image = indexedPng(9, 80, pixels, fx::rampPalette(), 2);
    image.palette.resize(100);
    image.palette[1].blue ^= 8;
    // Every other index above 99 becomes 1, so 230 is the only index beyond the cut PLTE.
    for (std::uint8_t& s : image.samples) s = s < 100 ? s : 1;
    image.at(1, 0) ^= 1;
    image.at(0, 4) = 230;
    image.at(1, 4) = 230;
    image.at(0, 5) = 230;
    image.at(1, 5) = 230;
    ASSERT_TRUE(writePng(at("edited.png"), image));
    const auto run = runWright({"img", "import", at("pic.img"), at("edited.png")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("(3 problems)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the first at picture pixel (0, 0)"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("indices 230 beyond them"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("of a colour the picture's palette does not hold"), std::string::npos) << run.err;
    // The picture stays as it was.
    EXPECT_EQ(readBytes(at("pic.img")), knownPicture(720, 1));
}

// ---- import by colour -----------------------------------------------------

// A picture whose palette gives index 200 the colour of index 5, as game
// palettes repeat colours; its row 0 holds both, and 7 and 192 beside them.
struct SharedColourPicture {
    Palette palette = fx::rampPalette();
    std::string pixels = fx::patternPixels(8, 4, 3);

    SharedColourPicture() {
        // Entries are three components each, so this copies entry 5's colour over entry 200's.
        std::copy_n(palette.begin() + 3 * 5, 3, palette.begin() + 3 * 200);
        // Row 0 starts with 5, 200, 7 and 192.
        pixels.replace(0, 4, std::string{'\x05', '\xC8', '\x07', '\xC0'});
    }
    // An 8 x 4 picture with a header, so its pixels start at byte 12.
    std::string file() const { return fx::headeredPicture(8, 4, pixels); }
};

// The 8 x 4 pixels drawn in their palette colours, in a PNG of the colour
// type and bit depth given, each pixel as a scale x scale block; an indexed
// one has the palette in reverse order.
TestPng colourPng(const std::string& pixels, const Palette& palette, int colourType, int bitDepth,
                  std::uint32_t scale = 1) {
    TestPng image;
    image.width = 8 * scale;
    image.height = 4 * scale;
    image.colourType = colourType;
    image.bitDepth = bitDepth;
    // rowBytes already counts the channels and 16-bit samples.
    image.samples.resize(image.rowBytes() * image.height);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        const std::vector<png_color> plte = plteOf(palette);
        // Reversed, entry 255 - i holds the colour of index i, so a pixel of index i is written as
        // 255 - i below.
        image.palette.assign(plte.rbegin(), plte.rend());
    }
    // 257 widens a byte to 16 bits: 0xAB x 257 = 0xABAB, and 255 x 257 = 65535, full opacity.
    const std::uint16_t one = bitDepth == 16 ? 257 : 1;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const auto index = static_cast<std::uint8_t>(pixels[(y / scale) * 8 + x / scale]);
            if (colourType == PNG_COLOR_TYPE_PALETTE) {
                image.at(x, y) = static_cast<std::uint8_t>(255 - index);
                continue;
            }
            const auto c = PalToColor(palette, index);
            image.set(x, y, {static_cast<std::uint16_t>(c.red * one), static_cast<std::uint16_t>(c.green * one),
                             static_cast<std::uint16_t>(c.blue * one), static_cast<std::uint16_t>(255 * one)});
        }
    return image;
}

// Gives "#" and each value as lowercase hex, zero-padded to digits: hex({1, 2, 3}, 2) gives
// "#010203". part holds up to seven digits.
std::string hex(std::initializer_list<unsigned> values, int digits) {
    std::string text = "#";
    char part[8];
    for (const unsigned v : values) {
        std::snprintf(part, sizeof part, "%0*x", digits, v);
        text += part;
    }
    return text;
}

struct ColourCase {
    const char* name;
    int colourType;
    int bitDepth;
    std::uint32_t scale;
    bool interlaced;
    bool grey;  // the picture's pixels all of the grey band (192 to 199)
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class ColourPng : public ImgCommandTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourPng, TakesEachPixelAsTheIndexOfItsColour) {
    const ColourCase& c = GetParam();
    SharedColourPicture picture;
    if (c.grey) {
        // 0xC0 | (p & 7) puts every pixel in 192 to 199.
        for (char& p : picture.pixels) p = static_cast<char>(0xC0 | (p & 7));
        // Row 0's pixels 2 and 3 hold 199 and 192, so the edit below to 193 and 195 changes both.
        picture.pixels.replace(2, 2, std::string{'\xC7', '\xC0'});
    }
    const std::string before = picture.file();
    writeBytes(at("pic.img"), before);
    writeBytes(at("map.pal"), fx::paletteBytes(picture.palette));
    // Pixels (2, 0) and (3, 0) drawn in the unshared colours of 193 and 195;
    // (0, 0) and (1, 0) keep the colour that 5 and 200 share.
    std::string edited = picture.pixels;
    edited.replace(2, 2, std::string{'\xC1', '\xC3'});
    TestPng png = colourPng(edited, picture.palette, c.colourType, c.bitDepth, c.scale);
    png.interlaced = c.interlaced;
    ASSERT_TRUE(writePng(at("edited.png"), png));
    std::string expected = before;
    // Skips the header's 12 bytes, then replaces row 0's pixels 2 and 3.
    expected.replace(12 + 2, 2, std::string{'\xC1', '\xC3'});

    const auto dry = runWright({"img", "import", at("pic.img"), at("edited.png"), "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("every pixel's colour matched to an index"), std::string::npos) << dry.out;
    // Only two pixels change. Pixels (0, 0) and (1, 0) keep the shared colour, and since it is
    // their own index's colour, they keep 5 and 200.
    EXPECT_NE(dry.out.find("2 pixels would change"), std::string::npos) << dry.out;
    EXPECT_EQ(readBytes(at("pic.img")), before);

    const auto run = runWright({"img", "import", at("pic.img"), at("edited.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("2 pixels changed"), std::string::npos) << run.out;
    EXPECT_EQ(readBytes(at("pic.img")), expected);
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"edited.png", "map.pal", "pic.img"}));
}

// The PNG forms import takes by colour. PaletteInAnotherOrder has its PLTE reversed, so its
// indices must be matched by colour, not taken as they are.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ColourPng,
    ::testing::Values(ColourCase{"Rgb", PNG_COLOR_TYPE_RGB, 8, 1, false, false},
                      ColourCase{"RgbaOpaqueInterlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, 1, true, false},
                      ColourCase{"Rgb16BitsScaled2x", PNG_COLOR_TYPE_RGB, 16, 2, false, false},
                      ColourCase{"PaletteInAnotherOrder", PNG_COLOR_TYPE_PALETTE, 8, 1, false, false},
                      ColourCase{"GreyWithAlphaScaled3x", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 3, false, true}),
    rowName<ColourCase>);

struct ColourRefusal {
    const char* name;
    PngMaker makePng;
    std::string reason;
};

void PrintTo(const ColourRefusal& c, std::ostream* os) { *os << c.name; }

std::vector<ColourRefusal> colourRefusals() {
    const SharedColourPicture picture;
    // Captures a copy of the picture, so the lambdas that follow keep it after the function
    // returns.
    const auto colourOf = [picture](std::size_t x, std::size_t y) {
        return PalToColor(picture.palette, static_cast<std::uint8_t>(picture.pixels[y * 8 + x]));
    };
    // The picture drawn in its colours, changed before it is written.
    const auto rgb = [picture](std::function<void(TestPng&)> change, int type = PNG_COLOR_TYPE_RGB, int depth = 8,
                               std::uint32_t scale = 1) -> PngMaker {
        // The maker is copied into each row and run by the test.
        return [=](const std::string& path) {
            TestPng image = colourPng(picture.pixels, picture.palette, type, depth, scale);
            change(image);
            ASSERT_TRUE(writePng(path, image));
        };
    };
    const auto shared = PalToColor(picture.palette, 5);
    const auto at41 = colourOf(4, 1);
    const auto at22 = colourOf(2, 2);
    const auto at03 = colourOf(0, 3);
    // Adds d and wraps in a byte, so 255 + 1 gives 0.
    const auto plus = [](std::uint8_t v, int d) { return static_cast<std::uint16_t>((v + d) & 0xFF); };
    // Each reason names the first fault in picture pixels, with its colour as #rrggbb, or
    // #rrrrggggbbbb at 16 bits. The half-transparent alpha 128 is told as 128 x 257 = 32896 of
    // 65535. At scale 2, (5, 3) is picture pixel (2, 1), and entry 255 - 7 holds the colour of
    // index 7, the index of pixel (2, 0).
    return {
        {"AColourOneStepOff", rgb([=](TestPng& i) { i.set(4, 1, {plus(at41.red, 1), at41.green, at41.blue, 255}); }),
         "1 pixel of a colour the picture's palette does not hold, the first at picture pixel (4, 1): " +
             hex({unsigned(plus(at41.red, 1)), at41.green, at41.blue}, 2)},
        {"TheFirstOfTwoInReadingOrder", rgb([](TestPng& i) {
             // (6, 3) is set first, yet the reason names (1, 2): faults are reported in row-by-row
             // order.
             i.set(6, 3, {1, 2, 3, 255});
             i.set(1, 2, {1, 2, 3, 255});
         }),
         "2 pixels of a colour the picture's palette does not hold, the first at picture pixel (1, 2): #010203"},
        {"HalfTransparent", rgb([=](TestPng& i) { i.set(0, 3, {at03.red, at03.green, at03.blue, 128}); },
                                PNG_COLOR_TYPE_RGB_ALPHA),
         "the first at picture pixel (0, 3): " + hex({at03.red, at03.green, at03.blue}, 2) + ", alpha 32896 of 65535"},
        {"SixteenBitsThatAreNoEightBitValue", rgb([=](TestPng& i) {
             // red x 257 + 1 is not a widened 8-bit value, so the colour matches no entry, even
             // though red x 257 would.
             i.set(2, 2, {static_cast<std::uint16_t>(at22.red * 257 + 1), static_cast<std::uint16_t>(at22.green * 257),
                          static_cast<std::uint16_t>(at22.blue * 257), 65535});
         }, PNG_COLOR_TYPE_RGB, 16),
         "the first at picture pixel (2, 2): " + hex({at22.red * 257u + 1, at22.green * 257u, at22.blue * 257u}, 4)},
        {"TheSharedColourOnAPixelOfNeitherIndex",
         rgb([=](TestPng& i) { i.set(2, 0, {shared.red, shared.green, shared.blue, 255}); }),
         "1 pixel of a colour that several indices hold, none of them the pixel's own, the first at picture pixel "
         "(2, 0): " + hex({shared.red, shared.green, shared.blue}, 2) + ", which the indices 5, 200 hold; the pixel had 7"},
        {"ABlockOfTwoColours", rgb([](TestPng& i) { i.set(5, 3, {1, 2, 3, 255}); }, PNG_COLOR_TYPE_RGB, 8, 2),
         "1 block of 2 x 2 pixels holds more than one colour, the first at picture pixel (2, 1)"},
        {"APaletteInAnotherOrderWithAColourOfNone",
         rgb([](TestPng& i) { i.palette[255 - 7].green ^= 1; }, PNG_COLOR_TYPE_PALETTE),
         "1 pixel of a colour the picture's palette does not hold, the first at picture pixel (2, 0)"},
    };
}

class ColourPngRefused : public ImgCommandTest, public ::testing::WithParamInterface<ColourRefusal> {};

// Each row must be refused alike by an import and by a dry run, with the advice to edit the
// exported indexed PNG. The picture and files must stay as they were.
TEST_P(ColourPngRefused, WhenItIsNotThePicturesColours) {
    const SharedColourPicture picture;
    const std::string before = picture.file();
    writeBytes(at("map.pal"), fx::paletteBytes(picture.palette));
    writeBytes(at("pic.img"), before);
    GetParam().makePng(at("edited.png"));
    const std::set<std::string> files = filesIn(dir.path());
    for (const bool dryRun : {false, true}) {
        SCOPED_TRACE(dryRun ? "dry run" : "import");
        std::vector<std::string> args{"img", "import", at("pic.img"), at("edited.png")};
        if (dryRun) args.push_back("--dry-run");
        const auto run = runWright(args);
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("export it with 'wright img png' and edit that PNG in indexed\nmode"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(readBytes(at("pic.img")), before);
        EXPECT_EQ(filesIn(dir.path()), files);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ColourPngRefused, ::testing::ValuesIn(colourRefusals()), rowName<ColourRefusal>);

// ---- the command line -----------------------------------------------------

struct UsageCase {
    const char* name;
    std::vector<std::string> args;  // "PIC" and "OUT" stand for the picture and a PNG
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class ImgUsage : public ImgCommandTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(ImgUsage, AMistakeExitsTwoAndWritesNothing) {
    writeBytes(at("pic.img"), knownPicture(720, 1));
    writeBytes(at("map.pal"), fx::paletteBytes(fx::rampPalette()));
    std::vector<std::string> args = GetParam().args;
    // Swaps the placeholders for paths in the test's folder.
    for (std::string& arg : args) arg = arg == "PIC" ? at("pic.img") : arg == "OUT" ? at("out.png") : arg;
    const auto run = runWright(args);
    // Usage mistakes exit 2, set apart from refusals, which exit 1.
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("Try 'wright img --help'"), std::string::npos) << run.err;
    // Not even out.png may appear.
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"map.pal", "pic.img"}));
}

// The scale must be a whole number from 1 to 16. png takes no --dry-run or --letters, and import
// takes no -o or --scale.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, ImgUsage,
    ::testing::Values(UsageCase{"NoAction", {"img"}}, UsageCase{"UnknownAction", {"img", "gif", "PIC"}},
                      UsageCase{"PngWithoutOutput", {"img", "png", "PIC"}},
                      UsageCase{"PngWithoutPicture", {"img", "png", "-o", "OUT"}},
                      UsageCase{"PngOfTwoPictures", {"img", "png", "PIC", "PIC", "-o", "OUT"}},
                      UsageCase{"ScaleZero", {"img", "png", "PIC", "-o", "OUT", "--scale", "0"}},
                      UsageCase{"ScaleAbove16", {"img", "png", "PIC", "-o", "OUT", "--scale", "17"}},
                      UsageCase{"ScaleNotANumber", {"img", "png", "PIC", "-o", "OUT", "--scale", "2x"}},
                      UsageCase{"ScaleNegative", {"img", "png", "PIC", "-o", "OUT", "--scale", "-2"}},
                      UsageCase{"ScaleWithoutValue", {"img", "png", "PIC", "-o", "OUT", "--scale"}},
                      UsageCase{"PngDryRun", {"img", "png", "PIC", "-o", "OUT", "--dry-run"}},
                      UsageCase{"PngWithLetters", {"img", "png", "PIC", "-o", "OUT", "--letters", "french"}},
                      UsageCase{"ImportWithoutPng", {"img", "import", "PIC"}},
                      UsageCase{"ImportWithOutput", {"img", "import", "PIC", "OUT", "-o", "OUT"}},
                      UsageCase{"ImportWithScale", {"img", "import", "PIC", "OUT", "--scale", "2"}}),
    rowName<UsageCase>);

struct HelpCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<const char*> words;
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

// No folder is needed, so this suite does not use ImgCommandTest.
class ImgHelp : public ::testing::TestWithParam<HelpCase> {};

TEST_P(ImgHelp, NamesTheActionsAndOptions) {
    const auto run = runWright(GetParam().args);
    EXPECT_EQ(run.status, 0);
    // Each word must appear somewhere in stdout.
    for (const char* word : GetParam().words) EXPECT_NE(run.out.find(word), std::string::npos) << word << ": " << run.out;
}

// -h works like --help.
INSTANTIATE_TEST_SUITE_P(
    Asked, ImgHelp,
    ::testing::Values(HelpCase{"Command", {"img", "--help"}, {"img png", "img import"}},
                      HelpCase{"Png", {"img", "png", "--help"}, {"--scale N", "--palette PAL", "-o, --output"}},
                      HelpCase{"ImportShortOption", {"img", "import", "-h"}, {"--dry-run", "--palette PAL"}},
                      HelpCase{"Program", {"--help"}, {"img", "pictures (*.img) as indexed PNG, and back"}}),
    rowName<HelpCase>);

}  // namespace

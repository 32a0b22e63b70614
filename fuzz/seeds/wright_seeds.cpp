/*
 * Writes seeds for the catalogue-text, PNG-reader and import fuzz targets. PNG seeds come from
 * three writers: the project's indexed encoder, libpng's simplified writer (colourPng) and
 * libpng's full writer, configured through SeedPng. Import seeds run the wright command line in
 * this process on small game files written into a scratch folder. The exported templates are then
 * turned into catalogues by translated with one of the text transforms. A failing command or
 * libpng call aborts, so no seed is written from partial output.
 */
#include "fuzz/seeds/wright_seeds.h"

#include "fuzz/scratch_folder.h"
#include "fuzz/seeds/seed_writer.h"
#include "fuzz/wright/import_games.h"
#include "wright/cli.h"
#include "wright/png_image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What wright writes to `output` when run with args.
std::string exported(const std::vector<std::string>& args, const fs::path& output) {
    // Runs the command in this process and discards what it printed; any nonzero status aborts
    // before the output file is read.
    std::ostringstream out, err;
    if (wright::cli::run(args, {out, err}) != 0) std::abort();
    std::ifstream in(output, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The template with every one-line source translated by `translate`.
std::string translated(const std::string& po, std::string (*translate)(const std::string&)) {
    std::istringstream lines(po);
    std::string line, source, text;
    while (std::getline(lines, line)) {
        // Keeps the text between the quotes: 7 characters of prefix and the closing quote are
        // dropped, so msgid "Rat" gives Rat.
        if (line.rfind("msgid \"", 0) == 0) source = line.substr(7, line.size() - 8);
        // Only an empty msgstr after a non-empty one-line msgid is filled; for example, with upper
        // it becomes msgstr "RAT". The header's msgid "" and multi-line msgids leave source empty,
        // so their msgstr stays empty. translate's output is inserted without escaping.
        if (line == "msgstr \"\"" && !source.empty()) line = "msgstr \"" + translate(source) + "\"";
        text += line + "\n";
    }
    return text;
}

// Capitals, tags ("<0xFE>") left as they are.
std::string upper(const std::string& s) {
    std::string t = s;
    bool inTag = false;
    for (char& c : t) {
        // '<' opens a tag and the next '>' closes it, the '>' itself counting as outside. So
        // "<0xfe>a" keeps "xfe" and gives "<0xfe>A".
        inTag = c == '<' || (inTag && c != '>');
        if (!inTag && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return t;
}
// Five copies joined by spaces: "Rat" becomes "Rat Rat Rat Rat Rat", 19 bytes, for the too-long
// seeds.
std::string longer(const std::string& s) { return s + " " + s + " " + s + " " + s + " " + s; }
std::string typographic(const std::string& s) { return "\xE2\x80\x9C" + s + "\xE2\x80\xA6\xE2\x80\x9D"; }
// Ignores its source, so every translated entry gets the same text.
std::string cyrillic(const std::string&) { return "\xD0\x9A\xD1\x80\xD1\x8B\xD1\x81\xD0\xB0"; }

// A width x height PNG of the given libpng simplified format, each sample
// a pattern of its place.
std::string colourPng(png_uint_32 format, png_uint_32 width, png_uint_32 height) {
    // The simplified API expects a zeroed png_image with only version, size and format set.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    // Counts samples rather than bytes. For example, 7 x 5 RGBA at 16 bits is 280 bytes of 2-byte
    // components, which gives 140 samples.
    const std::size_t samples = PNG_IMAGE_SIZE(image) / PNG_IMAGE_SAMPLE_COMPONENT_SIZE(format);
    std::vector<png_uint_16> wide(samples);
    std::vector<png_byte> narrow(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        wide[i] = static_cast<png_uint_16>(i * 4099 + 17);
        narrow[i] = static_cast<png_byte>(i * 37 + 5);
    }
    const void* pixels = PNG_IMAGE_SAMPLE_COMPONENT_SIZE(format) == 2 ? static_cast<const void*>(wide.data())
                                                                       : static_cast<const void*>(narrow.data());
    png_alloc_size_t bytes = 0;
    // The first call, with no buffer, only reports the size needed; the second call writes into a
    // buffer of that size. The string is then trimmed to the length actually written.
    if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, pixels, 0, nullptr)) std::abort();
    std::string png(bytes, '\0');
    if (!png_image_write_to_memory(&image, png.data(), &bytes, 0, pixels, 0, nullptr)) std::abort();
    png.resize(bytes);
    return png;
}

// A PNG through libpng's full writer, for what the simplified one cannot
// write: bit depths below 8, interlacing and transparent colours (tRNS).
// Every row holds a pattern of its place, packed as the bit depth packs it.
struct SeedPng {
    png_uint_32 width = 6, height = 5;
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    // Read only when it is positive; the palette colours themselves are generated from each
    // entry's index.
    int paletteEntries = 0;                  // for a palette PNG
    std::vector<png_byte> paletteAlpha;      // tRNS of a palette PNG
    std::optional<png_color_16> transparent; // tRNS of a grey or RGB PNG
};

// Error callback for the full writer. It aborts instead of returning, so seedPng needs no setjmp.
void failSeed(png_structp, png_const_charp message) {
    std::fprintf(stderr, "fuzz-seeds: libpng: %s\n", message);
    std::abort();
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    // The io pointer is the std::string given to png_set_write_fn, and each chunk libpng emits is
    // appended to it.
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

std::string seedPng(const SeedPng& seed) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failSeed, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, appendBytes, nullptr);
    png_set_IHDR(png, info, seed.width, seed.height, seed.bitDepth, seed.colourType,
                 seed.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (int i = 0; i < seed.paletteEntries; ++i)
        palette.push_back({static_cast<png_byte>(i * 40), static_cast<png_byte>(255 - i * 9), static_cast<png_byte>(i * 3)});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_color_16 transparent = seed.transparent.value_or(png_color_16{});
    // Palette alpha and the transparent colour go into one tRNS call; whichever is absent is
    // passed as null.
    if (!seed.paletteAlpha.empty() || seed.transparent)
        png_set_tRNS(png, info, seed.paletteAlpha.empty() ? nullptr : seed.paletteAlpha.data(),
                     static_cast<int>(seed.paletteAlpha.size()), seed.transparent ? &transparent : nullptr);
    // An allowed value of 0 turns off libpng's palette-index check.
    png_set_check_for_invalid_index(png, 0);
    png_write_info(png, info);
    // Row size follows the bit depth: the default 6-pixel RGB row is 18 bytes, 2-bit grey 2 bytes,
    // and 16-bit RGB 36 bytes.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_byte> rows(rowBytes * seed.height);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<png_byte>(i * 29 + 3);
    // A palette PNG's indices stay within its palette, but for the last one.
    if (seed.colourType == PNG_COLOR_TYPE_PALETTE && seed.bitDepth == 8)
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) rows[i] = static_cast<png_byte>(rows[i] % seed.paletteEntries);
    std::vector<png_bytep> pointers;
    for (png_uint_32 y = 0; y < seed.height; ++y) pointers.push_back(rows.data() + y * rowBytes);
    // Rows are always given in full. For Adam7, png_write_image runs the interlace passes itself.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

void importSeeds(const fs::path& corpus) {
    const fs::path scratch = wright::fuzzing::scratchPath("import_seeds");
    fs::create_directories(scratch / "quests");
    wright::fuzzing::writeQuestFolder(scratch / "quests");
    wright::fuzzing::writeMonsterFile(scratch / "MONSTER.BSA");
    wright::fuzzing::writeMapsFile(scratch / "MAPS.BSA");
    // The three exported templates are the sources every catalogue below is derived from.
    const std::string quests = exported(
        {"quests", "export", (scratch / "quests").string(), "-o", (scratch / "q.pot").string()}, scratch / "q.pot");
    const std::string monsters =
        exported({"monsters", "export", (scratch / "MONSTER.BSA").string(), "-o", (scratch / "m.pot").string()},
                 scratch / "m.pot");
    const std::string maps =
        exported({"maps", "export", (scratch / "MAPS.BSA").string(), "-o", (scratch / "p.pot").string()},
                 scratch / "p.pot");
    // The flags byte: bit 0 an archive (MONSTER.BSA, or MAPS.BSA with bit 4),
    // bits 1-2 the letters view, bit 3 typography.
    const std::vector<std::pair<std::string, std::string>> catalogues{
        {"quests_template", std::string(1, '\0') + quests},
        {"quests_upper", std::string(1, '\0') + translated(quests, upper)},
        {"quests_typography", std::string(1, '\x08') + translated(quests, typographic)},
        {"quests_russian", std::string(1, '\x02') + translated(quests, cyrillic)},
        {"quests_cut", std::string(1, '\0') + translated(quests, upper).substr(0, quests.size() / 2)},
        {"monsters_template", std::string(1, '\x01') + monsters},
        {"monsters_upper", std::string(1, '\x01') + translated(monsters, upper)},
        {"monsters_too_long", std::string(1, '\x01') + translated(monsters, longer)},
        {"monsters_none", std::string(1, '\x05') + translated(monsters, upper)},
        {"monsters_given_quests", std::string(1, '\x01') + translated(quests, upper)},
        {"maps_template", std::string(1, '\x11') + maps},
        {"maps_upper", std::string(1, '\x11') + translated(maps, upper)},
        {"maps_too_long", std::string(1, '\x11') + translated(maps, longer)},
        {"maps_russian", std::string(1, '\x13') + translated(maps, cyrillic)},
        {"maps_typography", std::string(1, '\x19') + translated(maps, typographic)},
        {"maps_given_monsters", std::string(1, '\x11') + translated(monsters, upper)},
    };
    for (const auto& [name, bytes] : catalogues) writeSeed(corpus, "fuzz_po_import", name, bytes);

    // The picture's own PNG at scales 1 and 2, edited, with a short and a
    // reordered palette, and cut short.
    fs::create_directories(scratch / "picture");
    wright::fuzzing::writePictureFolder(scratch / "picture");
    const std::string img = (scratch / "picture" / "pic.img").string();
    const std::string png = (scratch / "picture" / "pic.png").string();
    const std::string own = exported({"img", "png", img, "-o", png}, png);
    writeSeed(corpus, "fuzz_png_import", "own", own);
    writeSeed(corpus, "fuzz_png_import", "scale_2", exported({"img", "png", img, "-o", png, "--scale", "2"}, png));
    writeSeed(corpus, "fuzz_png_import", "cut_short", own.substr(0, own.size() - 16));
    wright::png::PngReader reader(own);
    const std::vector<wright::png::Rgb> palette = reader.header().palette;
    std::vector<std::uint8_t> indices(4 * 3);
    // Reads 3 rows of 4 indices, which matches the 4 x 3 picture that writePictureFolder writes.
    for (std::uint32_t y = 0; y < 3; ++y) reader.readRow(indices.data() + 4 * y);
    const auto encode = [&](const std::vector<wright::png::Rgb>& plte, auto index) {
        return wright::png::encodeIndexedPng(4, 3, plte, [&](std::uint32_t y, std::uint8_t* row) {
            for (std::uint32_t x = 0; x < 4; ++x) row[x] = index(indices[4 * y + x]);
        });
    };
    writeSeed(corpus, "fuzz_png_import", "edited",
              encode(palette, [](std::uint8_t i) { return static_cast<std::uint8_t>(i ^ 1); }));
    std::vector<wright::png::Rgb> reversed(palette.rbegin(), palette.rend());
    writeSeed(corpus, "fuzz_png_import", "reordered_palette",
              encode(reversed, [](std::uint8_t i) { return static_cast<std::uint8_t>(255 - i); }));
    std::uint8_t largest = 0;
    for (const std::uint8_t i : indices) largest = std::max(largest, i);
    writeSeed(corpus, "fuzz_png_import", "short_palette",
              encode({palette.begin(), palette.begin() + largest + 1}, [](std::uint8_t i) { return i; }));
}

}  // namespace

void writeWrightSeeds(const std::filesystem::path& corpus) {
    // Catalogue text: UTF-8 of one to four bytes, line breaks, and bytes
    // that are not UTF-8 at all.
    const std::vector<std::pair<std::string, std::string>> utf8{
        {"utf8_accents", "Ch\xC3\xAAne \xC3\xA9t\xC3\xA9"},
        {"utf8_cyrillic", "\xD0\x97\xD0\xB0\xD0\xBC\xD0\xBE\xD0\xBA"},
        {"utf8_wide", "\xE2\x82\xAC \xF0\x9F\x90\x89"},
        {"utf8_breaks", "a\nb\r\nc\r"},
        {"utf8_broken", "\xC0\xAF \xED\xA0\x80 \xE2\x82"},
    };
    for (const auto& [name, text] : utf8) writeSeed(corpus, "fuzz_catalogue_text", name, text);

    // Indexed PNGs as the picture export writes them: a full palette, a short
    // one, a wide row, and one cut off in its pixel data.
    using wright::png::Rgb;
    std::vector<Rgb> full;
    // Entry i is (i, 255 - i, 7), so all 256 entries are distinct.
    for (int i = 0; i < 256; ++i) full.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7});
    const std::vector<Rgb> shortPalette{{0, 0, 0}, {255, 255, 255}, {255, 0, 0}};
    const auto make = [](std::uint32_t w, std::uint32_t h, const std::vector<Rgb>& palette) {
        return wright::png::encodeIndexedPng(w, h, palette, [&](std::uint32_t y, std::uint8_t* row) {
            // Indices wrap at the palette's size. For 4 x 4 with 3 colours, row 1 starts 3 % 3 =
            // 0.
            for (std::uint32_t x = 0; x < w; ++x) row[x] = static_cast<std::uint8_t>((x + 3 * y) % palette.size());
        });
    };
    const std::string picture = make(9, 8, full);
    writeSeed(corpus, "fuzz_png_reader", "indexed_9x8", picture);
    writeSeed(corpus, "fuzz_png_reader", "short_palette", make(4, 4, shortPalette));
    writeSeed(corpus, "fuzz_png_reader", "wide_row", make(320, 2, full));
    writeSeed(corpus, "fuzz_png_reader", "cut_short", picture.substr(0, picture.size() - 20));
    // PNGs of colours, through libpng's simplified writer: grey, grey with
    // alpha, RGB and RGBA at 8 bits a sample, and RGBA at 16 (which it
    // writes linear, with its gAMA chunk).
    const std::pair<const char*, png_uint_32> kinds[] = {
        {"grey", PNG_FORMAT_GRAY},    {"grey_alpha", PNG_FORMAT_GA},         {"rgb", PNG_FORMAT_RGB},
        {"rgba", PNG_FORMAT_RGBA},    {"rgba_16", PNG_FORMAT_LINEAR_RGB_ALPHA},
    };
    for (const auto& [name, format] : kinds) writeSeed(corpus, "fuzz_png_reader", name, colourPng(format, 7, 5));
    SeedPng rgbTransparent;
    // png_color_16 is index, red, green, blue, gray, so this marks RGB (3, 32, 61) as transparent;
    // each value fits the 8-bit samples.
    rgbTransparent.transparent = png_color_16{0, 3, 32, 61, 0};
    SeedPng grey2;
    grey2.colourType = PNG_COLOR_TYPE_GRAY;
    grey2.bitDepth = 2;
    SeedPng grey16Transparent;
    grey16Transparent.colourType = PNG_COLOR_TYPE_GRAY;
    grey16Transparent.bitDepth = 16;
    // Only the gray field counts for a grey PNG; here it is the 16-bit level 0x1D20.
    grey16Transparent.transparent = png_color_16{0, 0, 0, 0, 0x1D20};
    SeedPng palette4;
    palette4.colourType = PNG_COLOR_TYPE_PALETTE;
    palette4.bitDepth = 4;
    palette4.paletteEntries = 16;
    // Gives alpha only to the first 4 of 16 entries; under PNG's tRNS rules the remaining entries
    // are opaque.
    palette4.paletteAlpha = {0, 128, 255, 7};
    SeedPng rgb16Interlaced;
    rgb16Interlaced.bitDepth = 16;
    rgb16Interlaced.interlaced = true;
    SeedPng greyAlpha16;
    greyAlpha16.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    greyAlpha16.bitDepth = 16;
    const std::pair<const char*, SeedPng> more[] = {
        {"rgb_transparent_colour", rgbTransparent}, {"grey_2_bits", grey2},
        {"grey_16_transparent", grey16Transparent}, {"palette_4_bits_transparent", palette4},
        {"rgb_16_interlaced", rgb16Interlaced},     {"grey_alpha_16", greyAlpha16},
    };
    for (const auto& [name, seed] : more) writeSeed(corpus, "fuzz_png_reader", name, seedPng(seed));

    // Import seeds come last and use their own scratch folder.
    importSeeds(corpus);
}

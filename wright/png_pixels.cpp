// Matching a PNG's pixels back to a picture's palette indices.

#include "wright/png_pixels.h"

#include "wright/img_command.h"
#include "wright/png_image.h"

#include <algorithm>
#include <array>
#include <map>

namespace wright::cli {
namespace {

using pixwright::IMGPicture;

// Lists up to a few items of a longer list: "1, 2, 3 and 5 more".
std::string someOf(const std::vector<std::string>& items) {
    // Up to eight items are joined with ", ". A list of ten gives the first eight, then " and 2
    // more". An empty list gives an empty string.
    constexpr std::size_t shown = 8;
    std::string text;
    for (std::size_t i = 0; i < items.size() && i < shown; ++i) text += (i ? ", " : "") + items[i];
    if (items.size() > shown) text += " and " + std::to_string(items.size() - shown) + " more";
    return text;
}

// Turns a row-major offset into "(x, y)". For example, offset 13 in a picture 5 wide is x = 13 % 5
// = 3 and y = 13 / 5 = 2, giving "(3, 2)". The width must not be zero.
std::string positionText(std::size_t at, std::size_t width) {
    std::string text = "(";
    text += std::to_string(at % width);
    text += ", ";
    text += std::to_string(at / width);
    text += ')';
    return text;
}

std::string pixelCount(std::size_t count) {
    return counted(count, "pixel", "pixels");
}

// The picture's indices by their display colour, for a PNG that an editor
// saved as RGB or with its palette in another order: a colour that one index
// holds is that index, a colour that several hold keeps the index the pixel
// had when it is one of them. Pixels that cannot be matched so are counted.
class ColourMatch {
public:
    // Each palette entry's display colour is packed into a key, and its index is appended under
    // that key. Indices are appended in ascending order, so a colour held by several entries gets
    // a list of all of them.
    explicit ColourMatch(const IMGPicture& picture) : picture_(picture) {
        const std::vector<png::Rgb> colours = displayPalette(picture);
        for (std::size_t i = 0; i < colours.size(); ++i)
            holders_[keyOf(colours[i])].push_back(static_cast<std::uint8_t>(i));
    }

    // The index for the picture pixel `at` (row-major) shown in `colour`;
    // 0 when there is none, which problems() then reports.
    std::uint8_t indexOf(const png::DeepColour& colour, std::size_t at) {
        const std::size_t width = picture_.IMGWidth;
        const std::uint8_t had = picture_.index(at % width, at / width);
        // A colour for which exact8Bit() is false is never looked up. It goes straight to the
        // foreign count, exactly like a colour no entry holds.
        const auto found = colour.exact8Bit() ? holders_.find(keyOf(colour.rgb())) : holders_.end();
        if (found == holders_.end()) {
            note(foreign_, at, colour.text());
            return 0;
        }
        const std::vector<std::uint8_t>& indices = found->second;
        // A single holder wins whatever the pixel had. With several holders, the index the picture
        // already had is kept, so a pixel whose colour did not change keeps its index.
        if (indices.size() == 1) return indices.front();
        if (std::find(indices.begin(), indices.end(), had) != indices.end()) return had;
        std::vector<std::string> names;
        for (const std::uint8_t i : indices) names.push_back(std::to_string(i));
        note(ambiguous_, at, colour.text() + ", which the indices " + someOf(names) + " hold; the pixel had " +
                                 std::to_string(had));
        return 0;
    }

    // Adds at most one line per kind of failure. The count covers every unmatched pixel, but only
    // the first one's position and colour are quoted.
    void reportInto(std::vector<std::string>& problems) const {
        if (foreign_.count > 0)
            problems.push_back(pixelCount(foreign_.count) + " of a colour the picture's palette does not hold, the " +
                               "first at picture pixel " + foreign_.first + ": " + foreign_.colour);
        if (ambiguous_.count > 0)
            problems.push_back(pixelCount(ambiguous_.count) + " of a colour that several indices hold, none of " +
                               "them the pixel's own, the first at picture pixel " + ambiguous_.first + ": " +
                               ambiguous_.colour);
    }
    bool matchedAll() const { return foreign_.count == 0 && ambiguous_.count == 0; }

private:
    struct Unmatched {
        std::size_t count = 0;
        std::string first;   // its position
        std::string colour;  // its colour and what is known of it
    };
    // The post-increment compares the old count with zero. So only the first pixel noted of each
    // kind sets the position and colour; later ones only raise the count.
    void note(Unmatched& unmatched, std::size_t at, const std::string& colour) {
        if (unmatched.count++ == 0) {
            unmatched.first = positionText(at, picture_.IMGWidth);
            unmatched.colour = colour;
        }
    }
    // Packs the three 8-bit channels into 24 bits. Red 0x12, green 0x34 and blue 0x56 give
    // 0x123456, so equal colours always meet under one key.
    static std::uint32_t keyOf(png::Rgb c) { return std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue; }

    const IMGPicture& picture_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> holders_;
    Unmatched foreign_;
    Unmatched ambiguous_;
};

// Which picture pixels' blocks hold more than one value, in a PNG `scale`
// times the picture's size; reported once every row was read.
struct Blocks {
    // How many PNG pixels make one picture pixel along each side. At 1, every block is a single
    // pixel and can never be mixed.
    std::size_t scale = 1;
    // One flag per picture pixel in row-major order: 1 when any pixel of its block differs from
    // the block's top-left value.
    std::vector<std::uint8_t> mixed;

    void reportInto(std::vector<std::string>& problems, std::size_t width, const char* what) const {
        // The first flagged offset in row-major order gives the position quoted. All flagged
        // entries are counted.
        const auto first = std::find(mixed.begin(), mixed.end(), 1);
        if (first == mixed.end()) return;
        const auto blocks = static_cast<std::size_t>(std::count(mixed.begin(), mixed.end(), 1));
        problems.push_back(counted(blocks, "block", "blocks") + " of " + sizeText(scale, scale) + " pixels " +
                           inNumber(blocks, "holds", "hold") + " more than one " + what + ", the first at picture pixel " +
                           positionText(static_cast<std::size_t>(first - mixed.begin()), width) + ": a PNG " +
                           std::to_string(scale) + " times the picture's size repeats each pixel as a block");
    }
};

// An indexed PNG: its indices as they are while its palette gives every index
// it uses the picture's colour; else (a palette saved in another order) each
// pixel by the colour its index has.
void readIndexed(png::PngReader& reader, const IMGPicture& picture, Blocks& blocks, PngPixels& result) {
    const png::PngHeader& header = reader.header();
    const std::size_t width = picture.IMGWidth;
    const std::size_t scale = blocks.scale;
    std::vector<std::string>& problems = result.problems;
    // Records every index that appears in any PNG pixel, including pixels of blocks that later
    // turn out mixed.
    std::array<bool, pixwright::kPaletteEntries> used{};
    std::vector<std::uint8_t> row(header.width);
    for (std::size_t y = 0; y < header.height; ++y) {
        reader.readRow(row.data());
        for (const std::uint8_t index : row) used[index] = true;
        // PNG row y belongs to picture row y / scale. With scale 3, rows 6, 7 and 8 all map to
        // picture row 2.
        const std::size_t r = y / scale;
        for (std::size_t c = 0; c < width; ++c) {
            const std::uint8_t* block = row.data() + c * scale;
            std::uint8_t& pixel = result.pixels[r * width + c];
            // Only the block's top row (y % scale == 0) sets the value, from its leftmost pixel.
            // Later rows of the block are only compared with it, so a mixed block keeps the
            // top-left index.
            if (y % scale == 0) pixel = block[0];
            if (std::any_of(block, block + scale, [&](std::uint8_t i) { return i != pixel; }))
                blocks.mixed[r * width + c] = 1;
        }
    }
    blocks.reportInto(problems, width, "index");

    std::vector<std::string> beyond;
    bool reordered = false;
    const std::vector<png::Rgb> ours = displayPalette(picture);
    // For each used index: one beyond the PNG's palette is listed as a problem. One whose PNG
    // colour differs from the picture's display colour switches the whole image to matching by
    // colour.
    for (std::size_t i = 0; i < used.size(); ++i) {
        if (!used[i]) continue;
        if (i >= header.palette.size())
            beyond.push_back(std::to_string(i));
        else if (header.palette[i] != ours[i])
            reordered = true;
    }
    if (!beyond.empty())
        problems.push_back("the PNG's palette has " + std::to_string(header.palette.size()) +
                           " entries, and it uses the indices " + someOf(beyond) + " beyond them");
    // Every used index inside the PNG's palette shows the picture's colour, so the indices are
    // kept exactly as read.
    if (!reordered) return;

    result.byColour = true;
    ColourMatch match(picture);
    for (std::size_t at = 0; at < result.pixels.size(); ++at) {
        const std::uint8_t index = result.pixels[at];
        // Indices beyond the PNG's palette have no colour to match. They keep the value read and
        // are already reported through `beyond`.
        if (index >= header.palette.size()) continue;
        const png::Rgb c = header.palette[index];
        // Multiplying by 257 widens an 8-bit channel to 16 bits: 0xAB becomes 0xABAB and 255
        // becomes 65535. The alpha channel is set fully opaque.
        const auto deep = [](std::uint8_t v) { return static_cast<std::uint16_t>(v * 257); };
        result.pixels[at] = match.indexOf({deep(c.red), deep(c.green), deep(c.blue), 0xFFFF}, at);
    }
    match.reportInto(problems);
}

// An RGB, RGBA or grey PNG: each pixel by its colour.
void readColours(png::PngReader& reader, const IMGPicture& picture, Blocks& blocks, PngPixels& result) {
    const png::PngHeader& header = reader.header();
    const std::size_t width = picture.IMGWidth;
    const std::size_t scale = blocks.scale;
    result.byColour = true;
    ColourMatch match(picture);
    std::vector<png::DeepColour> row(header.width);
    // Must keep the top-row colours, because later rows of the same blocks are compared against
    // them after `row` has been overwritten.
    std::vector<png::DeepColour> blockColours(width);  // the first row's colour of each block of the row
    const auto same = [](const png::DeepColour& a, const png::DeepColour& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
    };
    for (std::size_t y = 0; y < header.height; ++y) {
        reader.readColourRow(row.data());
        const std::size_t r = y / scale;
        for (std::size_t c = 0; c < width; ++c) {
            const png::DeepColour* block = row.data() + c * scale;
            if (y % scale == 0) {
                blockColours[c] = block[0];
                // Matching happens once per block, on its top row. ColourMatch's counts and
                // positions are therefore in picture pixels, not PNG pixels.
                result.pixels[r * width + c] = match.indexOf(block[0], r * width + c);
            }
            // `same` compares alpha too, so a block whose pixels differ only in transparency is
            // flagged as mixed.
            if (std::any_of(block, block + scale, [&](const png::DeepColour& d) { return !same(d, blockColours[c]); }))
                blocks.mixed[r * width + c] = 1;
        }
    }
    blocks.reportInto(result.problems, width, "colour");
    match.reportInto(result.problems);
}

}  // namespace

PngPixels pixelsOfPng(const IMGPicture& picture, const std::string& pngPath) {
    PngPixels result;
    std::vector<std::string>& problems = result.problems;
    try {
        png::PngReader reader(readWhole(pngPath).bytes);
        const png::PngHeader& header = reader.header();
        const std::size_t width = picture.IMGWidth;
        const std::size_t height = picture.IMGHeight;
        // The scale is derived from the widths and must fit both sides. A 40 by 30 picture with a
        // 120 by 90 PNG gives 3. A 130-wide PNG also gives 3, but 3 × 40 ≠ 130, so it is refused.
        // A PNG narrower than the picture gives 0 and is refused as well.
        const std::size_t scale = header.width / width;
        if (scale == 0 || header.width != scale * width || header.height != scale * height) {
            problems.push_back("the PNG is " + sizeText(header.width, header.height) + " pixels; the picture is " +
                               sizeText(width, height) + " (or a whole multiple of it on both sides)");
            return result;
        }
        // Every pixel starts as index 0. The readers overwrite each one, row by row or block by
        // block.
        result.pixels.assign(width * height, 0);
        Blocks blocks{scale, std::vector<std::uint8_t>(width * height, 0)};
        if (header.indexed())
            readIndexed(reader, picture, blocks, result);
        else
            readColours(reader, picture, blocks, result);

        // Only the first IMGDataSize pixels have bytes in the file. For a 40 by 30 picture (1200
        // pixels) with 1000 bytes of data, the last 200 pixels must all be index 0.
        const std::size_t held = std::min<std::size_t>(picture.IMGDataSize, result.pixels.size());
        const std::size_t outside =
            static_cast<std::size_t>(std::count_if(result.pixels.begin() + held, result.pixels.end(),
                                                   [](std::uint8_t i) { return i != 0; }));
        if (outside > 0)
            problems.push_back(pixelCount(outside) + " beyond the file's " + std::to_string(picture.IMGDataSize) +
                               " bytes of pixel data " + inNumber(outside, "is", "are") +
                               " not index 0: the file has no place for them");
    } catch (const png::PngError& error) {
        // Only png::PngError is turned into Refused here, prefixed with the path. Any other
        // exception passes through unchanged.
        throw Refused(pngPath + ": " + error.what());
    }
    return result;
}

}  // namespace wright::cli

// The PNG reader over arbitrary bytes: it refuses what libpng refuses with a
// PngError and never leaves through libpng otherwise, and an indexed PNG
// gives its rows, each pixel an index within the bit depth's range; any other
// PNG gives rows of colours.
//
// A second decoder, Qt's QImage, reads the same bytes. Where both read the
// whole picture, they agree on every pixel: a colour PNG's four 16-bit
// channels, an indexed PNG's index (its colour where Qt gives colours).
//
// A file whose compressed pixel data fails its own checksum is not compared:
// Qt warns and leaves pixels unset there.
//
// Both read the input with each whole chunk's CRC made right first, so that
// a mutated header, palette or transparent colour reaches the decoders
// instead of stopping at its checksum.

#include "fuzz/fuzz_check.h"
#include "wright/png_image.h"

#include <QByteArray>
#include <QImage>
#include <QRgba64>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace wright::png;

namespace {

// The largest picture compared, in pixels: a header may claim millions of
// rows, and what a picture of the game can be is far less.
constexpr std::uint64_t kLargestPicture = std::uint64_t{1} << 22;

std::uint32_t loadU32BE(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The chunks after the signature, each length, type, data and CRC, up to the
// first that does not fit: each CRC set to the one of its type and data.
std::string withChunkCrcs(std::string png) {
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = loadU32BE(png, at);
        if (length > png.size() - at - 12) break;
        const auto* typeAndData = reinterpret_cast<const Bytef*>(png.data() + at + 4);
        const uLong crc = ::crc32(::crc32(0, Z_NULL, 0), typeAndData, static_cast<uInt>(length + 4));
        for (std::size_t i = 0; i < 4; ++i)
            png[at + 8 + length + i] = static_cast<char>((crc >> (8 * (3 - i))) & 0xFF);
        at += 12 + std::size_t{length};
    }
    return png;
}

// Whether the compressed pixel data (the data of every IDAT chunk, in order)
// is one whole zlib stream whose checksum holds. Qt reads on past a damaged
// one with a warning and leaves the rest of its picture unset, so for such a
// file it is no second decoder.
bool wholePixelStream(const std::string& png) {
    std::string stream;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = loadU32BE(png, at);
        if (length > png.size() - at - 12) break;
        if (png.compare(at + 4, 4, "IDAT") == 0) stream.append(png, at + 8, length);
        at += 12 + std::size_t{length};
    }
    z_stream z{};
    if (::inflateInit(&z) != Z_OK) return false;
    std::vector<Bytef> out(std::size_t{1} << 16);
    z.next_in = reinterpret_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int result = Z_OK;
    std::uint64_t inflated = 0;
    while (result == Z_OK && inflated <= kLargestPicture * 8) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        result = ::inflate(&z, Z_NO_FLUSH);
        inflated += out.size() - z.avail_out;
    }
    ::inflateEnd(&z);
    return result == Z_STREAM_END;
}

// The picture as Qt decodes it, or a null image when Qt refuses it.
QImage qtImage(const std::string& png) {
    return QImage::fromData(QByteArray::fromRawData(png.data(), static_cast<qsizetype>(png.size())), "PNG");
}

bool sameSize(const QImage& image, const PngHeader& header) {
    return !image.isNull() && static_cast<std::uint32_t>(image.width()) == header.width &&
           static_cast<std::uint32_t>(image.height()) == header.height;
}

void compareColours(const QImage& decoded, const std::vector<std::vector<DeepColour>>& rows) {
    const QImage image = decoded.convertToFormat(QImage::Format_RGBA64);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const auto* line = reinterpret_cast<const QRgba64*>(image.constScanLine(static_cast<int>(y)));
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const DeepColour& ours = rows[y][x];
            const QRgba64 theirs = line[x];
            FUZZ_CHECK(ours.alpha == theirs.alpha());
            FUZZ_CHECK(ours.red == theirs.red());
            FUZZ_CHECK(ours.green == theirs.green());
            FUZZ_CHECK(ours.blue == theirs.blue());
        }
    }
}

void compareIndices(const QImage& image, const PngHeader& header, const std::vector<std::vector<std::uint8_t>>& rows) {
    const bool indexed = image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
                         image.format() == QImage::Format_MonoLSB;
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const std::uint8_t index = rows[y][x];
            if (indexed) {
                FUZZ_CHECK(image.pixelIndex(static_cast<int>(x), static_cast<int>(y)) == index);
            } else if (index < header.palette.size()) {
                const QRgb theirs = image.pixel(static_cast<int>(x), static_cast<int>(y));
                const Rgb& ours = header.palette[index];
                FUZZ_CHECK(qRed(theirs) == ours.red && qGreen(theirs) == ours.green && qBlue(theirs) == ours.blue);
            }
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string png = withChunkCrcs(std::string(reinterpret_cast<const char*>(data), size));
    try {
        PngReader reader(png);
        const PngHeader& header = reader.header();
        if (std::uint64_t{header.width} * header.height > kLargestPicture) return 0;
        if (!header.indexed()) {
            std::vector<std::vector<DeepColour>> rows(header.height, std::vector<DeepColour>(header.width));
            for (auto& row : rows) reader.readColourRow(row.data());
            if (!wholePixelStream(png)) return 0;
            const QImage image = qtImage(png);
            if (sameSize(image, header)) compareColours(image, rows);
            return 0;
        }
        FUZZ_CHECK(header.bitDepth == 1 || header.bitDepth == 2 || header.bitDepth == 4 || header.bitDepth == 8);
        FUZZ_CHECK(header.palette.size() <= 256);
        std::vector<std::vector<std::uint8_t>> rows(header.height, std::vector<std::uint8_t>(header.width));
        const unsigned limit = 1u << header.bitDepth;
        for (auto& row : rows) {
            reader.readRow(row.data());
            for (const std::uint8_t index : row) FUZZ_CHECK(index < limit);
        }
        if (!wholePixelStream(png)) return 0;
        const QImage image = qtImage(png);
        if (sameSize(image, header)) compareIndices(image, header, rows);
    } catch (const PngError&) {
    }
    return 0;
}

/*
 * Loads a raw picture and its palette into an IMGPicture, writes edited indices back into the
 * picture's file bytes, and draws a picture doubled onto a 32-bit surface. A load opens and
 * measures the file, takes width, height and data size from the known-length table or else from
 * the 12-byte header, refuses a picture too large to draw doubled, then reads the pixels and the
 * palette. Whatever the file lacks stays 0 and is reported as a Note, so a short file still loads.
 * Everything is read into a fresh picture that replaces the caller's only after every step has
 * succeeded. pixelDataOffset and writeBackPixels decide the data's start from the stored
 * IMGFileSize, so the bytes passed back must be the file the picture was loaded from.
 */
#include "pixwright/img_picture.h"

#include "fileio/binary_file.h"
#include "fileio/little_endian.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace wright::pixwright {

// The table's lengths are all distinct, so at most one row matches; a negative or unlisted length
// gives nothing and the file is read as having a header.
std::optional<KnownIMGSize> IdentifyIMG(std::int64_t fileLength) {
    for (const KnownIMGSize& row : KnownIMGSizes)
        if (row.fileLength == fileLength) return row;
    return std::nullopt;
}

// A header of zeros, as a file shorter than 12 bytes leaves it, parses to a 0 x 0 picture with no
// pixel data.
IMGHeader IMGHeader::parse(const std::array<std::uint8_t, kIMGHeaderSize>& bytes) {
    const unsigned char* p = bytes.data();
    IMGHeader h;
    h.first = loadU16LE(p + 0);
    h.second = loadU16LE(p + 2);
    h.width = loadU16LE(p + 4);
    h.height = loadU16LE(p + 6);
    h.byte8 = p[8];
    h.byte9 = p[9];
    h.dataSize = loadU16LE(p + 10);
    return h;
}

std::uint8_t IMGPicture::index(std::size_t column, std::size_t row) const {
    // Row-major with IMGWidth bytes per row: in a 10-wide picture, (3, 2) is byte 23; anything
    // past IMGData, which may hold fewer bytes than pixelCount(), reads as index 0.
    const std::size_t i = row * IMGWidth + column;
    return i < IMGData.size() ? IMGData[i] : 0;
}

namespace {

std::string joinPath(const std::string& dir, const std::string& name) {
    return dir + "/" + name;
}

// Opens a picture or palette file for reading. A folder (or a device, a
// pipe) of that name is refused before it is opened: the system would open a
// folder and give it a length that is no file's, and a pipe would wait for a
// writer.
BinaryFile openForReading(const std::string& path) {
    const PathKind kind = pathKind(path);
    if (kind == PathKind::Folder) throw FileError(path, FileStep::Open, "it is a folder");
    if (kind == PathKind::Other) throw FileError(path, FileStep::Open, "it is not a regular file");
    return BinaryFile(path, "rb");
}

// Reads up to buffer's length; what the file does not hold stays 0. Gives the
// number of bytes that were missing.
std::size_t readPadded(BinaryFile& file, std::uint8_t* buffer, std::size_t n) {
    // Only the bytes readSome got are written, so the caller's buffer must start zeroed; a
    // 700-byte palette file gives 68 missing and leaves the last entries 0.
    const std::size_t got = file.readSome(buffer, n);
    return n - got;
}

void reportShort(const Progress<LoadStep, const std::string&>& log, const std::string& name, std::size_t missing,
                 const char* part, const char* consequence) {
    // A complete read says nothing; a short one is a Note, which never stops the load.
    if (missing == 0) return;
    log(LoadStep::Note, name + " ends " + std::to_string(missing) + " bytes short of its " + part + ": " + consequence);
}

// The last part of a path, as the palette is named in the load's report.
std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void readPalette(const std::string& palettePath, Palette& palette, const Progress<LoadStep, const std::string&>& log) {
    BinaryFile pal = openForReading(palettePath);
    // Bytes after the first 768 are not part of the palette.
    reportShort(log, fileNameOf(palettePath), readPadded(pal, palette.data(), palette.size()), "palette",
                "the missing palette entries are 0.");
    pal.close();
}

}  // namespace

bool LoadIMG(IMGPicture& picture, const std::string& dir, const std::string& name, const std::string& palDir,
             const Progress<LoadStep, const std::string&>& log) {
    return loadIMGWithPalette(picture, dir, name, joinPath(palDir, kPaletteFileName), log);
}

namespace {

// Width, height, data size and palette source, from the length alone or from
// the header. Gives where the pixel data starts.
std::size_t readCharacteristics(BinaryFile& file, const std::string& name, IMGPicture& picture,
                                const Progress<LoadStep, const std::string&>& log) {
    // A known length means no header: the pixels start at byte 0, and a 64768-byte file gives 320
    // x 200 with 64000 pixel bytes and its palette after them.
    if (const std::optional<KnownIMGSize> known = IdentifyIMG(picture.IMGFileSize)) {
        picture.IMGWidth = known->width;
        picture.IMGHeight = known->height;
        picture.IMGDataSize = known->dataSize;
        picture.PalInFile = known->palette == PaletteSource::InFile;
        return 0;
    }
    // Zeroed first, so header fields past the end of a short file parse as 0; the returned 12 is
    // where the pixels start.
    std::array<std::uint8_t, kIMGHeaderSize> bytes{};
    file.seek(0);
    reportShort(log, name, readPadded(file, bytes.data(), bytes.size()), "header", "the missing header bytes are 0.");
    const IMGHeader header = IMGHeader::parse(bytes);
    picture.IMGWidth = header.width;
    picture.IMGHeight = header.height;
    picture.IMGDataSize = header.dataSize;
    picture.PalInFile = false;
    return kIMGHeaderSize;
}

// Why the picture is not drawn, or nothing: a side that doubled passes what
// the viewer draws.
std::optional<std::string> tooLargeToDraw(const IMGPicture& picture) {
    // The sides widen to int, so doubling 65535 cannot overflow: width 8192 gives 16384 and
    // passes, 8193 gives 16386 and is refused before the pixel data is allocated.
    if (2 * int{picture.IMGWidth} <= kMaxSurfaceSide && 2 * int{picture.IMGHeight} <= kMaxSurfaceSide)
        return std::nullopt;
    return "The picture is " + std::to_string(picture.IMGWidth) + " x " + std::to_string(picture.IMGHeight) +
           " pixels: at twice its size it exceeds " + std::to_string(kMaxSurfaceSide) +
           " pixels on a side and is not drawn.";
}

void readPixels(BinaryFile& file, const std::string& name, std::size_t dataStart, IMGPicture& picture,
                const Progress<LoadStep, const std::string&>& log) {
    // The buffer is IMGDataSize bytes, which may be fewer or more than pixelCount(); drawing and
    // index() treat the missing part as index 0.
    picture.IMGData.assign(picture.IMGDataSize, 0);
    log(LoadStep::ReadingPixels, "Read image data...");
    file.seek(static_cast<std::int64_t>(dataStart));
    reportShort(log, name, readPadded(file, picture.IMGData.data(), picture.IMGData.size()), "pixel data",
                "the missing pixels are index 0.");
    // Only data shorter than the pixel count is noted; extra data is kept without a word.
    if (picture.IMGDataSize >= picture.pixelCount()) return;
    log(LoadStep::Note, "The header gives " + std::to_string(picture.IMGDataSize) + " bytes of pixel data for " +
                            std::to_string(picture.IMGWidth) + " x " + std::to_string(picture.IMGHeight) +
                            " pixels: the other " + std::to_string(picture.pixelCount() - picture.IMGDataSize) +
                            " pixels are index 0.");
}

// The palette after the pixels, or the palette file's.
void readPicturePalette(BinaryFile& file, const std::string& name, const std::string& palettePath,
                        IMGPicture& picture, const Progress<LoadStep, const std::string&>& log) {
    // The in-file palette is read from wherever readPixels left the file, which for the one known
    // kind carrying it is byte 64000, right after the pixels.
    if (!picture.PalInFile) {
        readPalette(palettePath, picture.IMGPalette, log);
        return;
    }
    reportShort(log, name, readPadded(file, picture.IMGPalette.data(), picture.IMGPalette.size()), "palette",
                "the missing palette entries are 0.");
}

}  // namespace

bool loadIMGWithPalette(IMGPicture& picture, const std::string& dir, const std::string& name,
                        const std::string& palettePath, const Progress<LoadStep, const std::string&>& log) {
    log(LoadStep::Opening, "Loading File " + name + " ...");
    // Everything is read into a fresh picture: a load that stops keeps the
    // picture shown before it.
    IMGPicture fresh;
    // A FileError from opening, seeking or reading ends the load with one Stopped line; any other
    // exception passes to the caller, and the picture stays untouched either way.
    try {
        BinaryFile file = openForReading(joinPath(dir, name));
        fresh.IMGFileSize = file.size();
        log(LoadStep::Measured, "Image size: " + std::to_string(fresh.IMGFileSize) + " bytes");
        log(LoadStep::Identifying, "Load Image Characteristics...");
        const std::size_t dataStart = readCharacteristics(file, name, fresh, log);
        if (const std::optional<std::string> why = tooLargeToDraw(fresh)) {
            log(LoadStep::Stopped, *why);
            return false;
        }
        readPixels(file, name, dataStart, fresh, log);
        readPicturePalette(file, name, palettePath, fresh, log);
        file.close();
    } catch (const FileError& error) {
        log(LoadStep::Stopped,
            std::string("Cannot ") + stepName(error.step()) + " " + error.path() + ": " + error.reason() + ".");
        return false;
    }
    log(LoadStep::Completed, "IMG File load completed.");
    // Moved in only now, so a stopped load leaves the picture shown before it.
    picture = std::move(fresh);
    return true;
}

std::size_t pixelDataOffset(const IMGPicture& picture) {
    // Decided by the stored file length, as the load decided it, not by the bytes at hand.
    return IdentifyIMG(picture.IMGFileSize) ? 0 : kIMGHeaderSize;
}

std::size_t pixelDataShortfall(const IMGPicture& picture, std::size_t fileSize) {
    // A header file with 1000 bytes of data needs 1012; a 1005-byte file lacks 7.
    const std::size_t needed = pixelDataOffset(picture) + picture.IMGDataSize;
    return fileSize < needed ? needed - fileSize : 0;
}

PixelsWrittenBack writeBackPixels(std::string_view file, const IMGPicture& picture,
                                  const std::vector<std::uint8_t>& pixels) {
    if (pixelDataShortfall(picture, file.size()) > 0)
        throw std::invalid_argument("the file ends before its pixel data");
    if (pixels.size() != picture.pixelCount()) throw std::invalid_argument("not one index for each pixel");
    PixelsWrittenBack result{std::string(file), 0};
    const std::size_t dataStart = pixelDataOffset(picture);
    // pixels.size() equals pixelCount() here, so a 10 x 10 picture with data size 80 writes its
    // first 80 pixels and drops 20, while data size 120 writes all 100 and leaves the other 20
    // file bytes as they were.
    const std::size_t held = std::min<std::size_t>(picture.IMGDataSize, pixels.size());
    for (std::size_t i = 0; i < held; ++i) {
        // The shortfall check above keeps dataStart + i within the file for every i below held.
        char& byte = result.file[dataStart + i];
        const char pixel = static_cast<char>(pixels[i]);
        if (byte == pixel) continue;
        byte = pixel;
        ++result.changed;
    }
    return result;
}

DisplayColor PalToColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // The shift keeps only the low eight bits, so a component above 63 wraps.
    return {static_cast<std::uint8_t>(red << 2), static_cast<std::uint8_t>(green << 2),
            static_cast<std::uint8_t>(blue << 2)};
}

DisplayColor PalToColor(const Palette& palette, std::uint8_t index) {
    // Index 255 reads bytes 765 to 767, the palette's last, so any index stays in range.
    const std::size_t at = std::size_t{index} * 3;
    return PalToColor(palette[at], palette[at + 1], palette[at + 2]);
}

void DrawIMG2x(const IMGPicture& picture, const PixelSurface& surface) {
    const int width = picture.IMGWidth;
    const int height = picture.IMGHeight;
    if (width == 0 || height == 0) return;
    // Checked before any write, so a too-small surface is left untouched; each line must hold the
    // doubled width of 4-byte pixels.
    if (surface.bits == nullptr || surface.width < 2 * width || surface.height < 2 * height ||
        surface.bytesPerLine < static_cast<std::ptrdiff_t>(2 * width * sizeof(std::uint32_t)))
        throw std::invalid_argument("the drawing surface is smaller than twice the picture");

    // All 256 colours are packed once per draw, not once per pixel.
    std::array<std::uint32_t, kPaletteEntries> colours;
    for (int i = 0; i < kPaletteEntries; ++i)
        colours[i] = packPixel(PalToColor(picture.IMGPalette, static_cast<std::uint8_t>(i)));

    const std::uint8_t* data = picture.IMGData.data();
    const std::size_t available = picture.IMGData.size();
    const std::size_t rowBytes = 2 * static_cast<std::size_t>(width) * sizeof(std::uint32_t);
    for (int r = 0; r < height; ++r) {
        const std::size_t rowStart = static_cast<std::size_t>(r) * width;
        // The part of this row that the data holds; the rest is index 0.
        const std::size_t held = rowStart >= available ? 0 : std::min<std::size_t>(width, available - rowStart);
        std::uint32_t* top = surface.scanLine(2 * r);
        for (std::size_t c = 0; c < held; ++c) {
            const std::uint32_t pixel = colours[data[rowStart + c]];
            top[2 * c] = pixel;
            top[2 * c + 1] = pixel;
        }
        std::fill(top + 2 * held, top + 2 * static_cast<std::size_t>(width), colours[0]);
        // The odd line copies the finished even one, exactly the doubled width, so bytes past it
        // on a padded line are left alone.
        std::memcpy(surface.scanLine(2 * r + 1), top, rowBytes);
    }
}

}  // namespace wright::pixwright

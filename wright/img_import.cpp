// wright img import: the pixels of a PNG written back into a picture, its
// header and palette kept byte for byte.

#include "wright/img_command.h"
#include "wright/png_image.h"
#include "wright/png_pixels.h"

#include "fileio/binary_file.h"
#include "fileio/file_writer.h"

#include <filesystem>
#include <ostream>

namespace wright::cli {
namespace {

namespace fs = std::filesystem;
using pixwright::IMGPicture;

// The line a refusal of a PNG read by colour ends with.
const char* const kKeepIndices =
    "To keep the picture's indices as they are, export it with 'wright img png' and edit that PNG in indexed\n"
    "mode, keeping its palette as it is.";

// Whether the file at `path` starts as a PNG; false for what cannot be read.
bool startsAsPng(const std::string& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    try {
        BinaryFile file(path, "rb");
        std::string start(png::kSignatureSize, '\0');
        start.resize(file.readSome(start.data(), start.size()));
        return png::hasPngSignature(start);
    } catch (const FileError&) {
        return false;  // the picture's own loading says why
    }
}

// A PNG where the picture belongs and a picture where the PNG does: the
// arguments swapped, said in one line rather than as the PNG's failure to
// load as a picture.
void refuseSwapped(const std::string& path, const std::string& pngPath) {
    std::error_code error;
    if (!startsAsPng(path) || !fs::is_regular_file(pngPath, error) || startsAsPng(pngPath)) return;
    throw Refused(path + " is a PNG, not a picture (*.img), and " + pngPath +
                  " is not a PNG: are the arguments swapped? Try 'wright img import " + pngPath + " " + path + "'.");
}

// The picture's file as it is now, which the write-back changes only in its
// pixels, and not at all when another program changed the file meanwhile.
// Refused when it changed since the load, or ends before its pixel data.
FileStamp readPictureFile(const std::string& path, const IMGPicture& picture) {
    FileStamp read = readWhole(path);
    if (static_cast<std::int64_t>(read.bytes.size()) != picture.IMGFileSize)
        throw Refused(path + ": the file changed while it was read");
    if (const std::size_t missing = pixwright::pixelDataShortfall(picture, read.bytes.size()))
        throw Refused(path + ": the file ends " + counted(missing, "byte", "bytes") +
                      " short of its pixel data: a picture that ends early is not written");
    return read;
}

// The PNG's pixels, or Refused with every reason they cannot go into the
// picture, the picture file's own among them.
PngPixels takenPixels(const IMGPicture& picture, const std::string& path, const std::string& pngPath) {
    PngPixels fromPng = pixelsOfPng(picture, pngPath);
    std::vector<std::string>& problems = fromPng.problems;
    try {
        checkReplaceable(path);
    } catch (const FileError& error) {
        problems.push_back("the picture file cannot be written: " + error.reason());
    }
    if (problems.empty()) return fromPng;
    std::string message = refusal(pngPath + ": not taken into " + path + ", which is left as it was", problems);
    if (fromPng.byColour) message += std::string("\n") + kKeepIndices;
    throw Refused(message);
}

// Replaces the picture's file by `updated` (through a link, the file it names,
// keeping its permissions), unless `read` is no longer what it holds.
void writePicture(const std::string& path, const std::string& updated, const FileStamp& read, Streams io) {
    try {
        reportWrite(io, path, writeWholeFile(path, updated, read));
    } catch (const FileError& error) {
        throw Refused(path + ": not written: " + error.what());
    }
}

}  // namespace

void importPng(const Options& options, Streams io) {
    expectArguments(options, 2, "FILE.img and the PNG");
    const std::string& path = options.arguments[0];
    const std::string& pngPath = options.arguments[1];
    const bool dryRun = options.has("dry-run");
    refuseSwapped(path, pngPath);

    const IMGPicture picture = loadPicture(path, options.value("palette"), io);
    const FileStamp read = readPictureFile(path, picture);
    const PngPixels fromPng = takenPixels(picture, path, pngPath);
    const pixwright::PixelsWrittenBack updated = pixwright::writeBackPixels(read.bytes, picture, fromPng.pixels);
    const std::string changed = counted(updated.changed, "pixel", "pixels");

    // Said once, before the result, so that a user of an RGB editor knows
    // the picture's palette was not what the PNG carried.
    if (fromPng.byColour)
        io.out << pngPath << ": every pixel's colour matched to an index of the picture's palette.\n";
    if (dryRun) {
        io.out << path << ": dry run, nothing written: " << changed << " would change.\n";
        return;
    }
    if (updated.changed == 0) {
        io.out << path << ": no pixel changed, nothing written.\n";
        return;
    }
    writePicture(path, updated.file, read, io);
    io.out << path << ": " << changed << " changed.\n";
}

}  // namespace wright::cli

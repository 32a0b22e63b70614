// wright img png|import: a picture (*.img) as an 8-bit indexed PNG whose
// palette is the picture's own 256 display colours, and such a PNG, edited,
// written back into the picture's pixel bytes (img_import.cpp); or any PNG
// whose every pixel is exactly one of the picture's colours, matched back to
// its index (png_pixels.cpp).

#include "wright/img_command.h"
#include "wright/png_image.h"

#include "fileio/file_writer.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>

namespace wright::cli {
namespace {

namespace fs = std::filesystem;
using pixwright::IMGPicture;

// The largest block a pixel is written as: a PNG of the largest picture at
// this scale stays within the sides the viewer draws.
constexpr int kLargestScale = 16;

// Built as a std::string because std::to_string puts in the palette size and kLargestScale, so the
// help text follows those constants. imgCommand shows it for "wright img png --help".
const std::string kPngHelp =
    "Usage: wright img png FILE.img -o OUT.png [--palette PAL] [--scale N]\n"
    "Writes the picture as an 8-bit indexed PNG. Its palette (PLTE) holds the\n"
    "picture's " + std::to_string(pixwright::kPaletteEntries) +
    " colours in order, so every pixel keeps its palette index.\n"
    "The colours are the picture's own palette when the file carries one, else\n"
    "PAL, else map.pal beside the picture. A picture that ends early is written\n"
    "with the missing pixels as index 0, and a note says how many bytes were missing.\n\n"
    "Options:\n"
    "  -o, --output FILE   the PNG to write\n"
    "  --palette PAL       the palette file for a picture without its own\n"
    "  --scale N           each pixel as an N x N block, N from 1 (default) to " + std::to_string(kLargestScale) + "\n"
    "  -h, --help          this text\n";

// Shown for "wright img import --help". The behaviour it describes is carried out by importPng.
const char* const kImportHelp =
    "Usage: wright img import FILE.img IN.png [--palette PAL] [--dry-run]\n"
    "Writes the pixels of a PNG into the picture, keeping its header and its\n"
    "palette byte for byte. The PNG's size is the picture's, or a whole multiple\n"
    "N of it on both sides with every N x N block of one index or colour.\n"
    "An indexed PNG whose palette gives every index it uses the picture's colour\n"
    "(as 'wright img png' writes it; a shorter palette is fine) is taken index\n"
    "for index. Any other PNG (RGB, RGBA or grey as most editors save, or indexed\n"
    "with the palette in another order) is taken by colour: every pixel must be\n"
    "exactly, and fully opaque, a colour of the picture's palette. A colour that\n"
    "one index holds becomes that index; a colour that several indices hold keeps\n"
    "the pixel's index when it is one of them. Otherwise every reason is listed\n"
    "and nothing is written. The picture's palette is found as for png.\n\n"
    "Options:\n"
    "  --palette PAL       the palette file for a picture without its own\n"
    "  --dry-run           check and report, write nothing\n"
    "  -h, --help          this text\n";

// Shown for --help with no action or with an unknown one, since imgCommand chooses the help before
// it checks the action.
const char* const kImgHelp =
    "Usage: wright img png FILE.img -o OUT.png [--palette PAL] [--scale N]\n"
    "       wright img import FILE.img IN.png [--palette PAL] [--dry-run]\n"
    "Pictures of the game (*.img) as indexed PNG, and back.\n"
    "Run 'wright img png --help' or 'wright img import --help' for the details.\n";

// With no --scale the scale is 1. Only ASCII digits are taken, and no more of them than
// kLargestScale has. That keeps std::stoi from meeting signs, spaces or overflow. Anything else
// becomes 0, which the range check refuses. Examples: "08" gives 8; "017" (three characters), "+3"
// and "0" each throw UsageError.
int scaleOption(const Options& options) {
    const std::optional<std::string> text = options.value("scale");
    if (!text) return 1;
    const bool digits = !text->empty() && text->size() <= std::to_string(kLargestScale).size() &&
                        std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; });
    const int scale = digits ? std::stoi(*text) : 0;
    if (scale < 1 || scale > kLargestScale)
        throw UsageError("--scale takes a whole number from 1 to " + std::to_string(kLargestScale) + ", not '" + *text +
                         "'");
    return scale;
}

// The error_code overload of fs::equivalent reports an error when either path is missing or cannot
// be examined. A new output file therefore counts as a different path, and the export goes ahead.
bool samePath(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

// Arguments, output, scale and the same-path check are all settled before the picture is read. A
// picture named as its own output is refused before anything is loaded or written. The PNG is
// built whole in memory, then written, then reported.
void exportPng(const Options& options, Streams io) {
    expectArguments(options, 1, "FILE.img");
    const std::string& path = options.arguments[0];
    const std::string output = outputOption(options);
    const int scale = scaleOption(options);
    if (samePath(path, output))
        throw Refused(output + ": is the picture itself: the PNG would replace it; name another file");

    const IMGPicture picture = loadPicture(path, options.value("palette"), io);
    const std::size_t width = picture.IMGWidth;
    // The PNG is made in memory: its sides stay within what the viewer draws.
    constexpr std::size_t longest = pixwright::kMaxSurfaceSide;
    // Both scaled sides are checked against kMaxSurfaceSide in std::size_t before the
    // std::uint32_t casts below, so those casts cannot cut a side short. Example: a 320-wide
    // picture at --scale 16 gives 5120.
    if (width * scale > longest || std::size_t{picture.IMGHeight} * scale > longest)
        throw Refused(path + ": at --scale " + std::to_string(scale) + " the PNG would be " +
                      sizeText(width * scale, std::size_t{picture.IMGHeight} * scale) + " pixels; at most " +
                      std::to_string(longest) + " on a side");
    std::string bytes;
    try {
        // The encoder asks for each PNG row y. Picture row y / scale is spread out by writing each
        // index into scale bytes starting at c * scale. Example at scale 3: PNG rows 0 to 2 all
        // come from picture row 0, and pixel 2 fills bytes 6 to 8. Each byte is the picture's own
        // index, and the palette lists the colours in index order.
        bytes = png::encodeIndexedPng(static_cast<std::uint32_t>(width * scale),
                                      static_cast<std::uint32_t>(picture.IMGHeight * scale), displayPalette(picture),
                                      [&](std::uint32_t y, std::uint8_t* row) {
                                          const std::size_t r = y / scale;
                                          for (std::size_t c = 0; c < width; ++c)
                                              std::fill_n(row + c * scale, scale, picture.index(c, r));
                                      });
    } catch (const png::PngError& error) {
        // Nothing has been written yet, so the refusal only names the output and the encoder's
        // reason.
        throw Refused(output + ": the PNG cannot be made: " + error.what());
    }
    try {
        // A FileError on writing is turned into a Refused that names the output.
        writeOutput(io, output, bytes);
    } catch (const FileError& error) {
        throw Refused(output + ": not written: " + error.what());
    }
    // The report gives the picture's own size, not the scaled size, and adds the block size only
    // when the scale is above 1.
    std::ostream& report = reportStream(io, output);
    report << output << ": " << sizeText(width, picture.IMGHeight) << " pixels of " << path;
    if (scale > 1) report << ", each as a block of " << sizeText(scale, scale);
    report << ".\n";
}

}  // namespace

// A folder is refused first. fs::status follows links, so a link to a regular file passes. A path
// that does not exist or cannot be examined also passes here; reading it later is what reports
// that.
void refuseNonFile(const std::string& path) {
    refuseFolder(path);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!error && fs::exists(status) && !fs::is_regular_file(status))
        throw Refused(path + ": not a file (a device or a pipe)");
}

// A bare file name has an empty parent path, so "." is used. Example: "title.img" with no
// --palette looks for "./" + kPaletteFileName. Only a palette path the user gave is checked for
// being a folder.
IMGPicture loadPicture(const std::string& path, const std::optional<std::string>& palettePath, Streams io) {
    refuseNonFile(path);
    const fs::path p(path);
    const std::string dir = p.parent_path().empty() ? std::string(".") : p.parent_path().string();
    const std::string palette = palettePath ? *palettePath : dir + "/" + pixwright::kPaletteFileName;
    if (palettePath) refuseFolder(*palettePath);

    // The load's steps are the viewer's progress; only its notes and the
    // reason it stopped are for the user.
    std::vector<std::string> notes;
    // This stays as the refusal's reason when the loader fails without reporting a Stopped step.
    std::string stopped = "cannot be read";
    IMGPicture picture;
    // The callback keeps only two kinds of step: every Note, and the last Stopped line. All other
    // steps are dropped.
    const bool loaded = pixwright::loadIMGWithPalette(picture, dir, p.filename().string(), palette,
                                                      [&](pixwright::LoadStep step, const std::string& line) {
                                                          if (step == pixwright::LoadStep::Note) notes.push_back(line);
                                                          if (step == pixwright::LoadStep::Stopped) stopped = line;
                                                      });
    if (!loaded) throw Refused(path + ": " + stopped);
    // Notes go to the error stream only once the load has succeeded. A failed load shows just its
    // reason.
    for (const std::string& note : notes) io.err << "wright img: " << note << "\n";
    // A picture with a zero side is refused even though it loaded, since there would be no pixels
    // to export or import.
    if (picture.IMGWidth == 0 || picture.IMGHeight == 0)
        throw Refused(path + ": the picture is " + std::to_string(picture.IMGWidth) + " x " +
                      std::to_string(picture.IMGHeight) + " pixels: it has no pixels");
    return picture;
}

FileStamp readWhole(const std::string& path) {
    refuseNonFile(path);
    try {
        // A FileError from stampFile is rethrown as Refused, with the same message.
        return stampFile(path);
    } catch (const FileError& error) {
        throw Refused(error.what());
    }
}

// Each index from 0 to kPaletteEntries - 1 is converted through PalToColor, so a colour's place in
// the vector is its index. The PNG's PLTE relies on that order to keep every pixel's index.
std::vector<png::Rgb> displayPalette(const IMGPicture& picture) {
    std::vector<png::Rgb> colours;
    for (int i = 0; i < pixwright::kPaletteEntries; ++i) {
        const pixwright::DisplayColor c = pixwright::PalToColor(picture.IMGPalette, static_cast<std::uint8_t>(i));
        colours.push_back({c.red, c.green, c.blue});
    }
    return colours;
}

std::string sizeText(std::size_t width, std::size_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// One set of options is parsed for both actions, and the action is the first argument. The action
// is removed from the arguments before dispatch, so exportPng and importPng find FILE.img at
// arguments[0]. An option that belongs to the other action is refused rather than ignored.
void imgCommand(const std::vector<std::string>& args, Streams io) {
    Options options =
        parseOptions(args, {{"output", 'o', true}, {"palette", 0, true}, {"scale", 0, true}, {"dry-run", 0, false}});
    const std::string action = options.arguments.empty() ? std::string() : options.arguments.front();
    if (options.has("help")) {
        // --help is honoured before the action is checked, so "wright img --help" with no action
        // still prints the general help.
        io.out << (action == "png" ? kPngHelp : action == "import" ? kImportHelp : kImgHelp);
        return;
    }
    if (action.empty()) throw UsageError("missing action: png or import");
    options.arguments.erase(options.arguments.begin());
    if (action == "png") {
        if (options.has("dry-run")) throw UsageError("--dry-run is an option of import");
        exportPng(options, io);
    } else if (action == "import") {
        if (options.value("output")) throw UsageError("-o is an option of png");
        if (options.value("scale")) throw UsageError("--scale is an option of png: import finds the scale itself");
        importPng(options, io);
    } else {
        throw UsageError("unknown action '" + action + "': png or import");
    }
}

}  // namespace wright::cli

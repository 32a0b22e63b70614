/*
 * Wraps libpng to encode an 8-bit palette PNG into a string and to decode a PNG held in a string
 * row by row. Every libpng call that can fail runs through runStep, which sets the jump target
 * that onError returns to after copying the reason into an ErrorSlot; the failed step then becomes
 * a PngError. Writing appends output to a MemoryTarget, and reading pulls from PngReader::State's
 * bytes at its position. The reader's constructor sets up libpng's transformations once, so that
 * indexed rows arrive as one byte a pixel and all other rows as four 16-bit samples. Rows must be
 * taken in order, and an interlaced image is decoded whole on the first request.
 */
#include "wright/png_image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace wright::png {
namespace {

// libpng reports an error by calling onError, which must not return: it keeps
// the reason in a fixed buffer (nothing that could throw) and jumps back to
// the step that called libpng.
struct ErrorSlot {
    // Filled in place with snprintf, so reporting an error allocates nothing. It starts with a
    // fallback text for an error that gives none.
    char message[256] = "unknown libpng error";
};

// libpng calls this with the ErrorSlot given at creation as its error pointer. The message is cut
// to fit 255 bytes, and png_longjmp returns to the setjmp of the runStep in progress.
[[noreturn]] void onError(png_structp png, png_const_charp message) {
    if (auto* slot = static_cast<ErrorSlot*>(png_get_error_ptr(png)))
        std::snprintf(slot->message, sizeof slot->message, "%s", message ? message : "unknown libpng error");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Runs one step of libpng calls under a fresh jump buffer; false when libpng
// reported an error (the reason is in the ErrorSlot). The jump leaves the
// step's frame and libpng's own without unwinding them, so a step is a lambda
// that only calls libpng and stores plain values through its captures: it
// holds nothing to destroy and throws nothing. Every libpng call that can fail
// runs inside a step, so the buffer never points at a frame that has returned.
template <class Step>
[[gnu::noinline]] bool runStep(png_structp png, const Step& step) {
    // setjmp returns nonzero only when onError jumps back; the step is then abandoned midway and
    // the caller turns the slot's message into a PngError.
    if (setjmp(png_jmpbuf(png))) return false;
    step();
    return true;
}

struct MemoryTarget {
    std::string bytes;
};

// Appending can throw, and the exception must not cross libpng's C frames, so it is caught here
// and reported as a libpng error instead.
void writeToMemory(png_structp png, png_bytep data, std::size_t length) {
    auto* target = static_cast<MemoryTarget*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        target->bytes.append(reinterpret_cast<const char*>(data), length);
    } catch (...) {
        failed = true;
    }
    // Outside the handler: png_error leaves by longjmp.
    if (failed) png_error(png, "out of memory for the PNG");
}

void flushNothing(png_structp) {}

class WriteStructs {
public:
    // If the info struct cannot be made, the write struct is destroyed here, because the
    // destructor does not run for a constructor that throws.
    WriteStructs(ErrorSlot& slot) {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &slot, onError, onWarning);
        if (!png) throw PngError("libpng cannot start a PNG writer");
        info = png_create_info_struct(png);
        if (!info) {
            png_destroy_write_struct(&png, nullptr);
            throw PngError("libpng cannot start a PNG writer");
        }
    }
    ~WriteStructs() { png_destroy_write_struct(&png, &info); }
    WriteStructs(const WriteStructs&) = delete;
    WriteStructs& operator=(const WriteStructs&) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

}  // namespace

// Each channel becomes two lower-case hex digits: {255, 128, 0} gives "#ff8000". The eight bytes
// hold the seven characters and the terminator.
std::string hexColour(Rgb colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    return text;
}

std::string encodeIndexedPng(std::uint32_t width, std::uint32_t height, const std::vector<Rgb>& palette,
                             const RowFiller& fillRow) {
    if (palette.empty() || palette.size() > PNG_MAX_PALETTE_LENGTH)
        throw std::invalid_argument("a PNG palette holds 1 to 256 entries");
    std::vector<png_color> plte;
    for (const Rgb& c : palette) plte.push_back({c.red, c.green, c.blue});
    // One buffer of width bytes is reused for every row; fillRow writes that row's indices into it
    // before png_write_row reads them.
    std::vector<std::uint8_t> row(width);

    ErrorSlot slot;
    MemoryTarget target;
    WriteStructs w(slot);
    const auto failed = [&] { return PngError(slot.message); };

    // IHDR fixes bit depth 8 and no interlacing, so each row handed to png_write_row is exactly
    // width index bytes.
    if (!runStep(w.png, [&] {
            png_set_write_fn(w.png, &target, writeToMemory, flushNothing);
            png_set_IHDR(w.png, w.info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_set_PLTE(w.png, w.info, plte.data(), static_cast<int>(plte.size()));
            png_write_info(w.png, w.info);
        }))
        throw failed();
    for (std::uint32_t y = 0; y < height; ++y) {
        fillRow(y, row.data());
        if (!runStep(w.png, [&] { png_write_row(w.png, row.data()); })) throw failed();
    }
    if (!runStep(w.png, [&] { png_write_end(w.png, w.info); })) throw failed();
    return std::move(target.bytes);
}

bool DeepColour::exact8Bit() const {
    // Widening an 8-bit v to 16 bits gives v * 257, so a channel is exactly 8-bit only when it
    // divides by 257. For example, 0x8080 = 128 * 257 passes and 0x8081 does not. Alpha must be a
    // full 0xFFFF.
    const auto exact = [](std::uint16_t v) { return v % 257 == 0; };
    return exact(red) && exact(green) && exact(blue) && alpha == 0xFFFF;
}

Rgb DeepColour::rgb() const {
    // The high byte of v * 257 is v, so an exact colour gives back its 8-bit values: 0x8080 >> 8 =
    // 0x80. Other values are truncated, not rounded.
    return {static_cast<std::uint8_t>(red >> 8), static_cast<std::uint8_t>(green >> 8),
            static_cast<std::uint8_t>(blue >> 8)};
}

std::string DeepColour::text() const {
    // This is the same divisibility test as exact8Bit but without alpha, so a translucent 8-bit
    // colour still prints as "#rrggbb", for example "#ff0000, alpha 32768 of 65535".
    const bool eightBit = red % 257 == 0 && green % 257 == 0 && blue % 257 == 0;
    char buffer[64];
    if (eightBit)
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", red >> 8, green >> 8, blue >> 8);
    else
        std::snprintf(buffer, sizeof buffer, "#%04x%04x%04x", red, green, blue);
    std::string text = buffer;
    if (alpha != 0xFFFF) text += ", alpha " + std::to_string(alpha) + " of 65535";
    return text;
}

bool PngHeader::indexed() const {
    return colourType == PNG_COLOR_TYPE_PALETTE;
}

std::string PngHeader::colourTypeName() const {
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
        return "grey scale";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return "grey scale with alpha";
    case PNG_COLOR_TYPE_PALETTE:
        return "palette";
    case PNG_COLOR_TYPE_RGB:
        return "RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return "RGB with alpha";
    default:
        return "colour type " + std::to_string(colourType);
    }
}

struct PngReader::State {
    std::string bytes;
    std::size_t position = 0;
    ErrorSlot slot;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::uint32_t nextRow = 0;
    std::size_t rowBytes = 0;  // after the transformations
    std::vector<std::uint8_t> colourRow;
    std::vector<std::uint8_t> whole;  // an interlaced image, once decoded
    bool decoded = false;

    // Destroys libpng's reader only if it was created, and passes info only when that was made
    // too. This covers a constructor that throws partway, since state_ already owns the State.
    ~State() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

namespace {

void readFromMemory(png_structp png, png_bytep out, std::size_t length) {
    auto* state = static_cast<PngReader::State*>(png_get_io_ptr(png));
    // position never exceeds bytes.size(), so the subtraction cannot wrap. A read past the end
    // becomes a libpng error that leaves the current step.
    if (length > state->bytes.size() - state->position) png_error(png, "the file ends early");
    std::memcpy(out, state->bytes.data() + state->position, length);
    state->position += length;
}

}  // namespace

bool hasPngSignature(std::string_view start) {
    return start.size() >= kSignatureSize &&
           png_sig_cmp(reinterpret_cast<png_const_bytep>(start.data()), 0, kSignatureSize) == 0;
}

PngReader::PngReader(std::string bytes) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.bytes = std::move(bytes);
    if (!hasPngSignature(s.bytes)) throw PngError("not a PNG file");
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s.slot, onError, onWarning);
    if (!s.png) throw PngError("libpng cannot start a PNG reader");
    s.info = png_create_info_struct(s.png);
    if (!s.info) throw PngError("libpng cannot start a PNG reader");

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_colorp plte = nullptr;
    int entries = 0;
    std::size_t rowBytes = 0;
    if (!runStep(s.png, [&] {
            png_set_read_fn(s.png, &s, readFromMemory);
            png_read_info(s.png, s.info);
            png_get_IHDR(s.png, s.info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr);
            // entries is set to 0 when there is no PLTE, so the palette loop below adds nothing.
            if (!(png_get_PLTE(s.png, s.info, &plte, &entries) & PNG_INFO_PLTE)) entries = 0;
            if (colourType == PNG_COLOR_TYPE_PALETTE) {
                // Palette images stay as indices. Depths 1, 2 and 4 are unpacked to one byte a
                // pixel, with no expansion to colour.
                if (bitDepth < 8) png_set_packing(s.png);
            } else {
                // Every other kind becomes RGBA of 16 bits a channel, values
                // widened without rounding; no gamma is applied.
                const bool transparentColour = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
                png_set_expand(s.png);
                if (bitDepth < 16) png_set_expand_16(s.png);
                png_set_gray_to_rgb(s.png);
                // Opaque alpha is added only when the image has neither an alpha channel nor a
                // tRNS colour; with tRNS, png_set_expand already yields an alpha channel.
                if (!(colourType & PNG_COLOR_MASK_ALPHA) && !transparentColour)
                    png_set_add_alpha(s.png, 0xFFFF, PNG_FILLER_AFTER);
            }
            if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(s.png);
            png_read_update_info(s.png, s.info);
            rowBytes = png_get_rowbytes(s.png, s.info);
        }))
        throw PngError(s.slot.message);

    header_.width = width;
    header_.height = height;
    header_.colourType = colourType;
    header_.bitDepth = bitDepth;
    header_.interlaced = interlace != PNG_INTERLACE_NONE;
    for (int i = 0; i < entries; ++i) header_.palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
    const std::size_t pixelBytes = header_.indexed() ? 1 : kColourPixelBytes;
    // Confirms that the transformations produced what the row readers assume: width bytes for an
    // indexed image, width * 8 bytes otherwise. For example, an RGB image 100 pixels wide gives
    // 800.
    if (rowBytes != std::size_t{width} * pixelBytes)
        throw PngError("libpng does not unpack the rows to " + std::to_string(pixelBytes) + " bytes a pixel");
    s.rowBytes = rowBytes;
}

PngReader::~PngReader() = default;

void PngReader::readRow(std::uint8_t* row) {
    if (!header_.indexed()) throw std::logic_error("only the rows of an indexed PNG are read as indices");
    readRawRow(row);
}

void PngReader::readColourRow(DeepColour* row) {
    if (header_.indexed()) throw std::logic_error("the rows of an indexed PNG are read as indices");
    std::vector<std::uint8_t>& raw = state_->colourRow;
    // Sized to rowBytes, which the constructor has checked equals width * kColourPixelBytes, so
    // every pixel below has its 8 bytes.
    raw.resize(state_->rowBytes);
    readRawRow(raw.data());
    // Big-endian samples, red, green, blue, alpha.
    const auto sample = [&](std::size_t at) { return static_cast<std::uint16_t>(raw[at] << 8 | raw[at + 1]); };
    for (std::size_t x = 0; x < header_.width; ++x) {
        const std::size_t at = x * kColourPixelBytes;
        row[x] = {sample(at), sample(at + 2), sample(at + 4), sample(at + 6)};
    }
}

void PngReader::readRawRow(std::uint8_t* row) {
    State& s = *state_;
    if (s.nextRow >= header_.height) throw std::logic_error("every row of the PNG was read");
    if (!header_.interlaced) {
        if (!runStep(s.png, [&] { png_read_row(s.png, row, nullptr); })) throw PngError(s.slot.message);
    } else {
        if (!s.decoded) {
            const std::size_t rowBytes = s.rowBytes;
            // Dividing instead of multiplying keeps rowBytes * height from overflowing. With
            // rowBytes 800, heights up to 335544 fit under the 2^28 limit. The height check avoids
            // dividing by zero.
            if (header_.height != 0 && rowBytes > kMaxInterlacedBytes / header_.height)
                throw PngError("an interlaced PNG of " + std::to_string(header_.width) + " x " +
                               std::to_string(header_.height) + " pixels is too large to decode");
            // whole holds every row back to back, and rows points into it, so png_read_image fills
            // it in place over all passes. Later calls only copy the row that nextRow selects.
            s.whole.assign(rowBytes * header_.height, 0);
            std::vector<png_bytep> rows(header_.height);
            for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = s.whole.data() + y * rowBytes;
            if (!runStep(s.png, [&] { png_read_image(s.png, rows.data()); })) throw PngError(s.slot.message);
            s.decoded = true;
        }
        std::memcpy(row, s.whole.data() + std::size_t{s.nextRow} * s.rowBytes, s.rowBytes);
    }
    ++s.nextRow;
}

}  // namespace wright::png

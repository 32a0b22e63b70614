#pragma once
// A PNG's pixels as the palette indices of a picture. An indexed PNG whose
// palette gives every index it uses the picture's own colour (as 'wright img
// png' writes it) is taken index for index; any other, RGB, RGBA or grey as
// most editors save, or indexed with its palette in another order, pixel by
// pixel by colour, each colour matched back to the index that holds it. A PNG
// a whole multiple of the picture's size is read block by block.

#include "pixwright/img_picture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wright::cli {

// The picture's pixels as the PNG gives them, or the reasons it cannot.
struct PngPixels {
    std::vector<std::uint8_t> pixels;  // width x height of the picture
    std::vector<std::string> problems;
    bool byColour = false;  // matched by colour, not taken as indices
};

// The PNG at `pngPath` as the picture's pixels, with every reason it cannot
// be (a size that is no multiple of the picture's, a colour the palette does
// not hold, a block of more than one value...). Refused when the PNG cannot
// be read.
PngPixels pixelsOfPng(const pixwright::IMGPicture& picture, const std::string& pngPath);

}  // namespace wright::cli

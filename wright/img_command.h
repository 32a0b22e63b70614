#pragma once
// What the files of `wright img` share: the picture loaded as the viewer
// loads it, a file read whole, and the picture's colours and sizes as the
// messages and the PNG give them.

#include "wright/cli.h"
#include "wright/png_image.h"

#include "fileio/file_writer.h"
#include "pixwright/img_picture.h"

#include <optional>
#include <string>
#include <vector>

namespace wright::cli {

// Refused for a path that names something other than a file (a folder, a
// device, a pipe).
void refuseNonFile(const std::string& path);

// Loads the picture at path with its palette: its own, or the one at
// palettePath, or map.pal beside it. The load's notes (a file that ends early)
// go to stderr. Refused when the picture or its palette cannot be read, or the
// picture is too large or has no pixels.
pixwright::IMGPicture loadPicture(const std::string& path, const std::optional<std::string>& palettePath, Streams io);

// The file's bytes and what they were when read; Refused when it cannot be read.
FileStamp readWhole(const std::string& path);

// The picture's 256 display colours, in palette order.
std::vector<png::Rgb> displayPalette(const pixwright::IMGPicture& picture);

// "320 x 200".
std::string sizeText(std::size_t width, std::size_t height);

// wright img import: the PNG's pixels written back into the picture.
void importPng(const Options& options, Streams io);

}  // namespace wright::cli

#pragma once
// The windows' fonts. The name lists ask for Courier New; where the machine
// lacks it, the family is matched to a fixed-pitch font, so a 32-character
// name still stands on one line.

#include <QFont>

namespace wright::ui {

// The window designs give their fonts in points, laid out at 96 dots per
// inch: a point size becomes that many pixels there, rounded to the nearest.
inline constexpr int kDesignDotsPerInch = 96;
inline constexpr int kPointsPerInch = 72;
constexpr int designPixels(int points) {
    return (points * kDesignDotsPerInch + kPointsPerInch / 2) / kPointsPerInch;
}
// MS Sans Serif 8, every window's own font: 11 pixels.
inline constexpr int kFormFontPixels = designPixels(8);
// Courier New 10 bold, the font of the lists of names, quests and pictures
// and of the record memo: 13 pixels.
inline constexpr int kListFontPixels = designPixels(10);

// Courier New at a pixel height, or the system's fixed-pitch font.
QFont fixedPitchFont(int pixelSize, bool bold);
// The window's default font: MS Sans Serif at a pixel height, or the system's sans serif.
QFont formFont(int pixelSize);

}  // namespace wright::ui

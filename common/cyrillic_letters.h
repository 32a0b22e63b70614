#pragma once
// Russian text in the game is written in game codes: each Cyrillic letter is
// stored as an ASCII code, for most letters the code of the key that carries
// it on the Russian keyboard. Entry k of RusLetters (Windows-1251) pairs with
// entry k of EngLetters; both tables end with two zero entries. The 64 letters
// and the 64 codes are distinct and no value is in both tables, so each table
// read as a set is a one-to-one substitution.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wright {

// The letters of the table; the two zero entries follow them.
inline constexpr std::size_t kCyrillicLetterCount = 64;

inline constexpr std::array<unsigned char, kCyrillicLetterCount + 2> EngLetters{{
    0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50,
    0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x3E, 0x60,
    0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70,
    0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x3C, 0x40,
    0x00, 0x00,
}};

inline constexpr std::array<unsigned char, kCyrillicLetterCount + 2> RusLetters{{
    0xD4, 0xC8, 0xD1, 0xC2, 0xD3, 0xC0, 0xCF, 0xD0, 0xD8, 0xCE, 0xCB, 0xC4, 0xDC, 0xD2, 0xD9, 0xC7,
    0xC9, 0xCA, 0xDB, 0xC5, 0xC3, 0xCC, 0xD6, 0xD7, 0xCD, 0xDF, 0xF5, 0xE6, 0xFA, 0xDD, 0xDE, 0xE1,
    0xF4, 0xE8, 0xF1, 0xE2, 0xF3, 0xE0, 0xEF, 0xF0, 0xF8, 0xEE, 0xEB, 0xE4, 0xFC, 0xF2, 0xF9, 0xE7,
    0xE9, 0xEA, 0xFB, 0xE5, 0xE3, 0xEC, 0xF6, 0xF7, 0xED, 0xFF, 0xD5, 0xC6, 0xDA, 0xC1, 0xFE, 0xFD,
    0x00, 0x00,
}};

// Whether the game codes of Russian letters are shown as the letters
// (Windows-1251), as a view that shows Cyrillic does; Keep leaves every byte.
enum class RussianLetters { Keep, Replace };

enum class RusEngDirection {
    ToEng,  // Cyrillic letters to game codes
    ToRus,  // game codes to Cyrillic letters
};

// Whether "_" and "=" protect the variable name that follows them, as "%"
// always does. The quest editor uses it (its texts carry such markers); the
// monster names do not.
enum class MarkersRule { Off, On };

// Converts text in place; the length never changes. Left alone: every tag
// that starts with "<0x" up to its ">" (an unclosed one protects the rest of
// the text), "%" with the run of a-z and 0-9 after it, and with the markers
// rule the same after "_" and "=". Every other character of the source table
// becomes its partner; characters of the target table or of neither stay.
void ConvertRusEng(std::string& text, RusEngDirection direction, MarkersRule markers);

// A run of text the converter leaves alone: a tag from "<0x" to its ">", or
// a variable marker and the name after it (a run of a-z and 0-9, which may
// be empty: the marker alone is left too).
struct ProtectedRun {
    enum class Kind { Tag, Variable };
    Kind kind;
    std::size_t begin;
    std::size_t end;  // one past the run; the text's end for an unclosed tag
};

// The run the converter leaves alone that starts at `at`, or nothing.
std::optional<ProtectedRun> protectedRunAt(std::string_view text, std::size_t at, MarkersRule markers);

// The game variables of a text, in order: each marker with a name of at
// least one character, outside the tags (the "=12" of "<0xFB=12>" is the
// tag's). The markers are "%", and with the markers rule "_" and "=".
std::vector<std::string_view> gameVariables(std::string_view text, MarkersRule markers);

// The game variables as a regular expression that ECMAScript, Python and
// Weblate read alike: "%[a-z0-9]+", or with the markers rule "[%_=][a-z0-9]+".
std::string gameVariablePattern(MarkersRule markers);

}  // namespace wright

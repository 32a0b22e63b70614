#pragma once
// Counts in messages: a number and the word in the number it takes, worded
// here once for every core and front end ("1 file", "3 files").

#include <cstddef>
#include <string>

namespace wright {

// Of two words, the one a count takes: `one` for 1, `many` for any other
// ("holds" or "hold", "is" or "are").
inline const std::string& inNumber(std::size_t count, const std::string& one, const std::string& many) {
    return count == 1 ? one : many;
}

// A count and its noun in the number the count takes: "1 name", "3 names".
inline std::string counted(std::size_t count, const std::string& one, const std::string& many) {
    std::string text = std::to_string(count);
    text += ' ';
    text += inNumber(count, one, many);
    return text;
}

}  // namespace wright

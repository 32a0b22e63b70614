/*
 * Converts between fixed-width, zero-padded name fields and their text, and finds names that a
 * one-per-line list cannot show.
 */
#include "arcwright/name_field.h"

#include "common/french_letters.h"

namespace wright::arcwright {

std::string readFixedName(std::string_view field, FrenchLetters french) {
    std::string name(field.substr(0, field.find('\0')));
    if (french == FrenchLetters::Replace) wright::ToAccented(name);
    return name;
}

std::string makeFixedField(std::string_view text, std::size_t width, FrenchLetters french) {
    // The text is cut first, then padded: "Orc" at width 24 gives 3 letters and 21 zeros. The
    // letter mapping then runs over the padded field.
    std::string field(text.substr(0, width));
    field.resize(width, '\0');
    if (french == FrenchLetters::Replace) wright::ToGameCode(field);
    return field;
}

std::optional<std::size_t> nameWithLineBreak(const std::vector<std::string>& names) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].find_first_of("\r\n") != std::string::npos) return i;
    return std::nullopt;
}

}  // namespace wright::arcwright

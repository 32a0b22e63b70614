#pragma once
// The letter views: how the game's 8-bit text is shown as UTF-8, and typed
// back. Between the bytes and what a person reads stands the view chosen:
//   french   the twelve game codes of accented letters shown as the letters,
//            the rest as Windows-1252 (what the windows show);
//   russian  the game codes of Russian letters shown as Cyrillic, the rest as
//            Windows-1251;
//   none     every byte as Windows-1252.
// A line break in the game's text is CR LF, and "\n" in UTF-8.

#include "common/code_pages.h"
#include "common/cyrillic_letters.h"
#include "common/french_letters.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wright {

enum class Letters { French, Russian, None };

// "french", "russian" or "none".
std::optional<Letters> parseLetters(std::string_view name);
std::string_view lettersName(Letters letters);

CodePage codePageOf(Letters letters);
FrenchLetters frenchLettersOf(Letters letters);
RussianLetters russianLettersOf(Letters letters);

// How a caller shows game text (8-bit bytes) inside a message: as UTF-8, in
// the letters it shows that text in. A message's own words and the file
// system's paths and reasons are UTF-8 already; game text reaches a message
// only through the view, so the two never mix.
using LetterView = std::function<std::string(std::string_view bytes)>;

// 8-bit text of a code page as UTF-8; CR LF becomes "\n".
std::string toUtf8(std::string_view bytes, CodePage page);

// UTF-8 as 8-bit text of a code page, each "\n" as CR LF; or why it cannot
// be: not UTF-8, or a character the page cannot hold. For bytes without a
// zero, fromUtf8(toUtf8(bytes)) gives the bytes back, lone CRs included.
struct Encoded {
    std::string bytes;
    std::optional<std::string> problem;
    bool ok() const { return !problem.has_value(); }
};
Encoded fromUtf8(std::string_view utf8, CodePage page);

// The number of characters of a UTF-8 text (its code points).
std::size_t characterCount(std::string_view utf8);

// The code point starting at `i`, advancing `i` past it; nothing for a byte
// sequence that is not UTF-8 (overlong forms and surrogates included).
std::optional<char32_t> nextCodePoint(std::string_view utf8, std::size_t& i);
void appendUtf8(std::string& out, char32_t c);
// "U+00EA 'ê'": the code point, and the character itself when it prints.
std::string describeCodePoint(char32_t c);

// A name field's text (the bytes before its terminating zero) in the view of
// `letters`, and back. The Russian view of names converts without the
// variable markers, as the monster list does.
std::string showName(std::string_view stored, Letters letters);
Encoded typedName(std::string_view utf8, Letters letters);

}  // namespace wright

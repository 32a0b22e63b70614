#pragma once
// The editable text of a quest record. Text bytes are the game font's 8-bit
// codes; the control bytes 0xFB to 0xFF are written as tags:
//
//   0xFB b   "<0xFB=" + b in decimal + ">"   (b is the byte after it, never a control byte)
//   0xFC     "<0xFC>" + line break
//   0xFD     "<0xFD>" + line break
//   0xFE     "<0xFE>"                        (ends the record when parsed)
//   0xFF     "<0xFF>" + line break
//
// A line break is CR LF. With the French letters option, a plain text byte is
// shown through ToAccented and stored through ToGameCode; tags and the
// argument of 0xFB are never mapped. Both directions work on 8-bit text
// (Windows-1252 as the memo shows it); the crossing to QString is elsewhere.

#include "common/french_letters.h"
#include "common/letter_views.h"
#include "questwright/quest_file.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace wright::questwright {

// The text of a record's bytes. A last byte 0xFB, whose argument would lie
// past the record, is shown as the tag with "?" for its missing argument.
std::string RenderRecordText(std::string_view data, FrenchLetters french);

// The text of a record as a view shows it, still 8-bit: RenderRecordText,
// then with `russian` the game codes of Russian letters as the letters, the
// tags and the variables ("%", "_" and "=" runs) left as they are.
std::string displayRecordText(std::string_view data, FrenchLetters french, RussianLetters russian);

// The same in the view of `letters`, as UTF-8 with "\n" line breaks.
std::string showRecord(std::string_view data, Letters letters);

// Refusal of a text that cannot become record bytes; the message says why.
// A message that quotes the text keeps the quote apart from its own words:
// the quote is 8-bit record text, the words are UTF-8, and message() joins
// them through the caller's view. what() holds the quote's bytes as they are.
class RecordTextError : public std::runtime_error {
public:
    explicit RecordTextError(const std::string& message) : RecordTextError(message, {}, {}) {}
    RecordTextError(std::string before, std::string quoted, std::string after);

    std::string message(const LetterView& view) const;

private:
    std::string before_;
    std::string quoted_;
    std::string after_;
};

// The argument of "<0xFB=...>": optional leading spaces, an optional sign,
// then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X",
// read as a 32-bit integer. Nothing when it is not such an integer.
std::optional<std::int32_t> parseTagArgument(std::string_view text);

// The bytes of a text, or RecordTextError for an "<0xFB=" without a closing
// ">", an argument that is not an integer, or an output beyond kMaxRecordSize.
std::string ParseRecordText(std::string_view text, FrenchLetters french);

// Replaces the record's bytes by those of the text; on a refusal the record
// is left as it was and the error is thrown.
void ParseRecordText(std::string_view text, QRCRecord& record, FrenchLetters french);

// The two tags the notation's checks name: the argument tag's opening (its
// argument and ">" follow) and the end of a record.
inline constexpr std::string_view kArgumentTag = "<0xFB=";
inline constexpr std::string_view kEndTag = "<0xFE>";

// A tag of the notation as the parser reads it from a text.
struct RecordTag {
    unsigned char byte;  // the control byte, 0xFB to 0xFF
    // For 0xFB, the argument byte, when its text is an integer (the low 8
    // bits of its value, as the parser stores it).
    std::optional<unsigned char> argument;
    std::string_view text;  // as written, "<0xFB=" up to its ">" included
};

// The tag that starts at `at` in a text, in one of the exact forms the
// parser knows, or nothing; an "<0xFB=" without its ">" is none.
std::optional<RecordTag> tagAt(std::string_view text, std::size_t at);

// The tags of a text in order: the exact forms the parser knows, nothing
// that only looks like one.
std::vector<RecordTag> recordTags(std::string_view text);

// A tag as the display writes it: "<0xFB=64>", "<0xFC>" (without the line
// break). An argument that is not an integer keeps its text.
std::string tagSpelling(const RecordTag& tag);

// Whether the byte a tag stands for is one of the line and page breaks
// (0xFC, 0xFD, 0xFF), after which the display puts a line break.
bool isLineTag(unsigned char byte);

// The tags of the notation as a regular expression that ECMAScript, Python
// and Weblate read alike, each tag in the spelling the display writes.
std::string recordTagPattern();

// A run written almost as a tag: "<0x" (or "<0X") that starts none of the
// exact forms. The parser would store it as plain characters.
struct LookAlikeTag {
    // "<0x" up to its ">" when that closes it on the same line within a few
    // characters, else its first eight characters.
    std::string_view text;
    bool caseOnly;  // a tag of the notation in another case: "<0xfc>", "<0Xfb=3>"
};

// The first look-alike tag of a text, or nothing. Nothing too once an
// "<0xFB=" is left unclosed, which the parser refuses by itself.
std::optional<LookAlikeTag> lookAlikeTag(std::string_view text);

// A text in the display's spelling, as its bytes would show again: the
// notation spells some bytes two ways, and the display one of them. An
// argument of 0 to 255 becomes its decimal, a line break stands after each
// <0xFC>, <0xFD> and <0xFF> (where the parser takes it or not), and what
// follows <0xFE> is left as it is. `lineBreak` is the text's own: CR LF in
// record text, "\n" in a catalogue.
std::string displaySpelling(std::string_view text, std::string_view lineBreak);

}  // namespace wright::questwright

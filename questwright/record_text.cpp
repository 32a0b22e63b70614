/*
 * Converts record bytes to editable text and back. RenderRecordText turns 0xFB and the byte after
 * it into an argument tag holding that byte in decimal, and turns the four plain-tag bytes into
 * tags. Three of those tags are followed by a CRLF line break. Every other byte passes through,
 * optionally mapped to accented letters. ParseRecordText reverses this: it skips each CR with the
 * character after it, caps the output at kMaxRecordSize and stops at the end-of-record tag. tagAt
 * is the one recogniser that the parser, recordTags, lookAlikeTag and displaySpelling share, so
 * all of them agree on what counts as a tag.
 */
#include "questwright/record_text.h"

#include "common/cyrillic_letters.h"
#include "common/french_letters.h"
#include "common/tag_shape.h"

#include <algorithm>
#include <utility>

namespace wright::questwright {
namespace {

constexpr unsigned char kArgumentByte = 0xFB;
constexpr unsigned char kEndOfRecord = 0xFE;
constexpr std::string_view kLineBreak = "\r\n";
// Every tag but the argument's is this long, and so is the argument tag's
// opening.
constexpr std::size_t kTagLength = 6;
static_assert(kArgumentTag.size() == kTagLength && kArgumentTag.starts_with(kTagOpening));
static_assert(kEndTag.size() == kTagLength && kEndTag.starts_with(kTagOpening));

// One fixed six-character tag, the byte it stands for, and whether the rendered text breaks the
// line after it.
struct PlainTag {
    std::string_view text;
    unsigned char byte;
    bool lineBreak;
};
constexpr PlainTag kPlainTags[] = {
    {"<0xFC>", 0xFC, true},
    {"<0xFD>", 0xFD, true},
    {"<0xFE>", 0xFE, false},
    {"<0xFF>", 0xFF, true},
};

// The opening of a tag the notation does not know but a reader takes for
// one: "<0x" in either case of the "x".
bool opensLookAlike(std::string_view text, std::size_t at) {
    // The bound check leaves room for a third character, so a match is at least three characters
    // long, which lookAlikeTag relies on when it rewrites index 2.
    return at + 2 < text.size() && text.substr(at, 2) == kTagOpening.substr(0, 2) &&
           (text[at + 2] == 'x' || text[at + 2] == 'X');
}

// The argument's text inside an argument tag.
std::string_view argumentText(const RecordTag& tag) {
    // Drops the kTagLength-character opening and the single closing character that tagAt includes
    // in the tag's text.
    return tag.text.substr(kTagLength, tag.text.size() - kTagLength - 1);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The message joins the three parts; they are kept apart so that message can convert the quoted
// text alone.
RecordTextError::RecordTextError(std::string before, std::string quoted, std::string after)
    : std::runtime_error(before + quoted + after),
      before_(std::move(before)),
      quoted_(std::move(quoted)),
      after_(std::move(after)) {}

std::string RecordTextError::message(const LetterView& view) const {
    // Only the quoted part goes through the view; an empty quote is left out rather than passed to
    // it.
    return before_ + (quoted_.empty() ? std::string() : view(quoted_)) + after_;
}

std::string RenderRecordText(std::string_view data, FrenchLetters french) {
    std::string text;
    text.reserve(data.size() + data.size() / 4);
    std::size_t i = 0;
    while (i < data.size()) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        if (b == kArgumentByte) {
            text += kArgumentTag;
            if (i + 1 < data.size()) {
                // The argument byte is written in decimal: bytes FB 07 render as the argument tag,
                // then "7" and ">".
                text += std::to_string(static_cast<unsigned char>(data[i + 1]));
            } else {
                text += '?';  // the record ends before the argument
            }
            text += '>';
            // When the record ends right after 0xFB, this moves one past the end, and the loop
            // test stops there.
            i += 2;
            continue;
        }
        bool tagged = false;
        for (const PlainTag& tag : kPlainTags) {
            if (tag.byte != b) continue;
            text += tag.text;
            if (tag.lineBreak) text += kLineBreak;
            tagged = true;
            break;
        }
        // Any byte that is not a tag passes through, mapped only when French letters are replaced.
        if (!tagged) text += static_cast<char>(french == FrenchLetters::Replace ? ToAccented(b) : b);
        ++i;
    }
    return text;
}

std::string displayRecordText(std::string_view data, FrenchLetters french, RussianLetters russian) {
    std::string text = RenderRecordText(data, french);
    // The Russian conversion runs on the rendered text, tags included, after the French mapping.
    if (russian == RussianLetters::Replace) ConvertRusEng(text, RusEngDirection::ToRus, MarkersRule::On);
    return text;
}

std::string showRecord(std::string_view data, Letters letters) {
    return toUtf8(displayRecordText(data, frenchLettersOf(letters), russianLettersOf(letters)), codePageOf(letters));
}

std::optional<std::int32_t> parseTagArgument(std::string_view s) {
    // Leading spaces are skipped; a trailing space makes the value invalid, as any non-digit does.
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    // Three hexadecimal prefixes are accepted: "$", a bare "x" or "X", and "0x" or "0X". A lone
    // "0" stays decimal.
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // An empty string, or a sign or prefix with nothing after it, is no number.
    if (i == s.size()) return std::nullopt;  // no digits
    std::uint64_t value = 0;
    // Hexadecimal takes the full 32 bits (FFFFFFFF is -1); decimal stays in
    // the signed range.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull
                                    : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < s.size(); ++i) {
        const int digit = hex ? hexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (digit < 0) return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checked after every digit, so the 64-bit value never grows past sixteen times the limit
        // and cannot overflow.
        if (value > limit) return std::nullopt;
    }
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    // Negation in unsigned arithmetic: "-2147483648" gives 0x80000000, which stays 0x80000000 and
    // becomes the smallest int32; "-1" gives 0xFFFFFFFF, which is -1.
    if (negative) bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

std::string ParseRecordText(std::string_view text, FrenchLetters french) {
    std::string out;
    out.reserve(text.size());
    auto emit = [&out](unsigned char b) {
        // Checked before each push, so the output never exceeds kMaxRecordSize.
        if (out.size() >= kMaxRecordSize)
            throw RecordTextError("The text gives more than " + std::to_string(kMaxRecordSize) +
                                  " bytes, the most a record holds.");
        out.push_back(static_cast<char>(b));
    };

    std::size_t cursor = 0;
    while (cursor < text.size()) {
        if (text[cursor] == '\r') {
            // One line break is skipped per step, CR and the character after
            // it; the step goes on with what follows, so a second CR is text.
            cursor += 2;
            if (cursor >= text.size()) break;
        }
        if (const std::optional<RecordTag> tag = tagAt(text, cursor)) {
            if (tag->byte == kArgumentByte) {
                if (!tag->argument)
                    throw RecordTextError("'", std::string(argumentText(*tag)), "' is not a valid integer value");
                emit(kArgumentByte);
                // The stored argument is its low byte, as tagAt set it; an argument that did not
                // parse has already thrown above.
                emit(*tag->argument);
            } else {
                emit(tag->byte);
                // The end-of-record byte is written, and everything after it in the text is
                // ignored.
                if (tag->byte == kEndOfRecord) break;
            }
            cursor += tag->text.size();
            continue;
        }
        // tagAt refuses an argument tag only when it finds no closing, so reaching here with one
        // means it is unclosed.
        if (text.substr(cursor, kTagLength) == kArgumentTag)
            throw RecordTextError("Index beyond the end of the text: the tag \"<0xFB=\" at character " +
                                  std::to_string(cursor + 1) + " has no closing \">\".");
        const unsigned char c = static_cast<unsigned char>(text[cursor]);
        // Any other character becomes one byte, mapped back to game code when French letters are
        // replaced.
        emit(french == FrenchLetters::Replace ? ToGameCode(c) : c);
        ++cursor;
    }
    return out;
}

void ParseRecordText(std::string_view text, QRCRecord& record, FrenchLetters french) {
    std::string bytes = ParseRecordText(text, french);
    // Assigned only after the whole text has parsed, so a throw leaves the record's bytes as they
    // were.
    record.data = std::move(bytes);
}

std::optional<RecordTag> tagAt(std::string_view text, std::size_t at) {
    const std::string_view head = text.substr(at, kTagLength);
    if (head == kArgumentTag) {
        const std::optional<std::size_t> close = tagClosing(text, at);
        if (!close) return std::nullopt;
        // The tag's text runs from the opening through its closing character; argument stays empty
        // when the text inside is not a number.
        RecordTag tag{kArgumentByte, std::nullopt, text.substr(at, *close + 1 - at)};
        if (const std::optional<std::int32_t> value = parseTagArgument(argumentText(tag)))
            tag.argument = static_cast<unsigned char>(static_cast<std::uint32_t>(*value) & 0xFFu);
        return tag;
    }
    for (const PlainTag& tag : kPlainTags)
        if (head == tag.text) return RecordTag{tag.byte, std::nullopt, head};
    return std::nullopt;
}

std::vector<RecordTag> recordTags(std::string_view text) {
    std::vector<RecordTag> tags;
    std::size_t i = 0;
    // After a tag, scanning resumes past its whole text, so nothing inside it is found a second
    // time.
    while ((i = text.find(kTagOpening.front(), i)) != std::string_view::npos) {
        const std::optional<RecordTag> tag = tagAt(text, i);
        if (!tag) {
            ++i;
            continue;
        }
        tags.push_back(*tag);
        i += tag->text.size();
    }
    return tags;
}

std::string tagSpelling(const RecordTag& tag) {
    if (tag.byte != kArgumentByte) return std::string(tag.text);
    if (!tag.argument) return std::string(tag.text);
    // The argument is respelled from its stored byte in decimal, so "$1F" becomes 31 and -1
    // becomes 255.
    return std::string(kArgumentTag) + std::to_string(*tag.argument) + ">";
}

bool isLineTag(unsigned char byte) {
    for (const PlainTag& tag : kPlainTags)
        if (tag.byte == byte) return tag.lineBreak;
    // The argument byte and any byte missing from the table are not line tags.
    return false;
}

std::string recordTagPattern() {
    // The display writes an argument in decimal, without a sign.
    std::string pattern = std::string(kArgumentTag) + "[0-9]+>";
    for (const PlainTag& tag : kPlainTags) {
        pattern += '|';
        // Each plain tag's text is added as it stands, as an alternative to the argument form.
        pattern += tag.text;
    }
    return pattern;
}

std::optional<LookAlikeTag> lookAlikeTag(std::string_view text) {
    // Past this many characters without its ">" on the line, a look-alike is
    // named by its first few.
    constexpr std::size_t longestNamed = 10;
    constexpr std::size_t shortened = 8;
    for (std::size_t i = 0; (i = text.find(kTagOpening.front(), i)) != std::string_view::npos;) {
        // Real tags are skipped whole, so only text that tagAt refuses is examined.
        if (const std::optional<RecordTag> tag = tagAt(text, i)) {
            i += tag->text.size();
            continue;
        }
        if (text.substr(i, kTagLength) == kArgumentTag) return std::nullopt;  // unclosed: the parser says so
        if (!opensLookAlike(text, i)) {
            ++i;
            continue;
        }
        std::size_t end = text.find_first_of(">\n", i);
        // The run ends at its ">" when that lies on the same line within ten characters; otherwise
        // it is cut to eight characters, or to the end of the text.
        end = end == std::string_view::npos || text[end] == '\n' || end - i > longestNamed
                  ? std::min(text.size(), i + shortened)
                  : end + 1;
        const std::string_view run = text.substr(i, end - i);
        // The same run with the notation's "x" and upper-case hexadecimal.
        std::string upper(run);
        // Index 2 exists because opensLookAlike matched three characters; only characters after
        // the opening are upper-cased.
        upper[2] = kTagOpening[2];
        for (std::size_t k = kTagOpening.size(); k < upper.size(); ++k)
            if (upper[k] >= 'a' && upper[k] <= 'f') upper[k] = static_cast<char>(upper[k] - 'a' + 'A');
        // caseOnly marks a run that becomes a known tag once only its "x" and hexadecimal digits
        // are re-cased, such as a lower-case spelling of a plain tag.
        bool caseOnly = std::string_view(upper).starts_with(kArgumentTag);
        for (const PlainTag& tag : kPlainTags) caseOnly = caseOnly || std::string_view(upper).starts_with(tag.text);
        // Only the first look-alike in the text is reported.
        return LookAlikeTag{run, caseOnly};
    }
    return std::nullopt;
}

std::string displaySpelling(std::string_view text, std::string_view lineBreak) {
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::optional<RecordTag> tag = tagAt(text, i);
        if (!tag) {
            if (text.substr(i, kTagLength) == kArgumentTag) break;  // unclosed: the rest as it is
            out += text[i++];
            continue;
        }
        // The loop stops before the end tag, so the append below keeps that tag and everything
        // after it unchanged.
        if (tag->byte == kEndOfRecord) break;
        i += tag->text.size();
        if (tag->byte == kArgumentByte) {
            // An argument outside 0 to 255 keeps its text: it does not show back.
            const std::optional<std::int32_t> value = parseTagArgument(argumentText(*tag));
            // In range, the tag is respelled from its byte: "$10" shows as 16.
            out += value && *value >= 0 && *value <= 255 ? tagSpelling(*tag) : std::string(tag->text);
            continue;
        }
        out.append(tag->text);
        if (!isLineTag(tag->byte)) continue;
        out.append(lineBreak);
        // A break already present after the tag is consumed, so none is doubled: with CRLF as
        // lineBreak, "<0xFC>" followed by CRLF stays as it is, while "<0xFC>abc" gains a break.
        if (text.substr(i, lineBreak.size()) == lineBreak) i += lineBreak.size();
    }
    // Whatever the loop left unread after stopping early is kept verbatim.
    out.append(text.substr(i));
    return out;
}

}  // namespace wright::questwright

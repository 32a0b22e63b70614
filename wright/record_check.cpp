// How a translated record becomes bytes, and the check that the bytes show
// back as the translation.

#include "wright/record_check.h"

#include "common/cyrillic_letters.h"
#include "common/tag_shape.h"
#include "questwright/record_text.h"

#include <algorithm>
#include <cstdint>

namespace wright::cli {
namespace {

// The length in bytes of the UTF-8 character at `at`.
std::size_t characterBytes(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return end - at;
}

// At most `count` characters of a UTF-8 text from `at`, cut at a character.
std::string excerpt(std::string_view text, std::size_t at, std::size_t count) {
    std::size_t end = at;
    for (std::size_t n = 0; end < text.size() && n < count; ++n) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    std::string part(text.substr(at, end - at));
    for (std::size_t k = 0; (k = part.find('\n', k)) != std::string::npos;) part.replace(k, 1, "\\n");
    return part + (end < text.size() ? "..." : "");
}

// Why a look-alike tag is refused: the parser would store it as plain text.
std::optional<std::string> lookAlikeProblem(std::string_view text) {
    const std::optional<questwright::LookAlikeTag> tag = questwright::lookAlikeTag(text);
    if (!tag) return std::nullopt;
    std::string problem(tag->text);
    problem.insert(0, 1, '\'');
    problem += "' is not a tag (";
    problem += tag->caseOnly ? "tags are written \"<0x\" and upper-case hexadecimal"
                             : "the tags are <0xFB=n>, <0xFC>, <0xFD>, <0xFE> and <0xFF>";
    problem += ") and would be stored as plain text";
    return problem;
}

// Why the bytes of a translation would not show back as the translation, or
// nothing: the text that would be stored otherwise, named at its first
// difference with what the display would show.
std::optional<std::string> renderBackProblem(std::string_view translation, std::string_view shown) {
    const std::string written = questwright::displaySpelling(translation, "\n");
    if (written == shown) return std::nullopt;
    std::size_t p = 0;
    while (p < written.size() && p < shown.size() && written[p] == shown[p]) ++p;
    while (p > 0 && (static_cast<unsigned char>(written[p]) & 0xC0) == 0x80) --p;
    const auto before = written.begin() + static_cast<std::ptrdiff_t>(p);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(written.begin(), before, '\n'));
    const std::size_t lineStart = line == 1 ? 0 : written.rfind('\n', p - 1) + 1;
    const std::string where = "line " + std::to_string(line) + ", character " +
                              std::to_string(characterCount(written.substr(lineStart, p - lineStart)) + 1);

    const std::size_t end = written.rfind(questwright::kEndTag, p);
    if (p >= shown.size() && end != std::string::npos && end + questwright::kEndTag.size() <= p)
        return "the text after <0xFE> would be dropped: \"" + excerpt(written, p, 20) + "\"";
    if (p < written.size() && written[p] == '\n')
        return "the line break at " + where +
               " would not be stored: a line break is kept only after <0xFC>, <0xFD> or <0xFF>";
    if (p < written.size() && written[p] == '\r')
        return "the carriage return at " + where + " would be dropped with the character after it";
    const std::size_t tagStart = written.rfind(questwright::kArgumentTag, p);
    const std::optional<questwright::RecordTag> tag =
        tagStart == std::string::npos ? std::nullopt : questwright::tagAt(written, tagStart);
    if (tag && tagStart + tag->text.size() > p)
        return "the argument of '" + std::string(tag->text) + "' is not 0 to 255: it would be stored as " +
               std::to_string(tag->argument.value_or(0));
    if (opensTag(shown, p))
        return "the character '" + written.substr(p, characterBytes(written, p)) + "' at " + where +
               " would be stored as a control byte, shown as '" + std::string(shown.substr(p, tagEnd(shown, p) - p)) +
               "'";
    return "the text would not come back as written: from " + where + " it would read \"" + excerpt(shown, p, 20) +
           "\", not \"" + excerpt(written, p, 20) + "\"";
}

}  // namespace

Encoded storedRecord(const std::string& translation, const std::string& source, Letters letters) {
    if (std::optional<std::string> why = lookAlikeProblem(translation)) return {{}, why};
    if (std::optional<std::string> why = outsideAlphabet(translation, letters, TextKind::Record, source))
        return {{}, why};
    Encoded typed = fromUtf8(translation, codePageOf(letters));
    if (!typed.ok()) return typed;
    if (letters == Letters::Russian) ConvertRusEng(typed.bytes, RusEngDirection::ToEng, MarkersRule::On);
    std::string parsed;
    try {
        parsed = questwright::ParseRecordText(typed.bytes, frenchLettersOf(letters));
    } catch (const questwright::RecordTextError& error) {
        // What a refusal quotes is a tag's argument, which neither letter
        // conversion touches: its bytes are the typed text's.
        return {{}, error.message([letters](std::string_view quoted) { return toUtf8(quoted, codePageOf(letters)); })};
    }
    if (std::optional<std::string> why = renderBackProblem(translation, questwright::showRecord(parsed, letters)))
        return {{}, why};
    return {std::move(parsed), std::nullopt};
}


}  // namespace wright::cli

/*
 * Converts between Cyrillic letters and their game codes while leaving tags and variable names
 * alone, and finds those variables. protectedRunAt decides at each position whether a tag or a
 * variable starts there. ConvertRusEng and gameVariables both walk the text through it, so the
 * converter and the variable finder agree on what is protected. gameVariablePattern spells the
 * same name ranges as a regular expression.
 */
#include "common/cyrillic_letters.h"

#include "common/tag_shape.h"

namespace wright {
namespace {

struct Substitutions {
    std::array<unsigned char, 256> toRus{};
    std::array<unsigned char, 256> toEng{};

    // Every byte starts mapped to itself, so bytes outside the letter tables pass through
    // unchanged; the loop then overwrites the paired entries. The trailing zero pair maps 0 to 0,
    // which it already was.
    constexpr Substitutions() {
        for (int b = 0; b < 256; ++b) {
            toRus[b] = static_cast<unsigned char>(b);
            toEng[b] = static_cast<unsigned char>(b);
        }
        // The first equal entry wins; since no value is in both tables and each
        // table's values are distinct, one pass per table gives the same result.
        for (std::size_t k = EngLetters.size(); k-- > 0;) {
            toRus[EngLetters[k]] = RusLetters[k];
            toEng[RusLetters[k]] = EngLetters[k];
        }
    }
};

constexpr Substitutions kSubstitutions;

// "%" always marks a variable; "_" and "=" only with the markers rule.
constexpr char kVariableMarker = '%';
constexpr std::string_view kRuleMarkers = "_=";

// The characters of a variable's name, as ranges.
struct CharacterRange {
    char first;
    char last;
};
// Shared by isNameCharacter and gameVariablePattern, so a range added here changes the converter
// and the pattern alike.
constexpr CharacterRange kNameCharacters[] = {{'a', 'z'}, {'0', '9'}};

bool isNameCharacter(unsigned char c) {
    for (const CharacterRange& range : kNameCharacters)
        if (c >= static_cast<unsigned char>(range.first) && c <= static_cast<unsigned char>(range.last)) return true;
    return false;
}

bool isMarker(char c, MarkersRule markers) {
    return c == kVariableMarker || (markers == MarkersRule::On && kRuleMarkers.find(c) != std::string_view::npos);
}

}  // namespace

std::optional<ProtectedRun> protectedRunAt(std::string_view text, std::size_t at, MarkersRule markers) {
    if (at >= text.size()) return std::nullopt;
    // A tag is checked before the markers, so a "%" or "=" inside "<0x...>" belongs to the tag's
    // run and never starts a variable.
    if (opensTag(text, at)) return ProtectedRun{ProtectedRun::Kind::Tag, at, tagEnd(text, at)};
    if (!isMarker(text[at], markers)) return std::nullopt;
    // The name may be empty: for "% " the run is just the marker, [at, at+1), and the converter
    // still steps over it.
    std::size_t end = at + 1;
    while (end < text.size() && isNameCharacter(static_cast<unsigned char>(text[end]))) ++end;
    return ProtectedRun{ProtectedRun::Kind::Variable, at, end};
}

std::vector<std::string_view> gameVariables(std::string_view text, MarkersRule markers) {
    // Only a tag's "<" and the markers can start a run.
    std::string starts{kTagOpening.front(), kVariableMarker};
    if (markers == MarkersRule::On) starts += kRuleMarkers;
    std::vector<std::string_view> variables;
    std::size_t i = 0;
    while ((i = text.find_first_of(starts, i)) != std::string_view::npos) {
        const std::optional<ProtectedRun> run = protectedRunAt(text, i, markers);
        // A "<" that does not open a tag yields no run, and the search moves on by one.
        if (!run) {
            ++i;
            continue;
        }
        // A lone marker is protected but not reported. For "%x<0xFB=12>", "%x" is pushed, then i
        // jumps to the tag and past its ">", so "=12" is never read as a variable.
        if (run->kind == ProtectedRun::Kind::Variable && run->end - run->begin > 1)
            variables.push_back(text.substr(run->begin, run->end - run->begin));
        i = run->end;
    }
    return variables;
}

std::string gameVariablePattern(MarkersRule markers) {
    std::string name = "[";
    for (const CharacterRange& range : kNameCharacters) name += std::string{range.first, '-', range.last};
    name += "]+";
    // The markers that open a variable, then its name.
    std::string pattern(1, kVariableMarker);
    // With the rule on, "%" plus "_=" gives "%_=", and wrapping it yields the class "[%_=]"; with
    // it off, the single "%" stays unbracketed.
    if (markers == MarkersRule::On) {
        pattern.append(kRuleMarkers);
        pattern.insert(0, 1, '[');
        pattern += ']';
    }
    return pattern + name;
}

void ConvertRusEng(std::string& text, RusEngDirection direction, MarkersRule markers) {
    const auto& table = direction == RusEngDirection::ToRus ? kSubstitutions.toRus : kSubstitutions.toEng;
    std::size_t i = 0;
    while (i < text.size()) {
        // Protected runs are skipped whole, so nothing inside a tag or a variable name is
        // substituted.
        if (const std::optional<ProtectedRun> run = protectedRunAt(text, i, markers)) {
            i = run->end;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        text[i] = static_cast<char>(table[c]);
        ++i;
    }
}

}  // namespace wright

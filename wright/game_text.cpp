#include "wright/game_text.h"

#include "common/cyrillic_letters.h"
#include "common/french_letters.h"
#include "questwright/record_text.h"

#include <uninorm.h>
#include <unistr.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace wright::cli {
namespace {

// The typographic characters and the game's nearest letters for them.
struct Fold {
    char32_t from;
    const char* to;
};
constexpr Fold kTypography[] = {
    {0x2018, "'"},   {0x2019, "'"},  {0x201A, "'"}, {0x201B, "'"},                    // single quotes
    {0x201C, "\""},  {0x201D, "\""}, {0x201E, "\""}, {0x201F, "\""},                  // double quotes
    {0x00AB, "\""},  {0x00BB, "\""},                                                 // guillemets
    {0x2026, "..."},                                                                 // ellipsis
    {0x2010, "-"},   {0x2011, "-"},  {0x2012, "-"}, {0x2013, "-"}, {0x2014, "-"},     // hyphens and dashes
    {0x00A0, " "},   {0x2007, " "},  {0x202F, " "},                                   // no-break spaces
    {0x0401, "\u0415"}, {0x0451, "\u0435"},                                           // Ё ё as Е е
};

constexpr char32_t kCapitalYo = 0x0401;
constexpr char32_t kSmallYo = 0x0451;

bool isNoBreakSpace(char32_t c) {
    return c == 0x00A0 || c == 0x2007 || c == 0x202F;
}

// Whether a no-break space between `before` and `after` is one of French
// typography: just inside guillemets, or before a high punctuation mark.
bool isFrenchSpacing(char32_t before, char32_t after) {
    return before == 0x00AB || after == 0x00BB || after == ';' || after == ':' || after == '!' || after == '?';
}

const char* typographyFold(char32_t c) {
    for (const Fold& fold : kTypography)
        if (fold.from == c) return fold.to;
    return nullptr;
}

bool isFrenchGameCode(char32_t c) {
    for (const FrenchLetterPair& pair : FrenchLetterMap)
        if (pair.gameCode == c) return true;
    return false;
}

// The accented letter a French game code stands for, or 0.
char32_t frenchLetterOf(char32_t code) {
    for (const FrenchLetterPair& pair : FrenchLetterMap)
        if (pair.gameCode == code) return pair.letter;  // Windows-1252 equals Latin-1 for these letters
    return 0;
}

bool isFrenchLetter(char32_t c) {
    for (const FrenchLetterPair& pair : FrenchLetterMap)
        if (pair.letter == c) return true;
    return false;
}

// The Cyrillic letter a code of the Cyrillic table stands for, or 0.
char32_t cyrillicLetterOf(char32_t code) {
    for (std::size_t k = 0; k < kCyrillicLetterCount; ++k)
        if (EngLetters[k] == code) return byteToUnicode(RusLetters[k], CodePage::Windows1251);
    return 0;
}

// The 64 letters of the Cyrillic table are А to я, U+0410 to U+044F.
bool isCyrillicLetter(char32_t c) {
    return c >= 0x0410 && c <= 0x044F;
}

// Where the run that starts at `i` ends, when the view takes it as it is:
// the tags of a record, and in the Russian view what the converter leaves
// alone; `i` itself otherwise.
std::size_t skipTakenRun(std::string_view s, std::size_t i, Letters letters, TextKind kind) {
    if (letters == Letters::Russian) {
        const std::optional<ProtectedRun> run =
            protectedRunAt(s, i, kind == TextKind::Record ? MarkersRule::On : MarkersRule::Off);
        return run ? run->end : i;
    }
    if (kind != TextKind::Record) return i;
    if (const std::optional<questwright::RecordTag> tag = questwright::tagAt(s, i)) return i + tag->text.size();
    // An unclosed argument tag, which the parser refuses, is taken to the end.
    if (s.substr(i).starts_with(questwright::kArgumentTag)) return s.size();
    return i;
}


}  // namespace






std::string composed(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    if (utf8.empty() || u8_check(bytes, utf8.size()) != nullptr) return std::string(utf8);
    std::size_t length = 0;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> result(
        u8_normalize(UNINORM_NFC, bytes, utf8.size(), nullptr, &length), &std::free);
    // Out of memory: the text as it was, whose separate accents the alphabet
    // of every view but none then refuses.
    if (!result) return std::string(utf8);
    return std::string(reinterpret_cast<const char*>(result.get()), length);
}

std::string foldTypography(std::string_view utf8, TypographyCount& count) {
    std::vector<std::pair<char32_t, std::string_view>> characters;  // each with its bytes
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t at = i;
        const std::optional<char32_t> c = nextCodePoint(utf8, i);
        if (!c) return std::string(utf8);  // not UTF-8: fromUtf8 says where
        characters.emplace_back(*c, utf8.substr(at, i - at));
    }
    std::string out;
    out.reserve(utf8.size());
    TypographyCount counted;
    for (std::size_t k = 0; k < characters.size(); ++k) {
        const char32_t c = characters[k].first;
        const char32_t before = k > 0 ? characters[k - 1].first : 0;
        const char32_t after = k + 1 < characters.size() ? characters[k + 1].first : 0;
        if (isNoBreakSpace(c) && isFrenchSpacing(before, after)) {
            ++counted.removed;
        } else if (const char* fold = typographyFold(c)) {
            out += fold;
            ++counted.replaced;
        } else {
            out.append(characters[k].second);
        }
    }
    count.replaced += counted.replaced;
    count.removed += counted.removed;
    return out;
}

std::optional<std::string> outsideAlphabet(std::string_view utf8, Letters letters, TextKind kind,
                                           std::string_view source) {
    if (letters == Letters::None) return std::nullopt;  // every byte; fromUtf8 names what no byte holds
    const auto sourceShows = [source](char32_t c) {
        for (std::size_t i = 0; i < source.size();) {
            const std::optional<char32_t> s = nextCodePoint(source, i);
            if (!s) return false;
            if (*s == c) return true;
        }
        return false;
    };
    std::size_t i = 0;
    std::size_t character = 0;
    while (i < utf8.size()) {
        const std::size_t skipped = skipTakenRun(utf8, i, letters, kind);
        if (skipped != i) {
            character += characterCount(utf8.substr(i, skipped - i));
            i = skipped;
            continue;
        }
        ++character;
        const std::optional<char32_t> c = nextCodePoint(utf8, i);
        if (!c) return std::nullopt;  // fromUtf8 says where the text stops being UTF-8
        if (*c == '\n' && kind == TextKind::Record) continue;
        const bool printable = *c >= 0x20 && *c < 0x7F;
        std::string why;
        if (letters == Letters::French) {
            if ((printable && !isFrenchGameCode(*c)) || isFrenchLetter(*c)) continue;
            if (const char32_t letter = frenchLetterOf(*c))
                why = " is the game's code for " + describeCodePoint(letter) + ": the game would show that letter";
        } else {
            if ((printable && !cyrillicLetterOf(*c)) || isCyrillicLetter(*c)) continue;
            if (const char32_t letter = cyrillicLetterOf(*c))
                why = " is the game's code for " + describeCodePoint(letter) + ": the game would show that letter";
        }
        if (why.empty() && sourceShows(*c)) continue;
        if (why.empty()) {
            why = std::string(" is not in the game's alphabet with --letters ") + std::string(lettersName(letters));
            const bool cyrillic = *c >= 0x0400 && *c < 0x0500;
            if (letters == Letters::French && cyrillic)
                why += " (--letters russian takes Cyrillic)";
            else if (*c == kCapitalYo || *c == kSmallYo)
                why += std::string(" (the game's letters have no ") + (*c == kCapitalYo ? "Ё: write Е" : "ё: write е") +
                       ", as --typography ascii does)";
            else if (const char* fold = typographyFold(*c))
                why += std::string(" (--typography ascii writes it as ") + (*fold == ' ' ? "a space" : fold) + ")";
            else if (letters == Letters::French && *c >= 0xC0 && *c < 0x250)
                why += " (its accented letters are the lower-case à â ç è é ê ë î ï ô ù û)";
        }
        return "the character " + describeCodePoint(*c) + " at character " + std::to_string(character) + why;
    }
    return std::nullopt;
}




}  // namespace wright::cli

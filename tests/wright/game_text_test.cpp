/*
 * Checks the game-text conversions: game bytes in a code page to UTF-8 catalogue text and back,
 * line breaks between CR LF and newline, the problem text fromUtf8 gives for what a code page
 * cannot hold, and the name views that showName and typedName make under each Letters choice. Most
 * conversions are checked as round trips, so a change to one direction that the other does not
 * mirror fails here.
 */
#include "wright/game_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace wright::cli {
namespace {

TEST(GameText, EveryByteButZeroGoesToUtf8AndBack) {
    for (const CodePage page : {CodePage::Windows1252, CodePage::Windows1251}) {
        std::string all;
        // Zero is left out because fromUtf8 refuses U+0000. '\n' is left out because fromUtf8
        // turns a newline into CR LF, so a lone newline byte would come back as two bytes.
        for (int b = 1; b < 256; ++b)
            if (b != '\n') all += static_cast<char>(b);
        const std::string utf8 = toUtf8(all, page);
        // Each byte must become exactly one character, 255 - 1 = 254 in all.
        EXPECT_EQ(characterCount(utf8), all.size());
        const Encoded back = fromUtf8(utf8, page);
        ASSERT_TRUE(back.ok()) << *back.problem;
        EXPECT_EQ(back.bytes, all);
    }
}

TEST(GameText, LineBreaksAreCrLfInTheGameAndNewlinesInTheCatalogue) {
    // Traced: "\r\n" becomes "\n", the lone "\r" after b and the lone "\n" after c stay, and
    // "\r\r\n" becomes "\r\n".
    EXPECT_EQ(toUtf8("a\r\nb\rc\n\r\r\n", CodePage::Windows1252), "a\nb\rc\n\r\n");
    // A CR before a line break stays a byte of its own.
    EXPECT_EQ(fromUtf8("a\nb\r\nc\r", CodePage::Windows1252).bytes, "a\r\nb\r\r\nc\r");
    const std::string crs = "\r\r\n\r\n\r";
    // "\r\r\n\r\n\r" goes to "\r\n\n\r" and back to itself, so a CR beside a line break survives
    // both ways.
    EXPECT_EQ(fromUtf8(toUtf8(crs, CodePage::Windows1251), CodePage::Windows1251).bytes, crs);
}

struct UnheldCase {
    const char* name;
    std::string utf8;
    CodePage page;
    // Text the problem must contain; for a character, its code point and the character itself.
    std::string named;
};

// Lets gtest print the row's name rather than the struct's bytes.
void PrintTo(const UnheldCase& c, std::ostream* os) { *os << c.name; }

class WhatTheCodePageCannotHold : public ::testing::TestWithParam<UnheldCase> {};

TEST_P(WhatTheCodePageCannotHold, IsNamed) {
    const Encoded encoded = fromUtf8(GetParam().utf8, GetParam().page);
    ASSERT_FALSE(encoded.ok());
    EXPECT_NE(encoded.problem->find(GetParam().named), std::string::npos) << *encoded.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WhatTheCodePageCannotHold,
    ::testing::Values(UnheldCase{"AnAccentedLetterInCyrillic", "Chêne", CodePage::Windows1251, "U+00EA 'ê'"},
                      UnheldCase{"ACyrillicLetterInFrench", "Замок", CodePage::Windows1252, "U+0417 'З'"},
                      UnheldCase{"ASequenceCutShort", "a\xE2\x82", CodePage::Windows1252, "not valid UTF-8"},
                      UnheldCase{"AnOverlongSlash", "\xC0\xAF", CodePage::Windows1252, "not valid UTF-8"},
                      UnheldCase{"ASurrogate", "\xED\xA0\x80", CodePage::Windows1252, "not valid UTF-8"},
                      // Never a game byte.
                      UnheldCase{"AZeroByte", std::string("a\0b", 3), CodePage::Windows1252, "U+0000"}),
    [](const auto& info) { return std::string(info.param.name); });

// "Ch^ne" holds the game code of ê; "Pfvjr" the codes of "Замок".
struct ViewCase {
    const char* name;
    std::string stored;
    Letters letters;
    std::string shown;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

class NamesInALetterView : public ::testing::TestWithParam<ViewCase> {};

// The shown text, typed back, must give the stored bytes, so the two views are inverses for each
// row.
TEST_P(NamesInALetterView, ShowAndComeBack) {
    EXPECT_EQ(showName(GetParam().stored, GetParam().letters), GetParam().shown);
    const Encoded typed = typedName(GetParam().shown, GetParam().letters);
    ASSERT_TRUE(typed.ok());
    EXPECT_EQ(typed.bytes, GetParam().stored);
}

// A view only turns the codes of its own letters into letters; under None or the other language,
// the codes show as they stand.
INSTANTIATE_TEST_SUITE_P(Cases, NamesInALetterView,
                         ::testing::Values(ViewCase{"FrenchShowsTheLetter", "Ch^ne", Letters::French, "Chêne"},
                                           ViewCase{"NoneShowsTheCode", "Ch^ne", Letters::None, "Ch^ne"},
                                           ViewCase{"RussianShowsCyrillic", "Pfvjr", Letters::Russian, "Замок"},
                                           ViewCase{"FrenchLeavesRussianCodes", "Pfvjr", Letters::French, "Pfvjr"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameText, LetterNames) {
    // Each name lettersName gives must parse back to its value.
    for (const Letters letters : {Letters::French, Letters::Russian, Letters::None})
        EXPECT_EQ(parseLetters(lettersName(letters)), letters);
    // "French" with a capital is not among the names parseLetters takes.
    EXPECT_FALSE(parseLetters("French").has_value());
}

}  // namespace
}  // namespace wright::cli

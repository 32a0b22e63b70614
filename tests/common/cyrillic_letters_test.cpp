/*
 * Checks ConvertRusEng, which rewrites a byte string in place between 64 ASCII codes and the 64
 * letters 0xC0..0xFF of Windows-1251, in the direction given. The tables RusLetters and EngLetters
 * are first checked for distinct, disjoint entries and their trailing zeros. Parameterised cases
 * then cover each kind of byte, the <0x..> tags, runs opened by '%', and the markers rule. Round
 * trips check that ToEng followed by ToRus gives back every letter and neutral byte. A last test
 * pairs each code with its letter spelled in UTF-8 and converted by the system's code page, apart
 * from the tables.
 */
#include "common/cyrillic_letters.h"
#include "tests/support/code_page.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <stdexcept>
#include <string>

namespace wright {
namespace {

using D = RusEngDirection;
using M = MarkersRule;

TEST(CyrillicTables, LettersAndCodesAreDistinctAndDisjoint) {
    // Filled from the 64 entries of each table; set insertion reports a duplicate as false.
    std::set<unsigned char> rus, eng;
    for (int k = 0; k < 64; ++k) {
        EXPECT_TRUE(rus.insert(RusLetters[k]).second) << "duplicate letter at " << k;
        EXPECT_TRUE(eng.insert(EngLetters[k]).second) << "duplicate code at " << k;
    }
    // Disjoint: no Cyrillic letter is also one of the codes.
    for (unsigned char r : rus) EXPECT_EQ(eng.count(r), 0u) << int(r);
    // Both tables end in two zero bytes after their 64 entries.
    EXPECT_EQ(RusLetters[64], 0);
    EXPECT_EQ(RusLetters[65], 0);
    EXPECT_EQ(EngLetters[64], 0);
    EXPECT_EQ(EngLetters[65], 0);
    // The 64 letters are exactly the block 0xC0..0xFF of Windows-1251.
    for (int b = 0xC0; b <= 0xFF; ++b) EXPECT_EQ(rus.count(static_cast<unsigned char>(b)), 1u) << b;
}

// One conversion: the input, the direction and markers rule handed to ConvertRusEng, and the exact
// bytes expected. The name becomes the test's name.
struct ConvertCase {
    const char* name;
    std::string text;
    D direction;
    M markers;
    std::string expected;
};

// Prints a case by its name in test output.
void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

class ConvertRusEngCase : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertRusEngCase, Converts) {
    const ConvertCase& c = GetParam();
    std::string text = c.text;
    ConvertRusEng(text, c.direction, c.markers);
    EXPECT_EQ(text, c.expected);
    // The conversion swaps byte for byte, so the length never changes in any case.
    EXPECT_EQ(text.size(), c.text.size());
}

// Windows-1251: Ф=D4 И=C8 С=D1 ф=F4 и=E8 с=F1 Ю=DE ю=FE э=FD х=F5 ж=E6 б=E1 Ё=A8 ё=B8
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertRusEngCase,
    ::testing::Values(
        ConvertCase{"CapitalsToRus", "ABC", D::ToRus, M::Off, "\xD4\xC8\xD1"},
        ConvertCase{"SmallToRus", "abc", D::ToRus, M::Off, "\xF4\xE8\xF1"},
        ConvertCase{"LettersToEng", "\xD4\xC8\xD1\xF4\xE8\xF1", D::ToEng, M::Off, "ABCabc"},
        ConvertCase{"PunctuationCodesToRus", "[\\]^>`{|}~<@", D::ToRus, M::Off,
                    "\xF5\xE6\xFA\xDD\xDE\xE1\xD5\xC6\xDA\xC1\xFE\xFD"},
        ConvertCase{"CyrillicLeftAloneInToRus", "\xD4\xF4", D::ToRus, M::Off, "\xD4\xF4"},
        ConvertCase{"CodesLeftAloneInToEng", "ABC[@", D::ToEng, M::Off, "ABC[@"},
        ConvertCase{"NeutralCharacters", "0189 !\"#$&'()*+,-./:;=?_\x7F\x80\xA8\xB8\xBF", D::ToRus, M::Off,
                    "0189 !\"#$&'()*+,-./:;=?_\x7F\x80\xA8\xB8\xBF"},
        ConvertCase{"YoNeverConverted", "\xA8\xB8", D::ToEng, M::Off, "\xA8\xB8"},
        ConvertCase{"TagKeptToRus", "a<0xFB=12>b", D::ToRus, M::Off, "\xF4<0xFB=12>\xE8"},
        ConvertCase{"TagKeptToEng", "\xF4<0xFC>\xE8", D::ToEng, M::Off, "a<0xFC>b"},
        ConvertCase{"UnclosedTagProtectsTheRest", "a<0xFB=12 abc", D::ToRus, M::Off, "\xF4<0xFB=12 abc"},
        ConvertCase{"CapitalXIsNoTag", "<0XFC>", D::ToRus, M::Off, "\xFE" "0\xD7\xC0\xD1\xDE"},
        ConvertCase{"AnglesOutsideTagsAreLetters", "<a>", D::ToRus, M::Off, "\xFE\xF4\xDE"},
        ConvertCase{"PercentRunKept", "%abc1 d", D::ToRus, M::Off, "%abc1 \xE2"},
        ConvertCase{"PercentRunKeptToEng", "%abc1\xF4", D::ToEng, M::Off, "%abc1a"},
        ConvertCase{"PercentRunEndsAtCapital", "%ABC", D::ToRus, M::Off, "%\xD4\xC8\xD1"},
        ConvertCase{"PercentRunEndsAtHighByte", "%ab\xF4" "c", D::ToEng, M::Off, "%ab" "a" "c"},
        ConvertCase{"CharacterAfterRunTreatedNormally", "%ab<0xFC>c", D::ToRus, M::Off, "%ab<0xFC>\xF1"},
        ConvertCase{"MarkersKeptWithRule", "_name1 =name1", D::ToRus, M::On, "_name1 =name1"},
        ConvertCase{"MarkersConvertedWithoutRule", "_ab =ab", D::ToRus, M::Off, "_\xF4\xE8 =\xF4\xE8"},
        ConvertCase{"Empty", "", D::ToRus, M::On, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertRusEng, EveryCyrillicTextSurvivesToEngThenToRus) {
    // A text of all 64 letters and every neutral byte comes back unchanged.
    std::string text;
    // All 64 letters, followed by neutral bytes that no direction converts.
    for (int b = 0xC0; b <= 0xFF; ++b) text.push_back(static_cast<char>(b));
    for (unsigned char c : std::string("0123456789 !\"#$&'()*+,-./:;=?\x7F\xA8\xB8")) text.push_back(static_cast<char>(c));
    std::string converted = text;
    ConvertRusEng(converted, D::ToEng, M::Off);
    // The ToEng step must change the text, so the round trip cannot pass with a conversion that
    // does nothing.
    EXPECT_NE(converted, text);
    ConvertRusEng(converted, D::ToRus, M::Off);
    EXPECT_EQ(converted, text);
}

// The 64 pairs written out as the letters they are, apart from the tables:
// most codes are the keys of the Russian keyboard layout.
const std::string kCodes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^>`abcdefghijklmnopqrstuvwxyz{|}~<@";
// Four groups of 26, 6, 26 and 6 letters, at the same positions as the groups of kCodes: A to Z,
// six punctuation codes, a to z, and six more. Letter k is the pair of code k.
const std::string kLettersUtf8 =
    "ФИСВУАПРШОЛДЬТЩЗЙКЫЕГМЦЧНЯ"
    "хжъЭЮб"
    "фисвуапршолдьтщзйкыегмцчня"
    "ХЖЪБюэ";

// UTF-8 text in Windows-1251, through the system's own converter.
std::string windows1251(const std::string& utf8) {
    return testing::toCodePage(utf8, 1251);
}

TEST(ConvertRusEng, EveryCodeBecomesItsLetterAndBack) {
    const std::string letters = windows1251(kLettersUtf8);
    // Both sides must be one byte per letter: 64 codes and 64 converted letters.
    ASSERT_EQ(kCodes.size(), 64u);
    ASSERT_EQ(letters.size(), 64u);
    // Each pair is converted alone in both directions, so a wrong pair is reported by its index.
    for (std::size_t k = 0; k < 64; ++k) {
        std::string code(1, kCodes[k]), letter(1, letters[k]);
        ConvertRusEng(code, D::ToRus, M::Off);
        ConvertRusEng(letter, D::ToEng, M::Off);
        EXPECT_EQ(code, std::string(1, letters[k])) << "pair " << k << ": " << kCodes[k];
        EXPECT_EQ(letter, std::string(1, kCodes[k])) << "pair " << k << ": " << kCodes[k];
    }
    // The whole text at once, there and back.
    std::string converted = kCodes;
    ConvertRusEng(converted, D::ToRus, M::Off);
    EXPECT_EQ(converted, letters);
    ConvertRusEng(converted, D::ToEng, M::Off);
    EXPECT_EQ(converted, kCodes);
}

}  // namespace
}  // namespace wright

/*
 * Tests how parseOptions splits command-line words into options and plain arguments against one
 * spec list, kSpecs. Every spelling of an option must give the same result. Malformed options must
 * raise a UsageError whose message names the option as typed. expectArguments must reject a wrong
 * argument count in either direction.
 */
#include "wright/options.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace wright::cli {
namespace {

// Two options take a value and one is a flag: output has the short letter 'o', letters has no
// short letter (0), and dry-run takes no value, as the error cases show.
const std::vector<OptionSpec> kSpecs{{"output", 'o', true}, {"letters", 0, true}, {"dry-run", 0, false}};

// One parse case: the words passed in, the plain arguments expected back in order, the expected
// output value, and whether dry-run must be set.
struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> arguments;
    std::string output;  // "" when absent
    bool dryRun;
};

// Lets gtest print a case by its name instead of as a byte dump of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class OptionForms : public ::testing::TestWithParam<ParseCase> {};

TEST_P(OptionForms, GiveTheSameOptions) {
    const ParseCase& c = GetParam();
    // Each form is checked through the same three observations; value_or turns a missing output
    // into "", so an absent value and an empty one compare alike.
    const Options options = parseOptions(c.args, kSpecs);
    EXPECT_EQ(options.arguments, c.arguments);
    EXPECT_EQ(options.value("output").value_or(""), c.output);
    EXPECT_EQ(options.has("dry-run"), c.dryRun);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionForms,
    ::testing::Values(
        ParseCase{"ShortOptionApart", {"export", "MAPS.BSA", "-o", "m.pot"}, {"export", "MAPS.BSA"}, "m.pot", false},
        ParseCase{"ShortOptionJoined", {"-om.pot", "export"}, {"export"}, "m.pot", false},
        ParseCase{"LongOptionWithEquals", {"--output=m.pot", "a"}, {"a"}, "m.pot", false},
        ParseCase{"LongOptionApartAndAFlag", {"--output", "m.pot", "--dry-run", "a"}, {"a"}, "m.pot", true},
        // A value may itself start with a dash; "--" ends the options.
        ParseCase{"DashValueAndEndOfOptions", {"-o", "-x.pot", "--", "--dry-run", "-"}, {"--dry-run", "-"}, "-x.pot",
                  false},
        ParseCase{"FlagBetweenArguments", {"a", "--dry-run", "b"}, {"a", "b"}, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OptionErrors, AreUsageErrorsNamingTheOption) {
    // Each bad word list comes with a fragment the message must contain: an unknown long or short
    // option, a value-taking option at the end with nothing after it, and a value joined to a
    // flag.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--colour"}, "'--colour'"},
        {{"-x"}, "'-x'"},
        {{"-o"}, "'-o' needs a value"},
        {{"--output"}, "'--output' needs a value"},
        {{"--dry-run=yes"}, "'--dry-run' takes no value"},
    };
    for (const auto& [args, expected] : cases) {
        try {
            parseOptions(args, kSpecs);
            // Reaching this line means parseOptions returned normally; an exception of any other
            // type than UsageError escapes the loop and fails the test.
            ADD_FAILURE() << args[0] << " was accepted";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
        }
    }
}

TEST(OptionErrors, ArgumentCountIsChecked) {
    Options options;
    options.arguments = {"a"};
    // One argument expected and one given passes; two expected with one given, or one expected
    // with two given, each throw.
    EXPECT_NO_THROW(expectArguments(options, 1, "A"));
    EXPECT_THROW(expectArguments(options, 2, "A and B"), UsageError);
    options.arguments = {"a", "b"};
    EXPECT_THROW(expectArguments(options, 1, "A"), UsageError);
}

}  // namespace
}  // namespace wright::cli
